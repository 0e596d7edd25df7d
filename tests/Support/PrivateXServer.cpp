/*
 * Runs an Xvfb server for the object's lifetime and points DISPLAY at it. The constructor waits
 * for the server to report its display number before changing the environment; if any step fails,
 * DISPLAY is left alone and the destructor does nothing.
 */
#include "Support/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

PrivateXServer::PrivateXServer(const char* screen)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Xvfb picks a free display number and writes it to the descriptor given by -displayfd.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy at descriptor 3 survives the exec, while both original pipe ends close there.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, the read below sees end of file if Xvfb exits early.
    close(fds[1]);
    std::string number;
    if (spawned == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // The 10-second limit applies to each byte, not to the whole number.
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
    }
    close(fds[0]);
    if (spawned != 0)
        return;
    if (number.empty()) {
        kill(pid, SIGTERM);
        // Reaps the child so that no zombie remains.
        waitpid(pid, nullptr, 0);
        return;
    }
    pid_ = pid;
    name_ = ":" + number;
    if (const char* display = std::getenv("DISPLAY")) {
        // Copied because setenv may invalidate the pointer from getenv.
        previous_ = display;
        hadPrevious_ = true;
    }
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (hadPrevious_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
