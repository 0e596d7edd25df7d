// The X11 message box draws UTF-8 text: Latin with marks, CJK and ß, each as glyphs of a font
// that holds them. A screenshot of the box is kept.
#include "Fwk/PngStoredWriter.h"
#include "Platform/PlatMessageBoxBackend.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Support/TopLevelWindows.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr const char* Caption = "QUILM Engine Error!!";
constexpr int TextLeft = 64;   // right of the icon

// As the engine does, before any other X call: the boxes run on threads of their own.
const Status ThreadsReady = XInitThreads();

Window FindByCaption(Display* display, const char* caption) { return toplevel::FindNamed(display, caption); }

struct Shot
{
    int w = 0, h = 0;
    std::vector<U32> rgb;
    BIT Dark(int x, int y) const
    {
        const U32 p = rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 0x80;
    }
};

Shot Grab(Display* display, Window box)
{
    XWindowAttributes a{};
    XGetWindowAttributes(display, box, &a);
    Shot shot;
    XImage* image = XGetImage(display, box, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.w = a.width, shot.h = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            shot.rgb.push_back(U32(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return shot;
}

// Rows of the text area holding ink, grouped into bands separated by blank rows.
std::vector<std::pair<int, int>> InkBands(const Shot& s, int bottom)
{
    std::vector<std::pair<int, int>> bands;
    BIT in = false;
    for (int y = 0; y < bottom; ++y) {
        BIT ink = false;
        for (int x = TextLeft; x < s.w && !ink; ++x)
            ink = s.Dark(x, y);
        if (ink && !in && (bands.empty() || y - bands.back().second > 3))   // marks above a letter join it
            bands.push_back({y, y});
        if (ink)
            bands.back().second = y;
        in = ink;
    }
    return bands;
}

int FirstInkColumn(const Shot& s, std::pair<int, int> band)
{
    for (int x = TextLeft; x < s.w; ++x)
        for (int y = band.first; y <= band.second; ++y)
            if (s.Dark(x, y))
                return x;
    return -1;
}

std::vector<BIT> Cell(const Shot& s, std::pair<int, int> band, int x0, int width)
{
    std::vector<BIT> cell;
    for (int y = band.first; y <= band.second; ++y)
        for (int x = x0; x < x0 + width && x < s.w; ++x)
            cell.push_back(s.Dark(x, y));
    return cell;
}
} // namespace

TEST(PlatMessageBoxX11Text, Utf8TextIsDrawnAsGlyphs)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ::unsetenv("QUILM_HEADLESS");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";

    auto shown = std::async(std::launch::async, [] {
        return PlatCreateX11MessageBox()->show("Could not open \"\xC3\x9C" "ber.qlv\".\n\n"
                                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n\n\xC3\x9F", Caption);
    });
    Window box = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !box && std::chrono::steady_clock::now() < deadline;)
        box = FindByCaption(display, Caption);
    ASSERT_NE(box, 0u) << "the box never appeared";

    // Wait until the text is drawn: three bands of ink above the button.
    Shot shot;
    std::vector<std::pair<int, int>> bands;
    for (int tries = 0; tries < 100 && bands.size() < 3; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = Grab(display, box);
        if (shot.h > 60)
            bands = InkBands(shot, shot.h - 16 - 26 - 4);
    }
    ASSERT_GE(shot.h, 60);
    const std::vector<U08> png = [&] {
        std::vector<U32> opaque(shot.rgb);
        for (U32& p : opaque)
            p |= 0xFF000000u;
        return EncodeStoredPNG(opaque.data(), U32(shot.w), U32(shot.h), U32(shot.w));
    }();
    std::filesystem::create_directories(std::filesystem::path(QUILM_MESSAGEBOX_SCREENSHOT).parent_path());
    std::ofstream(QUILM_MESSAGEBOX_SCREENSHOT, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::cout << "Screenshot of the box: " << QUILM_MESSAGEBOX_SCREENSHOT << "\n";

    toplevel::SendCloseRequest(display, box);
    const BIT closed = shown.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!closed)
        XDestroyWindow(display, box);
    XCloseDisplay(display);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(shown.get());

    // "Über.qlv", "日本語" and "ß" each leave ink on their own line.
    ASSERT_EQ(bands.size(), 3u);
    for (const auto& band : bands)
        EXPECT_GE(FirstInkColumn(shot, band), TextLeft);
    // The three CJK characters are three different glyphs, not one missing-glyph box repeated.
    const int x0 = FirstInkColumn(shot, bands[1]);
    const int cell = 13;
    const auto a = Cell(shot, bands[1], x0, cell), b = Cell(shot, bands[1], x0 + cell, cell),
               c = Cell(shot, bands[1], x0 + 2 * cell, cell);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_GT(std::count(c.begin(), c.end(), true), 0);
}
