// The message box in the program's own main loop on the X server: a script step's
// gui_show_message_ex, dispatched through the engine function library, opens the box centred
// with its caption, three buttons and icon frame on the screen; a click on "Yes" answers the step
// once and closes the box, and an exit request then ends the loop through the dialog router.
// Skipped without a display.
#include "Fwk/FilePaths.h"
#include "Fwk/PngStoredWriter.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "Support/ScreenCapture.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// How long each step may wait for what it waits for before the loop is closed.
constexpr std::chrono::seconds StepDeadline{30};

struct Rect
{
    S32 left = 0, top = 0, right = 0, bottom = 0;
    S32 Cx() const { return (left + right) / 2; }
    S32 Cy() const { return (top + bottom) / 2; }
};

Rect RectOf(const char* path)
{
    const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path);
    return tag ? Rect{tag->rect.left, tag->rect.top, tag->rect.right, tag->rect.bottom} : Rect{};
}

// The script step: asks for the box until it has the answer, as a script waiting on the call does.
S64 AskStep()
{
    CValuePacket arguments, result;
    arguments.Init(0x06, 0x02);
    arguments.AppendText("Question").AppendText("Shall we go on?").AppendInt64(2).AppendInt64(3);
    result.Clear();
    RunEngineFunction(arguments, result);
    return result.GetInt(0);
}

struct BoxRun
{
    S32 frame = 0;
    S32 step = 0;
    std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
    // What the step that ran past its deadline waited for.
    std::string stuck;
    std::vector<S64> answers;
    BIT openAfterAnswer = true;
    BIT idleAfterAnswer = false;
    std::vector<U32> shot;
    S32 sw = 0, sh = 0;
    Rect box, caption, icon, buttons[3];
    S32 windowLeft = 0, windowTop = 0;
};
BoxRun Current;

BIT BoxOpen()
{
    const Sx<IQtmlTag> w = CRavenGUI::FindTag("textmessagedialog");
    return w && w->windowIndex >= 0;
}

void Next()
{
    ++Current.step;
    Current.stepStart = std::chrono::steady_clock::now();
}

// The click of the tag as its input raises it; the GUI's next input pass makes it the pending
// event; the program test clicks the box with the pointer itself.
void Click(const char* path)
{
    if (const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path)) {
        tag->lastEvent = "click";
        tag->eventRaised = 1;
    }
}

U32 At(S32 x, S32 y)
{
    const BoxRun& r = Current;
    if (x < 0 || y < 0 || x >= r.sw || y >= r.sh)
        return 0xFFFFFFFF;
    return r.shot[std::size_t(y) * std::size_t(r.sw) + std::size_t(x)] & 0xFFFFFF;
}

// Whether the rectangle holds a pixel whose every channel passes: the glyphs of a text.
template <class Test>
BIT HasPixel(const Rect& rect, Test test)
{
    for (S32 y = rect.top; y < rect.bottom; ++y)
        for (S32 x = rect.left; x < rect.right; ++x)
            if (const U32 p = At(x, y);
                p != 0xFFFFFFFF && test(p >> 16 & 0xFF) && test(p >> 8 & 0xFF) && test(p & 0xFF))
                return true;
    return false;
}

// Whether the box's rectangle of the last capture is what the capture before showed there.
BIT SteadyBox()
{
    static std::vector<U32> last;
    std::vector<U32> now;
    for (S32 y = Current.box.top; y < Current.box.bottom; ++y)
        for (S32 x = Current.box.left; x < Current.box.right; ++x)
            now.push_back(At(x, y));
    const BIT same = !now.empty() && now == last;
    last = std::move(now);
    return same;
}

// The frame's game draw pass: the runtime's servicing of game dialogs (which the runtime's tick
// does once it exists), the script step, and the user.
void Frame(F64)
{
    BoxRun& r = Current;
    ++r.frame;
    ServiceGameDialogs();
    // Once answered the script goes on past the step.
    if (r.answers.empty())
        if (const S64 answer = AskStep(); answer != 0) {
            r.answers.push_back(answer);
            r.idleAfterAnswer = GameDialogs().request[U32(GameDialog::MessageEx)] == 0;
        }
    static const char* const waitingFor[] = {"the box to open", "the box on the screen", "the answer and the box closed"};
    switch (r.step) {
    case 0: // the box opens
        if (BoxOpen())
            Next();
        break;
    case 1: // on the screen: kept, then "Yes" clicked
        r.sw = CVideo::ScreenWidth(), r.sh = CVideo::ScreenHeight();
        r.shot = CaptureWindow(CMain::MainWindow(), 0, 0, r.sw, r.sh);
        r.box = RectOf("textmessagedialog");
        r.caption = RectOf("textmessagedialog.caption.text");
        r.icon = RectOf("textmessagedialog.icon");
        for (S32 k = 0; k < 3; ++k)
            r.buttons[k] = RectOf(("textmessagedialog.btn" + std::to_string(k + 1)).c_str());
        // On the screen once the box shows the same as at the last look: the frames drawn since
        // it opened have reached the screen.
        if (!SteadyBox())
            break;
        Click("textmessagedialog.btn3");
        Next();
        break;
    case 2: // answered: an exit request, as the menu's Exit or the close command makes it
        if (r.answers.empty() || BoxOpen())
            break;
        r.openAfterAnswer = false;
        SetQuitFlag();
        Next();
        break;
    default:
        break;
    }
    if (r.step < 3 && r.stuck.empty() && std::chrono::steady_clock::now() - r.stepStart > StepDeadline)
        r.stuck = std::string("waited ") + std::to_string(StepDeadline.count()) + " s for " + waitingFor[r.step];
    if (!r.stuck.empty())
        PlatWindow::Post(PlatMsg::Close);
}

void SaveScreenshot()
{
    std::vector<U32> opaque(Current.shot);
    for (U32& p : opaque)
        p |= 0xFF000000u;
    const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(Current.sw), U32(Current.sh), U32(Current.sw));
    fs::create_directories(fs::path(QUILM_MESSAGEBOX_SCREENSHOT).parent_path());
    std::ofstream(QUILM_MESSAGEBOX_SCREENSHOT, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::cout << "Screenshot of the message box: " << QUILM_MESSAGEBOX_SCREENSHOT << "\n";
}

TEST(MessageBoxDisplay, AScriptStepsBoxIsShownAnsweredOnceAndAnExitRequestEndsTheLoop)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const fs::path settings = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini";
    std::ofstream(settings) << "[Video]\nMode=0\n";
    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        fs::remove(settings);
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);
    Current = {};
    CEngine::SetFrameDrawHook_(Frame);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    CMain::Exit(0);
    fs::remove(settings);

    const BoxRun& r = Current;
    ASSERT_TRUE(r.stuck.empty()) << r.stuck;
    ASSERT_FALSE(r.shot.empty()) << "the box did not open; step " << r.step;
    SaveScreenshot();
    // Centred on the screen at its markup size.
    EXPECT_EQ(r.box.right - r.box.left, 280);
    EXPECT_EQ(r.box.bottom - r.box.top, 140);
    EXPECT_EQ(r.box.left, (r.sw - 280) / 2);
    EXPECT_EQ(r.box.top, (r.sh - 140) / 2);
    // The caption's title in its light text; the icon's frame 3 in its flat colour.
    EXPECT_TRUE(HasPixel(r.caption, [](U32 c) { return c > 0xC8; }));
    // Frame 3, the warning triangle: its amber body and its dark exclamation mark.
    // (Within the rounding of the alpha blend.)
    const auto near = [](U32 p, U32 rgb) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(near(At(r.icon.left + 14, r.icon.top + 38), 0xE0B020)) << std::hex << At(r.icon.left + 14, r.icon.top + 38);
    EXPECT_TRUE(near(At(r.icon.left + 24, r.icon.top + 24), 0x202020)) << std::hex << At(r.icon.left + 24, r.icon.top + 24);
    // Three buttons in one row where the markup puts them, 80 x 20, 8 apart, btn1 8 from the
    // right edge, each drawn with its dark edge and its light label.
    const S32 contentRight = r.box.right - 4, contentBottom = r.box.bottom - 4;
    for (S32 k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const Rect& b = r.buttons[k];
        EXPECT_EQ(b.right, contentRight - 8 - k * 88);
        EXPECT_EQ(b.bottom, contentBottom - 8);
        EXPECT_EQ(b.right - b.left, 80);
        EXPECT_EQ(b.bottom - b.top, 20);
        EXPECT_EQ(At(b.left, b.Cy()), 0x151515u) << std::hex << At(b.left, b.Cy());
        EXPECT_TRUE(HasPixel(b, [](U32 c) { return c > 0xE0; })) << "no label";
    }
    // "Yes" answered the step once, with 3, and closed the box.
    EXPECT_EQ(r.answers, std::vector<S64>{3});
    EXPECT_FALSE(r.openAfterAnswer);
    EXPECT_TRUE(r.idleAfterAnswer);
}
} // namespace
