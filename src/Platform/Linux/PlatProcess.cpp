/*
 * Starts other programs, waiting for their end or leaving them to run, and reports the process id
 * and usable processors. The pid of a child left running is kept, and each later start first
 * collects those that have ended.
 */
#include "Platform/PlatProcess.h"

#include "Platform/PlatLastError.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace
{
// Children started without waiting; collected once they have ended so none stays a zombie.
std::vector<pid_t> Started;

void CollectEnded()
{
    // waitpid gives 0 while the child still runs, which keeps its pid; the pid itself or -1 drops
    // it.
    std::erase_if(Started, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}
} // namespace

BIT PlatStartProgram(const std::vector<std::string>& arguments, BIT wait)
{
    CollectEnded();
    if (arguments.empty() || arguments[0].empty()) {
        PlatSetLastError(ENOENT);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the result, not in errno.
    const int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failed) {
        PlatSetLastError(static_cast<U32>(failed));
        return false;
    }
    if (!wait) {
        Started.push_back(pid);
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // True means the program started, whatever its exit status.
    return true;
}

U32 PlatUsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return cpus > 0 ? U32(cpus) : 1;
}

S64 PlatProcessId() { return S64(getpid()); }
