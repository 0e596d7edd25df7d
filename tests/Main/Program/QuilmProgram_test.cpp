// The real program in a temporary program folder on the test command's X server.
#include "Support/ScreenPixel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display";
        char pattern[] = "/tmp/quilm-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::copy_file(QUILM_PROGRAM_PATH, folder / "QUILM");
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void Start(const char* display = nullptr)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!display || std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        if (display)
            env.push_back(std::string("DISPLAY=") + display);
        env.push_back("QUILM_HEADLESS=1");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = (folder / "QUILM").string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    std::string Log() const
    {
        std::ifstream in(folder / "QUILM.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits for the program to reach a line of its log (the program's own progress, not time).
    bool WaitForLine(const std::string& line)
    {
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            if (Log().find(line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::string Settings() const
    {
        std::ifstream in(folder / "QUILM.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int Wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    fs::path folder;
    pid_t pid = -1;
};

TEST_F(Program, RunsUntilSigtermAndShutsDownInOrder)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    // The splash colour stays on screen: nothing draws over it yet but the timing strip.
    EXPECT_EQ(ScreenPixel(20, -40), 0x5A577Cul);

    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Without a sound card the output names the silent sink it plays into instead.
    const std::string log = std::regex_replace(Log(), std::regex("Audio device \"default\" not found: [^\n]*\n"), "");
    EXPECT_EQ(log, "EXECUTABLE RUNNING\n"
                     "STARTED \"QUILM Game Engine\" [NOTE: Check the INI file for extra log file options!!]\n"
                     "CMain::Init()\n"
                     "CMain::Init() SUCCESSFUL\n"
                     "CEngine::RunLoop() BEGIN\n"
                     "CEngine::RunLoop() END\n"
                     "CMain::Exit()\n"
                     "CMain::Exit() COMPLETED\n"
                     "EXITING\n"
                     "EXIT SUCCESSFUL\n");
    // Missing keys were written back with their defaults at the normal end.
    const std::string settings = Settings();
    for (const char* key : {"All", "Init", "LUCIDs", "InputDevices", "VideoModeList", "VideoModes", "AudioEvents",
                            "Misc", "Exit", "QuilmErrors"})
        EXPECT_TRUE(std::regex_search(settings, std::regex(std::string("\n") + key + " *= *0\r?\n")))
            << key << "\n" << settings;
    EXPECT_NE(settings.find("[Log]"), std::string::npos) << settings;
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[Video\\][^[]*\\nUseDWMBugFix *= *1"))) << settings;
}

TEST_F(Program, SecondInstanceEndsAtOnceWithoutTouchingTheSettings)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    const std::string path = (folder / "QUILM").string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawn(&other, path.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(folder / "QUILM.ini"));
    // The second instance's own log: no failure dialog, no window, no shut-down.
    EXPECT_TRUE(WaitForLine("EXIT SUCCESSFUL"));
    EXPECT_EQ(Log().find("Something went wrong"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("CMain::Exit()"), std::string::npos) << Log();
    kill(pid, SIGTERM);
    int first = 0;
    waitpid(pid, &first, 0);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0);
}

TEST_F(Program, SwitchesTurnOnTheProgressLines)
{
    std::ofstream(folder / "QUILM.ini") << "[Log]\nInit=1\nExit=1\n";
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    kill(pid, SIGTERM);
    ASSERT_EQ(Wait(), 0) << Log();
    const std::string log = Log();
    for (const char* line : {"CMain::Init(): Initializing Allegro\n", "CMain::Init(): Initializing Allegro - COMPLETE\n",
                             "CMain::Init(): Initializing Video with Pacetrue Timing Engine\n",
                             "CMain::Init(): Initializing Video - COMPLETE\n", "CMain::Exit(): Shutting Down Allegro\n",
                             "CMain::Exit(): Shutting Down Allegro - COMPLETE\n",
                             "CMain::Exit(): Almost There!! Some Other Extras to Clean Up After...\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(Program, StartUpFailureShowsItsCodeAndExitsNonZero)
{
    Start(":4093"); // no server answers there
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Message box: Something went wrong!!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR:\tINIT_RegisterClassEx"), std::string::npos) << log;
    EXPECT_EQ(log.find("CMain::Exit()"), std::string::npos) << log;
    EXPECT_NE(log.find("EXITING\nEXIT SUCCESSFUL\n"), std::string::npos) << log;
}
} // namespace
