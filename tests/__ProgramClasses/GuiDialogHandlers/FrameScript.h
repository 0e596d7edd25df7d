#pragma once
// The user of the display suites that run the program's own loop: a script of steps run from the
// frame hook, each once per displayed frame until it says it is done, with 3 frames between
// steps, and the XTest clicks the steps make. One script per process.

#include <gtest/gtest.h>

// After the test framework: the X headers define macros it must not see.
#include "DialogScreenshot.h"
#include "FileEvents/FakeInput.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

namespace FrameScript
{
struct State
{
    S32 frame = 0, gapUntil = 0;
    std::deque<std::function<BIT()>> items;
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

// From the frame hook: counts the frame and runs the step due.
inline void RunFrame()
{
    State& s = Script();
    ++s.frame;
    if (!s.items.empty() && s.frame >= s.gapUntil && s.items.front()()) {
        s.items.pop_front();
        s.gapUntil = s.frame + 3;
    }
}

inline void Then(std::function<BIT()> item) { Script().items.push_back(std::move(item)); }
inline void Do(std::function<void()> action)
{
    Then([action] {
        action();
        return true;
    });
}
inline void Wait(std::function<BIT()> condition) { Then(std::move(condition)); }
inline void Settle(S32 frames)
{
    Then([frames, until = S32(-1)]() mutable {
        if (until < 0)
            until = Frame() + frames;
        return Frame() >= until;
    });
}
inline void ClickAt(std::function<DialogShot::Rect()> where, S32 clicks = 1)
{
    Do([where] {
        const DialogShot::Rect r = where();
        FakeInput::Move(r.Cx(), r.Cy());
    });
    for (S32 k = 0; k < clicks; ++k) {
        Do([] { FakeInput::Button(true); });
        Do([] { FakeInput::Button(false); });
    }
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
