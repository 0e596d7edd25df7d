#pragma once
// What the dialogs' display tests read off the screen: tag rectangles, a screenshot of the main
// window with pixel probes, and the screenshot kept as a PNG file.

#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "RGUI/CRavenGUI.h"
#include "Support/ScreenCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace DialogShot
{
struct Rect
{
    S32 left = 0, top = 0, right = 0, bottom = 0;
    S32 Cx() const { return (left + right) / 2; }
    S32 Cy() const { return (top + bottom) / 2; }
};

inline Rect RectOf(const Sx<IQtmlTag>& tag)
{
    return tag ? Rect{tag->rect.left, tag->rect.top, tag->rect.right, tag->rect.bottom} : Rect{};
}
inline Rect RectOf(const char* path) { return RectOf(CRavenGUI::FindTag(path)); }

inline BIT WindowOpen(const char* name)
{
    const Sx<IQtmlTag> w = CRavenGUI::FindTag(name);
    return w && w->windowIndex >= 0;
}

struct Shot
{
    std::vector<U32> pixels;
    S32 w = 0, h = 0;

    void Take()
    {
        w = CVideo::ScreenWidth(), h = CVideo::ScreenHeight();
        pixels = CaptureWindow(CMain::MainWindow(), 0, 0, w, h);
    }
    BIT Empty() const { return pixels.empty(); }
    // 0x00RRGGBB, or all bits set outside the picture.
    U32 At(S32 x, S32 y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0xFFFFFFFF;
        return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF;
    }
    // Whether the rectangle holds a pixel whose red, green and blue pass the test.
    template <class Test>
    BIT HasPixel(const Rect& rect, Test test) const
    {
        for (S32 y = rect.top; y < rect.bottom; ++y)
            for (S32 x = rect.left; x < rect.right; ++x)
                if (const U32 p = At(x, y); p != 0xFFFFFFFF && test(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF))
                    return true;
        return false;
    }
    BIT HasDarkPixel(const Rect& rect) const
    {
        return HasPixel(rect, [](U32 r, U32 g, U32 b) { return r < 0x18 && g < 0x18 && b < 0x18; });
    }
    // Whether the pixel is the colour within the rounding of an alpha blend.
    BIT Near(S32 x, S32 y, U32 rgb) const
    {
        const U32 p = At(x, y);
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 2)
                return false;
        return true;
    }
    // Light ink: the theme's texts on its dark grounds.
    BIT HasLightPixel(const Rect& rect) const
    {
        return HasPixel(rect, [](U32 r, U32 g, U32 b) { return r > 0xC8 && g > 0xC8 && b > 0xC8; });
    }
    void Save(const std::string& path, const std::string& what) const
    {
        std::vector<U32> opaque(pixels);
        for (U32& p : opaque)
            p |= 0xFF000000u;
        const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(w), U32(h), U32(w));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        std::cout << "Screenshot of " << what << ": " << path << "\n";
    }
};
} // namespace DialogShot
