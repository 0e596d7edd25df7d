#pragma once
// The user of the display suites that run the program's own loop: a script of steps run from the
// frame hook, each once per displayed frame until it says it is done, with 3 frames between
// steps, and the XTest input the steps send, each event read by the program before the next.
// Every step has a deadline; one that passes it ends the script and says what it waited for.
// One script per process.

#include <gtest/gtest.h>

// After the test framework: the X headers define macros it must not see.
#include "DialogScreenshot.h"
#include "FileEvents/FakeInput.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace FrameScript
{
// How long one step may take before the script gives up and ends the program.
constexpr std::chrono::seconds StepDeadline{30};

struct Step
{
    std::string what;
    std::function<BIT()> run;
};
struct State
{
    S32 frame = 0, gapUntil = 0;
    std::deque<Step> items;
    // When the first step in the queue was first tried.
    std::chrono::steady_clock::time_point since{};
    BIT started = false;
    // What the step that ran past its deadline waited for; empty while none has.
    std::string stuck;
    // Input records the program has read since the loop began.
    U64 inputRead = 0;
};
inline State& Script()
{
    static State state;
    return state;
}

// Frames shown so far, and steps not yet done.
inline S32 Frame() { return Script().frame; }
inline std::size_t Pending() { return Script().items.size(); }
inline void Reset() { Script() = {}; }
// "waited 30 s for ..." once a step ran past its deadline, else empty.
inline const std::string& Stuck() { return Script().stuck; }

// From the frame hook: counts the frame and runs the step due. A step that is not done by its
// deadline ends the script and asks the program to end (a running game first stops).
inline void RunFrame()
{
    State& s = Script();
    ++s.frame;
    if (!s.stuck.empty()) {
        SetQuitFlag();
        PlatWindow::Post(PlatMsg::Close);
        return;
    }
    if (s.items.empty() || s.frame < s.gapUntil)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!s.started)
        s.since = now, s.started = true;
    if (s.items.front().run()) {
        s.items.pop_front();
        s.gapUntil = s.frame + 3;
        s.started = false;
    } else if (now - s.since > StepDeadline) {
        s.stuck = "waited " + std::to_string(StepDeadline.count()) + " s for " + s.items.front().what + " (" +
                  std::to_string(s.items.size()) + " steps left)";
        s.items.clear();
    }
}

inline void Then(std::string what, std::function<BIT()> item) { Script().items.push_back({std::move(what), std::move(item)}); }
inline void Do(std::function<void()> action)
{
    Then("an action", [action] {
        action();
        return true;
    });
}
// A step done once the program shows the state; what names it for the deadline's report.
inline void Wait(std::string what, std::function<BIT()> condition) { Then(std::move(what), std::move(condition)); }
// A step that lets the game's logic run the given number of ticks: for a test that looks at
// what a number of ticks did, or that nothing changed in them.
inline void Ticks(U64 ticks)
{
    Then(std::to_string(ticks) + " logic ticks", [ticks, until = U64(0), counting = false]() mutable {
        if (!counting)
            until = CEngine::TickCount() + ticks, counting = true;
        return CEngine::TickCount() >= until;
    });
}

// Whether a rectangle of the screen shows the same as at the last look, with a size: the frames
// drawn since it opened have reached the screen and nothing in it changes any more.
struct SteadyLook
{
    std::vector<U32> last;
    BIT Steady(const DialogShot::Shot& shot, const DialogShot::Rect& r)
    {
        std::vector<U32> now;
        for (S32 y = r.top; y < r.bottom; ++y)
            for (S32 x = r.left; x < r.right; ++x)
                now.push_back(shot.At(x, y));
        const BIT same = !now.empty() && now == last;
        last = std::move(now);
        return same;
    }
};

// Frames shown: only for a screenshot that is kept and not checked, so that the frames drawn by
// then are on the screen. A check waits for what it looks at instead.
inline void Settle(S32 frames)
{
    Then(std::to_string(frames) + " frames", [frames, until = S32(-1)]() mutable {
        if (until < 0)
            until = Frame() + frames;
        return Frame() >= until;
    });
}

// Sends one input event and is done once the program has read it: the next event then reaches
// a later logic tick, as a user's would, however late the program reads its input. The send
// answers whether the event makes a record at all (a move to where the pointer is makes none).
inline void Send(std::string what, std::function<bool()> send)
{
    Then("the program to read " + what, [send, before = U64(0), sent = false]() mutable {
        if (!sent) {
            before = Script().inputRead;
            sent = true;
            return !send();
        }
        return Script().inputRead > before;
    });
}
inline void Key(const std::string& name, BIT down)
{
    Send(std::string("the key ") + name + (down ? " down" : " up"), [name, down] { return FakeInput::Key(name, down); });
}
// A tap of the key: down, then up in a later tick.
inline void Press(const std::string& name)
{
    Key(name, true);
    Key(name, false);
}

// Clicks the rectangle's centre once it is laid out: it has a size and stays where it is for a
// frame, and no window closed in the last ticks (the GUI ignores presses then). The pointer
// moves there, then the button goes down and up, each read by the program before the next.
inline void ClickAt(std::function<DialogShot::Rect()> where, S32 clicks = 1)
{
    auto at = std::make_shared<DialogShot::Rect>();
    Then("a laid-out rectangle to click", [where, at, last = DialogShot::Rect{}]() mutable {
        const DialogShot::Rect r = where();
        const BIT stable = r.right > r.left && r.bottom > r.top && r.left == last.left && r.top == last.top &&
                           r.right == last.right && r.bottom == last.bottom;
        last = r;
        *at = r;
        return stable && !CRavenGUI::IsCloseCooldown();
    });
    Send("the pointer's move", [at] { return FakeInput::Move(at->Cx(), at->Cy()); });
    for (S32 k = 0; k < clicks; ++k) {
        Send("the button going down", [] { return FakeInput::Button(true); });
        Send("the button going up", [] { return FakeInput::Button(false); });
    }
}

// Clicks the rectangle's centre `clicks` times in a row until the program shows the state: each
// event goes once the program read the one before, with no frames between (a loaded machine
// runs more ticks a frame, and a double-click's presses must fall within its double-press
// time), and the clicks go again when 20 ticks after them have not brought the state.
inline void ClickUntil(std::string what, std::function<DialogShot::Rect()> where, S32 clicks, std::function<BIT()> done)
{
    struct Progress
    {
        S32 next = 0;          // the event to send: 0 the move, then down and up by turns
        U64 readAt = 0;        // input records read when the last event went
        BIT waiting = false;   // for the last event to be read
        U64 settleUntil = 0;   // the tick until which the program may act on the clicks
    };
    Then(std::move(what), [where, clicks, done, p = Progress{}]() mutable {
        if (done())
            return true;
        if (p.waiting) {
            if (Script().inputRead <= p.readAt)
                return false;
            p.waiting = false;
        }
        if (p.next > 2 * clicks) {
            if (p.settleUntil == 0)
                p.settleUntil = CEngine::TickCount() + 20;
            if (CEngine::TickCount() < p.settleUntil)
                return false;
            p.next = 1, p.settleUntil = 0;
        }
        p.readAt = Script().inputRead;
        if (p.next == 0) {
            const DialogShot::Rect r = where();
            p.waiting = FakeInput::Move(r.Cx(), r.Cy());
        } else {
            p.waiting = FakeInput::Button(p.next % 2 == 1);
        }
        ++p.next;
        return false;
    });
}

// Counts the input records the program reads, then hands them on as the program does.
inline S64 CountingInputHandler(PlatMsg message, U64 wParam, S64 lParam)
{
    if (message == PlatMsg::Input)
        ++Script().inputRead;
    return CMainWndProc(CMain::MainWindow(), message, wParam, lParam);
}

// The program's settings file beside the test.
inline std::string SettingsPath() { return GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini"; }

// Starts the program in this process in the windowed video mode, with any further settings, and
// runs its loop with the hook until it ends; returns CMain::Init's status. On any status but 0
// the loop did not run and the settings file is gone again.
inline INT RunProgram(void (*hook)(F64), const std::string& settings = {})
{
    std::ofstream(SettingsPath()) << "[Video]\nMode=0\n" << settings;
    const INT started = CMain::Init({GetModuleFilePath()});
    if (started != 0) {
        std::filesystem::remove(SettingsPath());
        return started;
    }
    CInput::SetMessageHandler_(&CountingInputHandler);
    CEngine::SetFrameDrawHook_(hook);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    return 0;
}

// A test of a suite that runs the program's loop: skipped without an X server; otherwise with the
// XTest input open, a fresh script and a temporary folder, which goes again after the test.
class ProgramLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(FakeInput::Open());
        std::string pattern = (std::filesystem::temp_directory_path() / "quilm-loop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Reset();
    }
    void TearDown() override
    {
        FakeInput::Close();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::string folder; // without a final separator
};

// Ends the program RunProgram ran and takes away the XTest input, the settings and device map.
inline void Finish()
{
    CMain::Exit(0);
    FakeInput::Close();
    std::filesystem::remove(SettingsPath());
    (void)DeleteFileAt(CInput::DeviceMapFileName());
}

// RunProgram with the file dialogs starting in the folder, then Finish when the loop ran; the
// dialogs start in the program's folder again afterwards. CMain::Init's status.
inline INT RunProgramFrom(const std::string& dialogFolder, void (*hook)(F64))
{
    SetDialogStartFolder_(dialogFolder);
    const INT started = RunProgram(hook);
    if (started == 0)
        Finish();
    SetDialogStartFolder_("");
    return started;
}
} // namespace FrameScript
