// The real program in a temporary program folder on the test command's X server.
#include "GuiShowcase.h"
#include "Fwk/PngImages.h"
#include "Support/AllegroTest.h"
#include "Support/Failure.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenPixel.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After the test framework: the X headers define macros it must not see.
#include "ProgramHarness.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The top-level window of that name, or 0.
unsigned long FindTopLevel(Display* display, const char* name)
{
    return FindTopLevelWhere(display, [&](::Window window) {
        char* text = nullptr;
        const bool named = XFetchName(display, window, &text) && text && std::string(text) == name;
        if (text)
            XFree(text);
        return named;
    });
}

// Kept in the build's test artifacts for a look afterwards.
void SavePpm(const std::vector<std::uint32_t>& rgb, int w, int h, const std::string& path)
{
    if (rgb.size() != std::size_t(w) * std::size_t(h))
        return;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (const std::uint32_t p : rgb)
        out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}

class Program : public ProgramFolderTest
{
protected:
    // Starts the program with its boxes shown on the display (no QUILM_HEADLESS); as root, as a
    // user who cannot read a file of mode 000, owning the program folder.
    void StartWithBoxes()
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QUILM_HEADLESS=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = (folder / "QUILM").string();
        const bool drop = geteuid() == 0;
        if (drop) {
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (drop && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(126);
            // Ends with the test process, and leaves the test run's pipe alone.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, STDOUT_FILENO);
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
    }
};

TEST_F(Program, RunsUntilSigtermAndShutsDownInOrder)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    // The GUI's main window (512 x 512, centred on the 800 x 600 screen assumed before the video
    // mode is set) is drawn over the splash; outside the window's shape the desktop shows, whose
    // colours (a weave, or what another client left on the root) the top-left corner gives.
    const std::set<unsigned long> desktopColours = {ScreenPixel(0, 0), ScreenPixel(1, 0), ScreenPixel(0, 1),
                                                    ScreenPixel(1, 1)};
    const auto desktop = [&](unsigned long p) { return desktopColours.contains(p); };
    EXPECT_FALSE(desktop(ScreenPixel(164, 516))) << std::hex << ScreenPixel(164, 516);
    EXPECT_TRUE(desktop(ScreenPixel(20, -40))) << std::hex << ScreenPixel(20, -40);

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
                     "SIGTERM: the program ends in order.\n"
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

TEST_F(Program, SecondInstanceLeavesTheFirstOnesLogAndSettingsAlone)
{
    const std::string settings = "[Log]\nMisc=0\n";
    std::ofstream(folder / "QUILM.ini") << settings;
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    const std::string log = Log();
    const std::string path = (folder / "QUILM").string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t other = -1;
    // What the second one says goes to its standard error stream, not to the first one's log.
    const fs::path said = folder.string() + "-second.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&other, path.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::swap(pid, other);
    const int status = Wait();
    pid = other;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string second = ReadText(said);
    fs::remove(said);
    EXPECT_NE(second.find("QUILM Game Engine is already running: its window was brought to the front.\n"),
              std::string::npos)
        << second;
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Settings(), settings);
    kill(pid, SIGTERM);
    const int first = Wait();
    EXPECT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0);
    EXPECT_TRUE(Log().starts_with(log)) << Log();
    EXPECT_TRUE(Log().ends_with("EXITING\nEXIT SUCCESSFUL\n")) << Log();
}

TEST_F(Program, APipeAsTheSettingsFileDoesNotHoldUpTheStart)
{
    ASSERT_EQ(mkfifo((folder / "QUILM.ini").c_str(), 0600), 0);
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    kill(pid, SIGTERM);
    const int status = Wait();
    EXPECT_TRUE(WIFEXITED(status)) << Log();
    EXPECT_TRUE(fs::is_fifo(folder / "QUILM.ini"));
}

// A settings file of 300,000 sections (7 MB) is read and written in time proportional to its
// size: the loop begins within 2 s of what the program takes with none, and every section is
// written back.
std::string ManySections(long count)
{
    std::string text;
    // Distinct names in no order: 104729 is prime to the counts used.
    for (long i = 0; i < count; ++i)
        text += "[Section" + std::to_string(i * 104729 % count) + "]\nk=" + std::to_string(i) + "\n";
    return text;
}

// The processor time (user and system, all threads) a process has taken so far, in seconds.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The processor time the program takes from its start to the main loop, and the wall time.
struct SToLoop
{
    double processor = 0, wall = 0;
};

SToLoop TimeToLoop(const std::function<void()>& start, const pid_t& pid, const std::function<std::string()>& log)
{
    const auto begun = std::chrono::steady_clock::now();
    start();
    for (auto until = begun + 60s; std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms))
        if (log().find("CEngine::RunLoop() BEGIN\n") != std::string::npos)
            break;
    return {ProcessorSeconds(pid), std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()};
}

// Measured in processor time, which a loaded machine does not stretch as it does the wall time
// (on an idle one the two are about the same), and against the bare start of the same run, which
// a slower build (the sanitizers) or machine stretches alike.
TEST_F(Program, AHugeSettingsFileReachesTheLoopQuickly)
{
    const auto log = [&] { return Log(); };
    const SToLoop bare = TimeToLoop([&] { Start(); }, pid, log);
    kill(pid, SIGTERM);
    ASSERT_TRUE(WIFEXITED(Wait())) << Log();

    std::ofstream(folder / "QUILM.ini", std::ios::binary) << ManySections(300000);
    fs::remove(folder / "QUILM.log");
    const SToLoop huge = TimeToLoop([&] { Start(); }, pid, log);
    ASSERT_NE(Log().find("CEngine::RunLoop() BEGIN\n"), std::string::npos) << Log();
    // What the 300000 sections add to the start, in bare starts: read in linear time they add 8
    // to 11 (an idle 15-processor machine: 0.11 s bare, 1.1 s with the file); a read that goes
    // through the sections for each section would add thousands. The room above the linear read
    // is for builds and machines whose start is quicker beside its reading.
    constexpr double MostBareStarts = 40;
    EXPECT_LT(huge.processor - bare.processor, MostBareStarts * bare.processor)
        << huge.processor << " s against " << bare.processor << " s (wall " << huge.wall << " s against " << bare.wall
        << " s)";
    RecordProperty("BareProcessorSeconds", std::to_string(bare.processor));
    RecordProperty("ProcessorSeconds", std::to_string(huge.processor));
    RecordProperty("WallSeconds", std::to_string(huge.wall));
    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log();
    const std::string settings = Settings();
    std::size_t sections = 0;
    for (std::size_t at = settings.find("[Section"); at != std::string::npos; at = settings.find("[Section", at + 1))
        ++sections;
    EXPECT_EQ(sections, 300000u);
}

// A SIGINT (Ctrl+C) ends the program in order as a SIGTERM does.
TEST_F(Program, ASigintEndsTheProgramInOrder)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    EXPECT_LT(SignalAndTimeTheLoopEnd(SIGINT), 1s);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Log().ends_with("CMain::Exit() COMPLETED\nEXITING\nEXIT SUCCESSFUL\n")) << Log();
    EXPECT_NE(Settings().find("[Log]"), std::string::npos);
}

// Whether the process has a signal of that number waiting for its handler.
bool SignalPending(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
            if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0)
                return true;
    return false;
}

// A second SIGTERM or SIGINT while the first one's shut-down is under way ends the program at
// once: its status says which signal and the log's last line says so. The settings file is whole,
// the old one or the new (it is replaced, never written over). The shut-down is kept busy with a
// big settings file to write.
TEST_F(Program, ASecondCloseSignalDuringTheShutDownEndsAtOnce)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string before = ManySections(200000);
        std::ofstream(folder / "QUILM.ini", std::ios::binary) << before;
        fs::remove(folder / "QUILM.log");
        Start();
        ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
        kill(pid, signal);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             SignalPending(pid, signal) && std::chrono::steady_clock::now() < until;)
            std::this_thread::yield();
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, signal);
        const int status = Wait();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << Log();
        const std::string log = Log();
        EXPECT_TRUE(log.ends_with(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  " again during the shut-down: the program ends at once.\n"))
            << log.substr(log.size() > 400 ? log.size() - 400 : 0);
        EXPECT_EQ(log.find("EXIT SUCCESSFUL"), std::string::npos);
        const std::string settings = Settings();
        std::size_t sections = 0;
        for (std::size_t at = settings.find("[Section"); at != std::string::npos; at = settings.find("[Section", at + 1))
            ++sections;
        EXPECT_EQ(sections, 200000u);
    }
}

TEST_F(Program, ACloseSignalEndsTheErrorBoxAndTheProgramShutsDownInOrder)
{
    {
        std::ofstream(folder / "locked.qgs") << "QUILM";
    }
    fs::permissions(folder / "locked.qgs", fs::perms::none);
    std::ofstream(folder / "QUILM.ini") << "[Log]\nQuilmErrors=1\n";
    StartWithBoxes();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    unsigned long box = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s; !box && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms))
        box = FindTopLevel(display, "QUILM Engine Error!!");
    ASSERT_NE(box, 0ul) << Log();
    // The box holds the start-up: the scan does not go on while it is shown.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Log().find("CEngine::RunLoop() BEGIN"), std::string::npos) << Log();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, box, &attributes))
        SavePpm(CaptureWindow(box, 0, 0, attributes.width, attributes.height), attributes.width, attributes.height,
                (fs::path(QUILM_TEST_ARTIFACTS) / "error-box-before-sigterm.ppm").string());
    XCloseDisplay(display);

    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("There was a problem reading the file"), std::string::npos) << log;
    EXPECT_NE(log.find("CMain::Exit() COMPLETED\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("EXITING\nEXIT SUCCESSFUL\n")) << log;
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
    // The display that could not be opened is named beside the failure, with the system's reason.
    EXPECT_TRUE(std::regex_search(log, std::regex("The X display \":4093\" cannot be opened \\([^)\n]+\\)\\.\n")))
        << log;
    EXPECT_EQ(log.find("CMain::Exit()"), std::string::npos) << log;
    // A failed start is not a successful exit.
    EXPECT_TRUE(log.ends_with("EXITING\n")) << log;
    EXPECT_EQ(log.find("EXIT SUCCESSFUL"), std::string::npos) << log;
}
// The GUI starts with the built archive: its markup loads, "main" is bound, the loop runs, and
// the [Interface] keys are written back with their defaults.
TEST_F(Program, TheGuiStartsFromTheBuiltArchive)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    // The main window (512 x 512 at (144, 44)) takes the shape of its GUI window: rounded top
    // corners, notched bottom ones, the desktop around it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long root = DefaultRootWindow(display);
    const int sw = DisplayWidth(display, DefaultScreen(display)), sh = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    const std::vector<std::uint32_t> shown = CaptureWindow(root, 0, 0, sw, sh);
    ASSERT_EQ(shown.size(), std::size_t(sw) * std::size_t(sh));
    SavePpm(shown, sw, sh, QUILM_GUI_SCREENSHOT);
    const auto at = [&](int x, int y) { return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)]; };
    // Inside the shape the window's frame and content are drawn; in the cut corners and around
    // the window the desktop shows, whose colours the screen's top-left corner gives.
    const std::set<std::uint32_t> desktopColours = {at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
    const auto desktop = [&](std::uint32_t p) { return desktopColours.contains(p); };
    for (const auto& [x, y] : {std::pair{148, 44}, {144, 48}, {200, 300}, {145, 555}, {400, 300}, {651, 44}, {655, 48}})
        EXPECT_FALSE(desktop(at(x, y))) << x << ", " << y << ": " << std::hex << at(x, y);
    for (const auto& [x, y] : {std::pair{144, 44}, {147, 44}, {145, 45}, {144, 47}, {655, 44}, {144, 555}, {655, 555},
                               {143, 300}, {656, 300}, {400, 556}, {400, 43}})
        EXPECT_TRUE(desktop(at(x, y))) << x << ", " << y << ": " << std::hex << at(x, y);
    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string settings = Settings();
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[Interface\\][^[]*\\nTheme *= *Carbon"))) << settings;
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[Interface\\][^[]*\\nLanguage *= *English"))) << settings;
    // The main window's placement is saved under its owner id.
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[\\$Windows\\][^[]*\\n00000000 *= *"))) << settings;
}

// A state file of the program's name beside it, or markup beside it that fails, or that has no
// window "main", ends the start-up with the GUI's code 11 and its failure dialog.
TEST_F(Program, TheGuiRefusesToStartWithoutValidMarkup)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"a state file", "QUILM.xni", "", nullptr},
        {"markup failing pass 1", "RavenGUI/rgui2.qtml", "<qtml>\n<win=$main>\n</qtml>\n",
         "Message box: QTML Error!!\n"},
        {"no window main", "RavenGUI/rgui2.qtml", "<qtml>\n<win=$other dw=9 dh=9>\n</win>\n</qtml>\n", nullptr},
        {"main only a custom-tag definition", "RavenGUI/rgui2.qtml",
         "<qtml>\n<tag=main>\n</tag>\n<win=$w dw=9 dh=9>\n</win>\n</qtml>\n", nullptr},
        {"main not a window", "RavenGUI/rgui2.qtml", "<qtml>\n<div=main>\n</div>\n<win=$w dw=9 dh=9>\n</win>\n</qtml>\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "RavenGUI");
        fs::remove(folder / "QUILM.xni");
        fs::remove(folder / "QUILM.log");
        fs::create_directories((folder / c.file).parent_path());
        std::ofstream(folder / c.file) << c.text;
        Start();
        const int status = Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 11);
        const std::string log = Log();
        if (c.shown) {
            EXPECT_NE(log.find(c.shown), std::string::npos) << log;
        }
        EXPECT_NE(log.find("Message box: Something went wrong!!\n"), std::string::npos) << log;
        EXPECT_NE(log.find("RGUI_failed_to_load"), std::string::npos) << log;
        EXPECT_EQ(log.find("CEngine::RunLoop() BEGIN"), std::string::npos) << log;
    }
}

// Markup beside the program takes the place of the archive's: its window shows a frame of theme
// images laid out by a table, a caption text, a docked strip of labels, shapes and a track, pixel
// for pixel as the test composes them from the same images and the built-in font.
TEST_F(Program, TheGuiDrawsMarkupBesideTheProgram)
{
    showcase::Write(folder);
    const std::vector<std::uint32_t> reference = showcase::Compose(folder);
    ASSERT_EQ(reference.size(), std::size_t(showcase::Width) * std::size_t(showcase::Height));
    showcase::SavePng(reference, showcase::Width, showcase::Height, QUILM_GUI_TAGS_REFERENCE);
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    // The first frames draw the window; it is read until it matches or the time is up.
    std::vector<std::uint32_t> shown;
    std::size_t wrong = 0;
    for (auto until = std::chrono::steady_clock::now() + 10s;;) {
        shown = CaptureWindow(root, showcase::Left, showcase::Top, showcase::Width, showcase::Height);
        wrong = shown.size() == reference.size() ? 0 : reference.size();
        for (std::size_t i = 0; i < shown.size() && i < reference.size(); ++i)
            wrong += !showcase::NotDrawnByTheGui(int(i % showcase::Width), int(i / showcase::Width)) && shown[i] != reference[i];
        if (wrong == 0 || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(100ms);
    }
    showcase::SavePng(shown, showcase::Width, showcase::Height, QUILM_GUI_TAGS_SCREENSHOT);
    EXPECT_EQ(wrong, 0u);
    for (std::size_t i = 0, told = 0; i < shown.size() && told < 10; ++i)
        if (!showcase::NotDrawnByTheGui(int(i % showcase::Width), int(i / showcase::Width)) && shown[i] != reference[i]) {
            ADD_FAILURE() << "(" << i % showcase::Width << ", " << i / showcase::Width << "): " << std::hex << shown[i]
                          << " instead of " << reference[i];
            ++told;
        }
    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
}

// A dock area with two tools docked left and top by the settings file: the two panels, the
// splitters, the free sides' strips and the content show where the layout puts them; the program
// writes the docking back at its end, and started again it docks the tools from that file.
TEST_F(Program, ToolAreasShowTheirDockingAndKeepItAcrossARestart)
{
    fs::create_directories(folder / "RavenGUI");
    // The area's tag is on line 13.
    std::ofstream(folder / "RavenGUI/rgui2.qtml")
        << "<qtml>\n<lang=English>\n<write=app.title text=\"T\"/>\n</lang>\n<theme=Carbon>\n"
           "<color=tool.green bg=0xFF00AA00 fg=0xFF00FF00/>\n<color=tool.blue bg=0xFF0000AA fg=0xFF0000FF/>\n"
           "<color=fill.green bg=0xFF207020/>\n<color=fill.blue bg=0xFF202070/>\n<color=fill.view bg=0xFF606060/>\n"
           "</theme>\n<win=$main dw=512 dh=512>\n<area=work x=0 y=0 w=512 h=512>\n"
           "<tool=left color=tool.green>\n<rectfill l=0 r=0 t=0 b=0 color=fill.green/>\n</tool>\n"
           "<tool=top color=tool.blue>\n<rectfill l=0 r=0 t=0 b=0 color=fill.blue/>\n</tool>\n"
           "<rectfill=view l=0 r=0 t=0 b=0 color=fill.view/>\n</area>\n</win>\n</qtml>\n";
    char key[17];
    std::snprintf(key, sizeof key, "%08X%08X", Murmur2A(std::string("rgui2.qtml", 11), 0xBEAB00DA), 13u);
    // The first tool 100 pixels on the left, then the second 60 pixels on the top: the list
    // 0, 0, 0, 100, 0, 1, 1, 60, 1 in the settings text's form, 8 hexadecimal digits an element.
    std::string list;
    for (const unsigned element : {0u, 0u, 0u, 100u, 0u, 1u, 1u, 60u, 1u}) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", element);
        list += digits;
    }
    std::ofstream(folder / "QUILM.ini") << "[ToolAreas]\n" << key << " = " << list << "\n";

    // The main window's corner on the screen.
    constexpr int X = 144, Y = 44, W = 512, H = 512;
    // The reference: the left band 100 wide, the top band 60 high right of it, the content inside
    // the 3-pixel frame; the splitters' middle lines in the tools' colours, the free sides' white.
    // Pixels left out (-1) are not compared: the bands' edges, the frame's outer lines, the corners
    // and the frame counter's strip along the bottom.
    std::vector<std::int64_t> reference(std::size_t(W) * H, -1);
    const auto fill = [&](int x1, int y1, int x2, int y2, std::int64_t rgb) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                reference[std::size_t(y) * W + std::size_t(x)] = rgb;
    };
    fill(2, 8, 98, H - 24, 0x207020);
    fill(102, 2, W - 8, 58, 0x202070);
    fill(105, 65, W - 5, H - 24, 0x606060);
    fill(101, 64, 102, H - 24, 0x00AA00);
    fill(104, 61, W - 4, 62, 0x0000AA);
    fill(W - 2, 64, W - 1, H - 24, 0xFFFFFF);
    fill(104, H - 2, W - 8, H - 1, 0xFFFFFF);
    const auto compare = [&](const char* name) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const unsigned long root = DefaultRootWindow(display);
        XCloseDisplay(display);
        std::vector<std::uint32_t> shown;
        int wrong = 0;
        // The program draws at its own pace: a few looks before the frames count as wrong.
        for (int look = 0; look < 50; ++look, std::this_thread::sleep_for(100ms)) {
            shown = CaptureWindow(root, X, Y, W, H);
            ASSERT_EQ(shown.size(), reference.size());
            wrong = 0;
            for (std::size_t i = 0; i < shown.size(); ++i)
                wrong += reference[i] >= 0 && std::int64_t(shown[i]) != reference[i];
            if (wrong == 0)
                break;
        }
        const fs::path artifacts = fs::path(QUILM_GUI_SCREENSHOT).parent_path();
        fs::create_directories(artifacts);
        SavePpm(shown, W, H, (artifacts / (std::string(name) + ".ppm")).string());
        std::vector<std::uint32_t> composed(reference.size(), 0x808080);
        for (std::size_t i = 0; i < reference.size(); ++i)
            if (reference[i] >= 0)
                composed[i] = std::uint32_t(reference[i]);
        SavePpm(composed, W, H, (artifacts / "gui-tool-areas-reference.ppm").string());
        EXPECT_EQ(wrong, 0) << name;
    };

    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    compare("gui-tool-areas");
    kill(pid, SIGTERM);
    ASSERT_EQ(Wait(), 0) << Log();
    const std::string settings = Settings();
    EXPECT_TRUE(std::regex_search(settings, std::regex(std::string("\\[ToolAreas\\]\\r?\\n") + key +
                                                       " *= *" + list + "\\r?\\n")))
        << settings;

    // Started again, the area docks its tools from the file the program wrote.
    fs::remove(folder / "QUILM.log");
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    compare("gui-tool-areas-restarted");
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(), 0) << Log();
}

// ---- The GUI driven by the pointer ----------------------------------------------------------

// Solid or patterned pictures of the test's own, kept as ARGB rows.
struct Picture
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(int x, int y) const { return argb[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

template <class F>
Picture MakePicture(int w, int h, F pixel)
{
    Picture p{w, h, {}};
    p.argb.reserve(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.argb.push_back(0xFF000000u | (pixel(x, y) & 0xFFFFFFu));
    return p;
}

// A strip of `frames` frames of w x h, one above the other, each with colours of its own.
Picture MakeFrames(int w, int h, int frames, std::uint32_t seed)
{
    return MakePicture(w, frames * h, [&](int x, int y) {
        const std::uint32_t k = std::uint32_t(y / h), r = (seed + 37 * k + std::uint32_t(x) % 29) & 0xFF;
        const std::uint32_t g = (60 + 3 * std::uint32_t(y % h) + 20 * k) & 0xFF, b = (seed * 3 + std::uint32_t(x + y)) % 200;
        return r << 16 | g << 8 | b;
    });
}

void SavePicture(const Picture& p, const fs::path& path)
{
    EnsureAllegro();
    const BitmapPtr bitmap = MakeBitmap32(p.w, p.h, p.argb.data());
    fs::create_directories(path.parent_path());
    ASSERT_EQ(FailureOf([&] { (void)SavePNG(bitmap.get(), path.string()); }), "") << path;
}

// Main window markup beside the program: a menu strip of two entries, the first one's menu with a
// check entry and a sub-menu entry, and a big canvas between its two scroll bars. Every look comes
// from the pictures below or from one-colour fills.
const char* const MenuMarkup = R"(<qtml>
<theme=Carbon>
<value=menu.yp is=0/>
<value=form.top.h is=0/>
<value=form.left.w is=0/>
<value=form.right.w is=0/>
<value=form.bottom.h is=0/>
<color=t.bg bg=0xFF203040 fg=0xFF203040/>
<color=t.strip bg=0xFF506070 fg=0xFF506070/>
<color=t.menu bg=0xFF708090 fg=0xFF708090/>
<color=t.white bg=0xFFFFFFFF fg=0xFFFFFFFF/>
<image=t.entry file="img\\t_entry.png" states=4/>
<image=t.item file="img\\t_item.png" states=4/>
<image=t.item2 file="img\\t_item2.png" states=4/>
<image=t.check file="img\\t_check.png" states=8/>
<image=t.pic file="img\\t_pic.png"/>
<image=t.barbg file="img\\t_barbg.png"/>
<image=t.barfg file="img\\t_barfg.png"/>
</theme>
<win=$main dw=512 dh=512>
<rectfill l=0 t=0 r=0 b=0 color=t.bg/>
<state=strip mode=menustrip x=0 y=0 w=512 h=20>
<rectfill l=0 t=0 r=0 b=0 color=t.strip/>
<state=file mode=menustripitem x=8 y=0 w=64 h=20>
<img id=t.entry l=0 t=0 r=0 b=0 color=t.white/>
<win=$menu dw=128 dh=40 mode=menu>
<state=frame mode=menu l=0 t=0 r=0 b=0>
<rectfill l=0 t=0 r=0 b=0 color=t.menu/>
<check=opt mode=menu act=4,3 x=0 y=0 w=128 h=20>
<img id=t.check x=2 y=2 w=16 h=16 color=t.white/>
<state=entry mode=menuitem l=0 t=0 r=0 b=0>
<img id=t.item x=20 y=0 w=108 h=20 color=t.white/>
</state>
</check>
<state=more mode=menusubitem x=0 y=20 w=128 h=20>
<img id=t.item x=20 y=0 w=108 h=20 color=t.white/>
<win=$sub dw=96 dh=20 mode=submenu>
<state=frame mode=menu l=0 t=0 r=0 b=0>
<rectfill l=0 t=0 r=0 b=0 color=t.menu/>
<state=entry mode=menuitem l=0 t=0 r=0 b=0>
<img id=t.item2 l=0 t=0 r=0 b=0 color=t.white/>
</state>
</state>
</win>
</state>
</state>
</win>
</state>
<state=edit mode=menustripitem x=80 y=0 w=64 h=20>
<img id=t.entry l=0 t=0 r=0 b=0 color=t.white/>
</state>
</state>
<div=pane x=200 y=100 w=200 h=200>
<big=canvas x=0 y=0 w=184 h=184>
<img id=t.pic x=0 y=0 w=300 h=400 color=t.white/>
</big>
<div=scroll l=0 t=0 r=0 b=0>
<bar=ys mode=y bg=t.barbg fg=t.barfg x=184 y=0 w=16 h=184/>
<bar=xs mode=x bg=t.barbg fg=t.barfg x=0 y=184 w=184 h=16/>
</div>
</div>
</win>
</qtml>
)";

// The real program with the markup above beside it: the bars dragged by the pointer scroll the
// canvas, a click on the strip opens the menu, a click on its check entry sets register 4's bit 3
// and closes the menus, a second click opens the menu again and resting on the sub-menu entry
// and then in the sub-menu opens the sub-menu. The screen then shows what the test composes from
// the same pictures.
TEST_F(Program, MenusAndABigCanvasDrivenByThePointer)
{
    const Picture entry = MakeFrames(64, 20, 4, 11), item = MakeFrames(108, 20, 4, 71), item2 = MakeFrames(96, 20, 4, 131);
    const Picture check = MakeFrames(16, 16, 8, 191);
    const Picture pic = MakePicture(300, 400, [](int x, int y) {
        return std::uint32_t(x * 255 / 300) << 16 | std::uint32_t(y * 255 / 400) << 8 | std::uint32_t((x ^ y) & 0x7F);
    });
    const Picture barBg = MakePicture(16, 16, [](int, int) { return 0x404848u; });
    const Picture barFg = MakePicture(16, 16, [](int, int) { return 0xC0B0A0u; });
    const fs::path img = folder / "RavenGUI" / "img";
    SavePicture(entry, img / "t_entry.png");
    SavePicture(item, img / "t_item.png");
    SavePicture(item2, img / "t_item2.png");
    SavePicture(check, img / "t_check.png");
    SavePicture(pic, img / "t_pic.png");
    SavePicture(barBg, img / "t_barbg.png");
    SavePicture(barFg, img / "t_barfg.png");
    std::ofstream(folder / "RavenGUI" / "rgui2.qtml") << MenuMarkup;

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    StartFocusedOn(display);

    // The main window's top-left corner on the screen (512 x 512, centred on 800 x 600).
    const int ox = 144, oy = 44;
    // After each event, two frames drawn: the event has reached a logic tick of its own.
    const auto pause = [&] {
        std::this_thread::sleep_for(150ms);
        (void)NewFrames(display, ox, oy, 512, 512);
    };
    const auto move = [&](int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), ox + x, oy + y, CurrentTime);
        XSync(display, False);
        pause();
    };
    const auto button = [&](bool down) {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        pause();
    };
    const auto click = [&](int x, int y) {
        move(x, y);
        button(true);
        button(false);
    };
    // The first press links the mouse to the player.
    click(450, 480);
    // Vertical thumb down by 30 pixels at 3 units a pixel: 90; horizontal by 20 at 2: 40.
    move(392, 120);
    button(true);
    move(392, 150);
    button(false);
    move(250, 292);
    button(true);
    move(270, 292);
    button(false);
    // Strip, check entry (the menus close), strip again, sub-menu entry, into the sub-menu.
    click(20, 10);
    click(60, 30);
    move(450, 480);
    click(20, 10);
    move(60, 50);
    move(170, 50);
    std::this_thread::sleep_for(500ms);

    const unsigned long root = DefaultRootWindow(display);
    const int sw = DisplayWidth(display, DefaultScreen(display)), sh = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    const std::vector<std::uint32_t> screen = CaptureWindow(root, 0, 0, sw, sh);
    ASSERT_EQ(screen.size(), std::size_t(sw) * std::size_t(sh));

    // The reference, from the colours and pictures of the markup.
    constexpr int W = 512, H = 512;
    std::vector<std::uint32_t> expected(std::size_t(W) * H, 0x203040);
    const auto fill = [&](int l, int t, int r, int b, std::uint32_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                expected[std::size_t(y) * W + std::size_t(x)] = c & 0xFFFFFF;
    };
    const auto frame = [&](const Picture& p, int h, int k, int l, int t) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < p.w; ++x)
                expected[std::size_t(t + y) * W + std::size_t(l + x)] = p.At(x, k * h + y) & 0xFFFFFF;
    };
    fill(0, 0, 512, 20, 0x506070);
    frame(entry, 20, 3, 8, 0); // the strip is open, its entry stays down while the pointer is in the menus
    frame(entry, 20, 1, 80, 0);
    for (int y = 0; y < 184; ++y)
        for (int x = 0; x < 184; ++x)
            expected[std::size_t(100 + y) * W + std::size_t(200 + x)] = pic.At(x + 40, y + 90) & 0xFFFFFF;
    fill(384, 100, 400, 284, 0x404848);
    fill(384, 100 + 90 * 184 / 400, 400, 100 + 90 * 184 / 400 + 184 * 184 / 400, 0xC0B0A0);
    fill(200, 284, 384, 300, 0x404848);
    fill(200 + 40 * 184 / 300, 284, 200 + 40 * 184 / 300 + 184 * 184 / 300, 300, 0xC0B0A0);
    // The menu below its entry, the sub-menu beside its entry.
    fill(8, 20, 136, 60, 0x708090);
    frame(check, 16, 5, 10, 22); // set, pointer elsewhere
    frame(item, 20, 1, 28, 20);
    frame(item, 20, 1, 28, 40);
    frame(item2, 20, 3, 136, 40); // under the pointer in an open menu

    std::vector<std::uint32_t> shown(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            shown[std::size_t(y) * W + std::size_t(x)] = screen[std::size_t(oy + y) * std::size_t(sw) + std::size_t(ox + x)];
    fs::create_directories(fs::path(QUILM_MENU_SCREENSHOT).parent_path());
    SavePpm(shown, W, H, QUILM_MENU_SCREENSHOT);
    SavePpm(expected, W, H, (fs::path(QUILM_MENU_SCREENSHOT).parent_path() / "gui-menus-expected.ppm").string());
    // The main window's rounded and notched corners show the desktop; the video's timing strip
    // lies over the window's bottom edge.
    const auto corner = [](int x, int y) {
        return (y < 4 && (x < 4 || x >= W - 4)) || (y == H - 1 && (x == 0 || x == W - 1)) ||
               (y >= H - 12 && y < H - 4 && x >= 4 && x < W - 4);
    };
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!corner(x, y) && shown[std::size_t(y) * W + std::size_t(x)] != expected[std::size_t(y) * W + std::size_t(x)] &&
                ++wrong <= 10)
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << shown[std::size_t(y) * W + std::size_t(x)]
                              << " expected " << expected[std::size_t(y) * W + std::size_t(x)];
    EXPECT_EQ(wrong, 0) << Log();

    kill(pid, SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    // The test's markup has no dialog windows, whose set-ups report their missing tags; no other box.
    std::string log = Log();
    for (const char* dialog : {"HOpenFile", "HSaveFile", "HPickFolder", "HConfigVideo", "HConfigAudio"}) {
        const std::string box = std::string("Message box: GUI Handler Error!!\n") + dialog + " failed to load tag pointers.\n";
        if (const std::size_t at = log.find(box); at != std::string::npos)
            log.erase(at, box.size());
    }
    EXPECT_EQ(log.find("Message box"), std::string::npos) << log;
}
} // namespace

// The games list of the main window in the real program: the games of the program folder, one
// row each; a double-click starts one, the close box stops it and the list comes back; F5
// rebuilds the rows.
namespace
{
namespace lb = levelbuilder;

constexpr std::uint32_t AlphaIcon = 0xE01070, BetaIcon = 0x10D0A0, SkyColour = 0x2040C0;

// Whether the pixel shows the colour: as it is, or as the image box's alpha blend draws an opaque
// pixel (each channel times 255 / 256 plus 1 / 256 of what lay below, which for a redrawn icon is
// the icon itself): every channel at most one step below the colour.
bool Shows(std::uint32_t pixel, std::uint32_t colour)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int want = int(colour >> shift & 0xFF), got = int(pixel >> shift & 0xFF);
        if (got > want || got < want - 1)
            return false;
    }
    return true;
}

// The first screen position that starts a run of 16 pixels of the colour.
std::pair<int, int> Find(const std::vector<std::uint32_t>& shown, int sw, std::uint32_t colour)
{
    return FindPixelRun(shown, sw, [colour](std::uint32_t p) { return Shows(p, colour); });
}

class GamesList : public ProgramOnScreenTest
{
protected:
    void Write(const std::string& name, const SContainerSpec& spec)
    {
        const std::vector<U08> bytes = fixtures::GameFile(spec);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    }
    // Two games: "Alpha" with a red icon and no level, "Beta" with a green icon whose start level
    // is one sky of one colour. The scan takes the folder's files from the last name to the first,
    // so Alpha's "b.qgs" comes first in the catalogue.
    void WriteGames()
    {
        lb::Game alpha, beta;
        alpha.hasIcon = beta.hasIcon = true;
        alpha.iconColour = 0xFF000000 | AlphaIcon, alpha.name = "Alpha";
        beta.iconColour = 0xFF000000 | BetaIcon, beta.name = "Beta";
        beta.startLevel = fixtures::Lucid(52);
        lb::Background sky;
        sky.image = fixtures::Lucid(53);
        Write("b.qgs", lb::GameSpec(fixtures::Lucid(50), alpha));
        Write("a.qgs", lb::GameSpec(fixtures::Lucid(51), beta));
        Write("sky.qbg", lb::SpriteSpec(13, sky.image, 1, 32, 32, 0xFF000000 | SkyColour));
        Write("level.qlv", lb::LevelSpec(3, beta.startLevel,
                                         {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload({}))},
                                         {{lb::Chunk(10, lb::BackgroundPayload(sky))}}));
    }
    // A kept screenshot's path, beside the other suites' screenshots.
    static std::string Artifact(const char* name)
    {
        const fs::path kept = fs::path(QUILM_MENU_SCREENSHOT).parent_path();
        fs::create_directories(kept);
        return (kept / name).string();
    }
    // Waits until the screen shows (or no longer shows) the colour; its place, or (-1, -1).
    std::pair<int, int> WaitFor(std::uint32_t colour, bool shown = true)
    {
        std::pair<int, int> at{-1, -1};
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms)) {
            at = Find(Shown(), sw, colour);
            if ((at.first >= 0) == shown)
                return at;
        }
        return at;
    }
    // After each event, two frames drawn: the event has reached a logic tick of its own.
    void Drawn() { (void)NewFrames(display, 0, 0, sw, sh); }
    void Move(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(60ms);
        Drawn();
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
        Drawn();
    }
    void Click()
    {
        Button(true);
        Button(false);
    }
    void Key(unsigned long keysym)
    {
        const unsigned code = XKeysymToKeycode(display, keysym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
        Drawn();
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
        Drawn();
    }
    void StartFocused() { StartFocusedOn(display); }
    // Ends the program as the other tests do and expects an orderly exit.
    void End()
    {
        kill(pid, SIGTERM);
        const int status = Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log();
    }
};

TEST_F(GamesList, ADoubleClickStartsAGameAndTheCloseBoxBringsTheListBack)
{
    WriteGames();
    StartFocused();
    const std::pair<int, int> alpha = WaitFor(AlphaIcon), beta = WaitFor(BetaIcon);
    ASSERT_GE(alpha.first, 0) << Log();
    ASSERT_GE(beta.first, 0) << Log();
    std::vector<std::uint32_t> shown = Shown();
    SavePpm(shown, sw, sh, Artifact("games-list.ppm"));
    const auto at = [&](int x, int y) { return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; };
    // Two rows in catalogue order, 66 pixels high with the tree's 1-pixel gap between them, each
    // with its 64 x 64 icon and its name beside it.
    EXPECT_EQ(beta.first, alpha.first);
    EXPECT_EQ(beta.second - alpha.second, 67);
    for (const auto& [icon, colour] : {std::pair{alpha, AlphaIcon}, {beta, BetaIcon}}) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {30, 30}})
            EXPECT_TRUE(Shows(at(icon.first + dx, icon.second + dy), colour)) << dx << ", " << dy;
        EXPECT_FALSE(Shows(at(icon.first + 64, icon.second + 30), colour));
        EXPECT_FALSE(Shows(at(icon.first + 30, icon.second + 64), colour));
        std::set<std::uint32_t> text;
        for (int x = icon.first + 71; x < icon.first + 140; ++x)
            for (int y = icon.second + 23; y < icon.second + 41; ++y)
                text.insert(at(x, y));
        EXPECT_GE(text.size(), 2u) << "no name beside the icon";
    }

    // A double-click on the second row starts its game: the list goes and the level shows. Its
    // events go two frames apart, without pauses, so that a loaded machine's extra ticks leave the
    // presses inside the double-press time; again while the level does not show.
    Move(beta.first + 32, beta.second + 32);
    std::pair<int, int> sky{-1, -1};
    for (int attempt = 0; attempt < 3 && sky.first < 0; ++attempt) {
        for (const bool down : {true, false, true, false}) {
            XTestFakeButtonEvent(display, 1, down, CurrentTime);
            XSync(display, False);
            Drawn();
        }
        for (int look = 0; look < 30 && sky.first < 0; ++look) {
            Drawn();
            sky = Find(Shown(), sw, SkyColour);
        }
    }
    EXPECT_GE(sky.first, 0) << Log();
    EXPECT_LT(WaitFor(BetaIcon, false).first, 0);
    shown = Shown();
    SavePpm(shown, sw, sh, Artifact("games-list-game.ppm"));
    EXPECT_LT(Find(shown, sw, AlphaIcon).first, 0);

    // The main window's close box stops the game; the list comes back and the program goes on.
    Move(640, 56);
    Click();
    EXPECT_GE(WaitFor(AlphaIcon).first, 0) << Log();
    EXPECT_LT(WaitFor(SkyColour, false).first, 0);
    End();
}

TEST_F(GamesList, AnEmptyCatalogueGivesAnEmptyListAndF5RebuildsTheRows)
{
    StartFocused();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(Find(Shown(), sw, AlphaIcon).first, 0);
    // Games written now show only after F5.
    WriteGames();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(Find(Shown(), sw, AlphaIcon).first, 0);
    Move(400, 300);
    for (int press = 0; press < 3; ++press)
        Key(XK_F5);
    const std::pair<int, int> alpha = WaitFor(AlphaIcon), beta = WaitFor(BetaIcon);
    ASSERT_GE(alpha.first, 0) << Log();
    EXPECT_EQ(beta.second - alpha.second, 67);
    // Every press rebuilt the same two rows: no third row below them.
    const std::vector<std::uint32_t> shown = Shown();
    const std::uint32_t below = shown[std::size_t(beta.second + 67 + 30) * std::size_t(sw) + std::size_t(beta.first + 30)];
    EXPECT_FALSE(Shows(below, AlphaIcon) || Shows(below, BetaIcon));
    End();
}
} // namespace
