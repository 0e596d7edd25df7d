// The real program in a temporary program folder on the test command's X server.
#include "Support/GameSettingsBuilder.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenPixel.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Windows of other clients may go between the listing and the read of their names: such an
// error is not the test's.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The top-level window of that name, or 0.
unsigned long FindTopLevel(Display* display, const char* name)
{
    XSetErrorHandler(IgnoreXError);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* text = nullptr;
            if (XFetchName(display, children[i], &text) && text) {
                if (std::string(text) == name)
                    found = children[i];
                XFree(text);
            }
        }
        XFree(children);
    }
    return found;
}

// Kept beside the program for a look afterwards.
void SavePpm(const std::vector<std::uint32_t>& rgb, int w, int h, const std::string& path)
{
    if (rgb.size() != std::size_t(w) * std::size_t(h))
        return;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (const std::uint32_t p : rgb)
        out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}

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
        // The program's standard output is not the test's: a program left behind by a dying test
        // must not hold the test run's pipe open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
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

    // The program's exit status; a program still running after 30 s is killed (the status then
    // shows the signal), so a hang fails the test instead of holding the run.
    int Wait()
    {
        int status = 0;
        for (auto until = std::chrono::steady_clock::now() + 30s; waitpid(pid, &status, WNOHANG) == 0;
             std::this_thread::sleep_for(10ms))
            if (std::chrono::steady_clock::now() >= until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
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
    ASSERT_EQ(posix_spawn(&other, path.c_str(), nullptr, nullptr, argv, environ), 0);
    std::swap(pid, other);
    const int status = Wait();
    pid = other;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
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
                (fs::path(QUILM_PROGRAM_PATH).parent_path() / "error-box-before-sigterm.ppm").string());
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
} // namespace

// The games list of the main window in the real program: the games of the program folder, one
// row each; a double-click starts one, the close box stops it and the list comes back; F5
// rebuilds the rows. The rows show only once the list is bound to its view: the two tests are
// disabled until the list-view binding is there.
namespace
{
namespace lb = levelbuilder;

constexpr std::uint32_t AlphaIcon = 0xE01070, BetaIcon = 0x10D0A0, SkyColour = 0x2040C0;

// The first screen position, top to bottom and left to right, that starts a run of 16 pixels of
// the colour.
std::pair<int, int> Find(const std::vector<std::uint32_t>& shown, int sw, std::uint32_t colour)
{
    const std::size_t w = std::size_t(sw);
    for (std::size_t i = 0; i + 16 <= shown.size(); ++i) {
        std::size_t run = 0;
        while (run < 16 && (i + run) / w == i / w && (shown[i + run] & 0xFFFFFF) == colour)
            ++run;
        if (run == 16)
            return {int(i % w), int(i / w)};
    }
    return {-1, -1};
}

class GamesList : public Program
{
protected:
    void SetUp() override
    {
        Program::SetUp();
        if (IsSkipped())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        sw = DisplayWidth(display, DefaultScreen(display));
        sh = DisplayHeight(display, DefaultScreen(display));
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        Program::TearDown();
    }

    void Write(const std::string& name, const SContainerSpec& spec)
    {
        const std::vector<U08> bytes = fixtures::GameFile(spec);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    }
    // Two games: "Alpha" with a red icon and no level, "Beta" with a green icon whose start level
    // is one sky of one colour.
    void WriteGames()
    {
        lb::Game alpha, beta;
        alpha.hasIcon = beta.hasIcon = true;
        alpha.iconColour = 0xFF000000 | AlphaIcon, alpha.name = "Alpha";
        beta.iconColour = 0xFF000000 | BetaIcon, beta.name = "Beta";
        beta.startLevel = fixtures::Lucid(52);
        lb::Background sky;
        sky.image = fixtures::Lucid(53);
        Write("a.qgs", lb::GameSpec(fixtures::Lucid(50), alpha));
        Write("b.qgs", lb::GameSpec(fixtures::Lucid(51), beta));
        Write("sky.qbg", lb::SpriteSpec(13, sky.image, 1, 32, 32, 0xFF000000 | SkyColour));
        Write("level.qlv", lb::LevelSpec(3, beta.startLevel,
                                         {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload({}))},
                                         {{lb::Chunk(10, lb::BackgroundPayload(sky))}}));
    }
    std::vector<std::uint32_t> Shown() const { return CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh); }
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
    void Move(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(60ms);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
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
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
    }
    // Ends the program as the other tests do and expects an orderly exit.
    void End()
    {
        kill(pid, SIGTERM);
        const int status = Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log();
    }

    Display* display = nullptr;
    int sw = 0, sh = 0;
};

TEST_F(GamesList, DISABLED_ADoubleClickStartsAGameAndTheCloseBoxBringsTheListBack)
{
    WriteGames();
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    const std::pair<int, int> alpha = WaitFor(AlphaIcon), beta = WaitFor(BetaIcon);
    ASSERT_GE(alpha.first, 0) << Log();
    ASSERT_GE(beta.first, 0) << Log();
    std::vector<std::uint32_t> shown = Shown();
    SavePpm(shown, sw, sh, (fs::path(QUILM_PROGRAM_PATH).parent_path() / "../test-artifacts/games-list.ppm").string());
    const auto at = [&](int x, int y) { return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; };
    // Two rows in catalogue order, 66 pixels apart, each with its 64 x 64 icon and its name
    // beside it.
    EXPECT_EQ(beta.first, alpha.first);
    EXPECT_EQ(beta.second - alpha.second, 66);
    for (const auto& [icon, colour] : {std::pair{alpha, AlphaIcon}, {beta, BetaIcon}}) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {30, 30}})
            EXPECT_EQ(at(icon.first + dx, icon.second + dy), colour) << dx << ", " << dy;
        EXPECT_NE(at(icon.first + 64, icon.second + 30), colour);
        EXPECT_NE(at(icon.first + 30, icon.second + 64), colour);
        std::set<std::uint32_t> text;
        for (int x = icon.first + 71; x < icon.first + 140; ++x)
            for (int y = icon.second + 23; y < icon.second + 41; ++y)
                text.insert(at(x, y));
        EXPECT_GE(text.size(), 2u) << "no name beside the icon";
    }

    // A double-click on the second row starts its game: the list goes and the level shows.
    Move(beta.first + 32, beta.second + 32);
    Click();
    Click();
    const std::pair<int, int> sky = WaitFor(SkyColour);
    EXPECT_GE(sky.first, 0) << Log();
    EXPECT_LT(WaitFor(BetaIcon, false).first, 0);
    shown = Shown();
    SavePpm(shown, sw, sh, (fs::path(QUILM_PROGRAM_PATH).parent_path() / "../test-artifacts/games-list-game.ppm").string());
    EXPECT_LT(Find(shown, sw, AlphaIcon).first, 0);

    // The main window's close box stops the game; the list comes back and the program goes on.
    Move(640, 56);
    Click();
    EXPECT_GE(WaitFor(AlphaIcon).first, 0) << Log();
    EXPECT_LT(WaitFor(SkyColour, false).first, 0);
    End();
}

TEST_F(GamesList, DISABLED_AnEmptyCatalogueGivesAnEmptyListAndF5RebuildsTheRows)
{
    Start();
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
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
    EXPECT_GE(alpha.first, 0) << Log();
    EXPECT_EQ(beta.second - alpha.second, 66);
    End();
}
} // namespace
