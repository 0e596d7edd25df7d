#pragma once
// What the suites that run the whole program once a process share: running the suite's test again
// in a process of its own for each case, and one run of the program from a temporary program
// folder with a frame script, its log read back afterwards.
#include "../../__ProgramClasses/GuiDialogHandlers/FrameScript.h"
#include "Fwk/Log.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ProgramProcess
{
// A figure of this process's /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when missing.
inline U64 StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// The seconds between two clock readings.
inline F64 Seconds(U64 from, U64 to) { return F64(to - from) / F64(PlatClock::Frequency); }

// The longest time between two frames shown, by the loop or while a load holds it, while watched.
struct Stillness
{
    BIT watching = false;
    U64 lastFrameAt = 0, longest = 0;
    void Shown()
    {
        const U64 now = PlatClock::Now();
        if (watching && lastFrameAt != 0 && now - lastFrameAt > longest)
            longest = now - lastFrameAt;
        lastFrameAt = now;
    }
    F64 LongestSeconds() const { return Seconds(0, longest); }
};

// The program runs once a process: each case runs the suite's test again in a process of its
// own, with the environment's assignments ("NAME=value ..."). This process may have run the
// program already and keeps its single-instance name, which includes the display's name: the
// child names the same display with its screen.
inline void RunEach(const std::string& filter, const std::vector<std::string>& environments)
{
    std::string display = std::getenv("DISPLAY");
    const std::size_t colon = display.rfind(':');
    display = display.find('.', colon) == std::string::npos ? display + ".0" : display.substr(0, display.find('.', colon));
    for (const std::string& environment : environments) {
        const std::string run = "DISPLAY=" + display + " " + environment + " /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_brief=1 --gtest_filter='" + filter + "'";
        EXPECT_EQ(std::system(run.c_str()), 0) << environment;
    }
}

struct Ended
{
    INT started = 0;   // CMain::Init's status
    U64 stoppedAt = 0; // when RunProgram returned
    std::string log;   // the program's log
};

// Runs the program as if its file were `program`/QUILM, with the steps `script` queues run from
// `frame` and any further settings. The close request ends the main loop in the frame that reads it; the program has ended
// in order (the game stopped, the settings saved) when this returns.
inline Ended Run(const std::filesystem::path& program, const std::function<void()>& script, void (*frame)(F64),
                 const std::string& settings = {})
{
    Ended ended;
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    const int errorStream = ::dup(STDERR_FILENO);
    PlatSetModuleFilePath_((program / "QUILM").string());
    OpenLog();
    FrameScript::Reset();
    script();
    ended.started = FrameScript::RunProgram(frame, settings);
    ended.stoppedAt = PlatClock::Now();
    if (ended.started == 0)
        FrameScript::Finish();
    ::dup2(errorStream, STDERR_FILENO);
    ::close(errorStream);
    std::stringstream log;
    log << std::ifstream((program / "QUILM.log").string()).rdbuf();
    ended.log = log.str();
    PlatSetModuleFilePath_("");
    std::filesystem::current_path(workingFolder);
    return ended;
}
} // namespace ProgramProcess
