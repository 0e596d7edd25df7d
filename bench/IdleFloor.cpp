// The least an idle frame can cost on this machine: a program that does only what the engine's
// idle frame must do towards the system (sleep to the next 1/60 s point, read the X events, and
// send one changed strip through MIT-SHM with a flush) and nothing else. It prints the share of
// one core it used, measured as tools/measure-idle.sh measures the engine, so the two read alike. The
// peer of the idle measurement in bench/README.md.
// Usage: DISPLAY=:N bench_IdleFloor [SECONDS] [MODE]; MODE 0 sleeps and reads events only,
// 1 (the default) also sends the strip and flushes, 2 waits for the server's reply instead.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
constexpr int Width = 1920, Height = 1080, StripWidth = 100, StripHeight = 8;

double CpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void Advance(timespec& t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000) {
        t.tv_nsec -= 1000000000;
        ++t.tv_sec;
    }
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, Width, Height, 0, 0, 0);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask);
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                    ZPixmap, nullptr, &info, StripWidth, StripHeight);
    if (!image)
        return 2;
    info.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * StripHeight, IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    XShmAttach(display, &info);
    XSync(display, False);
    shmctl(info.shmid, IPC_RMID, nullptr);

    const long period = 1000000000L / 60;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    // Past the start-up, as measure-idle.sh waits for the engine's.
    const long warmFrames = 60, frames = 60L * seconds;
    double start = 0;
    for (long frame = 0; frame < warmFrames + frames; ++frame) {
        if (frame == warmFrames)
            start = CpuSeconds();
        Advance(next, period);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (mode == 0)
            continue;
        std::memset(image->data, int(frame & 0xFF), std::size_t(image->bytes_per_line) * StripHeight);
        XShmPutImage(display, window, gc, image, 0, 0, 0, Height - StripHeight, StripWidth, StripHeight, False);
        if (mode == 2)
            XSync(display, False);
        else
            XFlush(display);
    }
    const double used = CpuSeconds() - start;
    std::printf("idle floor, mode %d: %.2f %% of one core over %d s\n", mode, 100.0 * used / seconds, seconds);
    XShmDetach(display, &info);
    shmdt(info.shmaddr);
    XCloseDisplay(display);
    return 0;
}
