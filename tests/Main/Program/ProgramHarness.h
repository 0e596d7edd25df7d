#pragma once
// What the program suites share: finding the program's window on the X server, reading its files

#include "Support/SanitizerSlowdown.h"
#include "Support/ScreenCapture.h"
#include "Support/TopLevelWindows.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace programtest
{
// The first top-level window the test accepts, or 0. The program suites' later calls about the
// windows found may meet them gone too: errors stay ignored from the first walk on.
template <class Accept>
unsigned long FindTopLevelWhere(Display* display, Accept accept)
{
    XSetErrorHandler(toplevel::IgnoreError);
    return toplevel::FindWhere(display, accept);
}

// The mapped top-level window of the process, or 0.
inline unsigned long FindProgramWindow(Display* display, pid_t pid)
{
    return FindTopLevelWhere(display, [&](::Window window) {
        const WindowProperty owner = ReadWindowProperty(window, "_NET_WM_PID");
        XWindowAttributes a;
        return !owner.values.empty() && owner.values[0] == static_cast<unsigned long>(pid) &&
               XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    });
}

// Waits until the rectangle of the screen has changed `frames` times, at most `seconds`; false when
// the time ran out (an event that ends the program or closes its window leaves no frames). With the
// program's timing strip in it (its counter changes every frame) that is as many frames drawn:
// an input event sent before has then reached a logic tick of its own, however loaded the
// machine is (a press and its release read in one tick make no click).
inline bool NewFrames(Display* display, int x, int y, int w, int h, int frames = 2, int seconds = 3)
{
    using namespace std::chrono_literals;
    std::vector<std::uint32_t> last = CaptureWindow(DefaultRootWindow(display), x, y, w, h);
    int seen = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         seen < frames && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms)) {
        std::vector<std::uint32_t> now = CaptureWindow(DefaultRootWindow(display), x, y, w, h);
        if (now != last) {
            ++seen;
            last = std::move(now);
        }
    }
    return seen >= frames;
}

// Waits until the screen's rectangle (l, t, w, h) stays the same while the one with the timing
// strip in it (fx, fy, fw, fh) draws `frames` frames, at most 20 s: what the test looks at has
// come to rest (a window opened or closed, a scroll at its end). False when the time ran out.
inline bool Settled(Display* display, int fx, int fy, int fw, int fh, int l, int t, int w, int h, int frames = 10)
{
    using namespace std::chrono_literals;
    const unsigned long root = DefaultRootWindow(display);
    std::vector<std::uint32_t> shown = CaptureWindow(root, fx, fy, fw, fh), last = CaptureWindow(root, l, t, w, h);
    int still = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s; still < frames && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms)) {
        std::vector<std::uint32_t> now = CaptureWindow(root, fx, fy, fw, fh);
        if (now == shown)
            continue;
        shown = std::move(now);
        std::vector<std::uint32_t> part = CaptureWindow(root, l, t, w, h);
        still = part == last ? still + 1 : 0;
        last = std::move(part);
    }
    return still >= frames;
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// MurmurHash2A as the GUI keys its dock areas with, written here from its definition.
inline std::uint32_t Murmur2A(const std::string& bytes, std::uint32_t seed)
{
    constexpr std::uint32_t m = 0x5BD1E995;
    const auto mix = [](std::uint32_t& h, std::uint32_t k) {
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    };
    std::uint32_t h = seed;
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        mix(h, std::uint32_t(std::uint8_t(bytes[i])) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                   std::uint32_t(std::uint8_t(bytes[i + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 3])) << 24);
    std::uint32_t t = 0;
    for (std::size_t k = bytes.size() - i; k-- > 0;)
        t = t << 8 | std::uint8_t(bytes[i + k]);
    mix(h, t);
    mix(h, std::uint32_t(bytes.size()));
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
// The first screen position, top to bottom and left to right, that starts a run of 16 pixels the
// test matches, or (-1, -1).
template <class Match>
std::pair<int, int> FindPixelRun(const std::vector<std::uint32_t>& shown, int sw, Match matches)
{
    const std::size_t w = std::size_t(sw);
    for (std::size_t i = 0; i + 16 <= shown.size(); ++i) {
        std::size_t run = 0;
        while (run < 16 && (i + run) / w == i / w && matches(shown[i + run]))
            ++run;
        if (run == 16)
            return {int(i % w), int(i / w)};
    }
    return {-1, -1};
}

// The program in a temporary program folder of its own, killed and removed after the test.
class ProgramFolderTest : public ::testing::Test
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
        // QUILM_PROGRAM names another build of the program (a sanitized one, a copy kept apart).
        // With QUILM_PROGRAM_LINK set it is linked rather than copied: probes a tracer set on
        // that file then reach the program of every test.
        const char* program = std::getenv("QUILM_PROGRAM");
        const char* link = std::getenv("QUILM_PROGRAM_LINK");
        const std::filesystem::path source = program && *program ? program : QUILM_PROGRAM_PATH;
        if (link && *link)
            std::filesystem::create_hard_link(source, folder / "QUILM");
        else
            std::filesystem::copy_file(source, folder / "QUILM");
    }
    void TearDown() override
    {
        // A failed test whose program still runs may have met a freeze: with QUILM_STACKS_DIR set,
        // the stacks of all its threads are kept there before it is killed.
        const char* stacks = std::getenv("QUILM_STACKS_DIR");
        if (pid > 0 && HasFailure() && stacks && *stacks && waitpid(pid, nullptr, WNOHANG) == 0) {
            const std::string command = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' > '" +
                                        stacks + "/stacks-" + std::to_string(pid) + ".txt' 2>&1";
            (void)std::system(command.c_str());
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Starts the program headless-boxed, on the given display or the test's.
    void Start(const char* display = nullptr) { Spawn(display, true, {}, {}); }

    // Starts the program as a person does: its boxes and desktop on the display (no
    // QUILM_HEADLESS). With a user named, as that user (setpriv); with a file named, the program's
    // standard error stream (its log when the log file cannot be made) goes there.
    void StartAsAPerson(const std::string& user = {}, const std::filesystem::path& errors = {})
    {
        Spawn(nullptr, false, user, errors);
    }

    void Spawn(const char* display, bool headless, const std::string& user, const std::filesystem::path& errors)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if ((!display || std::string(*e).rfind("DISPLAY=", 0) != 0) &&
                std::string(*e).rfind("QUILM_HEADLESS=", 0) != 0)
                env.emplace_back(*e);
        if (display)
            env.push_back(std::string("DISPLAY=") + display);
        if (headless)
            env.push_back("QUILM_HEADLESS=1");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = (folder / "QUILM").string();
        std::vector<std::string> args;
        if (!user.empty())
            args = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"};
        args.push_back(path);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The program's standard output is not the test's: a program left behind by a dying test
        // must not hold the test run's pipe open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Starts the program, waits for its loop and gives its window the focus, without which its
    // raw input takes no events. The focus returns to the pointer when the window goes, so that
    // no later test is left without one.
    void StartFocusedOn(Display* display)
    {
        using namespace std::chrono_literals;
        Start();
        ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
        unsigned long window = 0;
        for (auto until = std::chrono::steady_clock::now() + 10s; !window && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms))
            window = FindProgramWindow(display, pid);
        ASSERT_NE(window, 0ul);
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        // The dialog set-up runs after the begin line: input sent before the first frame would all
        // reach the program's first tick at once (a press and its release in one tick are no
        // drag). The first frame replaces what the window showed at the begin line.
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a))
            return;
        const std::vector<std::uint32_t> before = CaptureWindow(window, 0, 0, a.width, a.height);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until && CaptureWindow(window, 0, 0, a.width, a.height) == before;
             std::this_thread::sleep_for(20ms)) {
        }
    }

    std::string Log() const { return ReadText(folder / "QUILM.log"); }
    std::string Settings() const { return ReadText(folder / "QUILM.ini"); }

    // Waits for the program to reach a line of its log (the program's own progress, not time).
    bool WaitForLine(const std::string& line) { return !WaitForAnyLine({line}).empty(); }
    // Waits for the first of the lines to reach the log; that line, or empty when none came.
    std::string WaitForAnyLine(const std::vector<std::string>& lines)
    {
        using namespace std::chrono_literals;
        for (auto until = std::chrono::steady_clock::now() + 20s * SanitizerSlowdown; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(10ms)) {
            const std::string log = Log();
            for (const std::string& line : lines)
                if (log.find(line + "\n") != std::string::npos)
                    return line;
        }
        return {};
    }

    // Sends the signal and waits for the main loop to end: how long the close took to act (the
    // shut-down in order follows), or 20 s and more when the loop did not end.
    std::chrono::duration<double> SignalAndTimeTheLoopEnd(int signal)
    {
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, signal);
        (void)WaitForLine("CEngine::RunLoop() END");
        return std::chrono::steady_clock::now() - sent;
    }

    // The program's exit status; a program still running after 30 s is killed (the status then
    // shows the signal), so a hang fails the test instead of holding the run.
    int Wait()
    {
        using namespace std::chrono_literals;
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

    std::filesystem::path folder;
    pid_t pid = -1;
};

// The program with the test's own connection to the X server, to drive its input and read the
// screen back.
class ProgramOnScreenTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        sw = DisplayWidth(display, DefaultScreen(display));
        sh = DisplayHeight(display, DefaultScreen(display));
    }
    void TearDown() override
    {
        ProgramFolderTest::TearDown();
        if (display)
            XCloseDisplay(display);
    }

    // The whole screen, row after row.
    std::vector<std::uint32_t> Shown() const { return CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh); }

    Display* display = nullptr;
    int sw = 0, sh = 0;
};
} // namespace programtest
