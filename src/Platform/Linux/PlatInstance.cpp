#include "Platform/PlatInstance.h"

#include "Platform/PlatDesktop.h"
#include "Platform/X11/PlatX11Background.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The listening socket of the instance that holds the name; kept open until the process exits.
int Listener = -1;
int ListenerSlot = -1; // the background thread's watch of the listener

// Abstract names are shared by every user of the machine: the user id keeps users apart, and the
// display keeps desktops apart, as a look-up of the main window would.
socklen_t MakeAddress(std::string_view name, sockaddr_un& address)
{
    const char* display = std::getenv("DISPLAY");
    const std::string full = std::string(name) + "-" + std::to_string(getuid()) + "-" + (display ? display : "");
    address = {};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(full.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, full.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

void AskHolderToRaise(const sockaddr_un& address, socklen_t length)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        constexpr char Request[] = "raise\n";
        [[maybe_unused]] const ssize_t sent = send(fd, Request, sizeof Request - 1, MSG_NOSIGNAL);
    }
    close(fd);
}
} // namespace

BIT PlatClaimSingleInstance(std::string_view name)
{
    sockaddr_un address;
    const socklen_t length = MakeAddress(name, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;  // Cannot tell: let this instance run.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
        if (Listener >= 0) {
            PlatX11Unwatch(ListenerSlot);
            close(Listener);
        }
        Listener = fd;
        ListenerSlot = PlatX11Watch(fd);
        return true;
    }
    const BIT taken = errno == EADDRINUSE;
    close(fd);
    if (!taken)
        return true;
    AskHolderToRaise(address, length);
    return false;
}

BIT PlatServeSingleInstance()
{
    // Looked at only once the background thread saw it readable (every time without the thread).
    if (Listener < 0 || !PlatX11TakeWatchedInput(ListenerSlot))
        return false;
    // Looked at first: a refused accept still makes and frees a socket.
    pollfd waiting{Listener, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0)
        return false;
    BIT raise = false;
    for (;;) {
        const int peer = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            break;
        // A connection is the request; only the same user may make it.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid())
            raise = true;
        close(peer);
    }
    if (raise)
        PlatRaiseMainWindow();
    return raise;
}
