// SPDX-License-Identifier: MIT
// The one-copy mark on Linux: a listening Unix socket in the abstract namespace, named by user id.
#include "single_instance.h"

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Why this shape:
// - An abstract name lives in the kernel only. No folder, file content, host name, working
//   directory or environment variable takes part, and the name goes the moment the last
//   descriptor on it closes, which the kernel does when the process ends in any way.
// - bind() on a name is atomic: of copies started together exactly one gets it.
// - Anyone may bind any abstract name, so a name in use proves nothing by itself. The later
//   copy connects and asks the kernel whose listener it reached (SO_PEERCRED, recorded at
//   listen()); only the same user id refuses the start, so another user's squatter neither
//   keeps us out nor is kept out by us (each user's copies use their own name).
// - A connection to a listening socket completes in the kernel's queue without accept(), so the
//   running copy never services the socket and its event loop never hears of later starts.
//   Each refused start stays queued until the running copy ends; once SOMAXCONN of them fill
//   the queue, connect() answers EAGAIN, which is no answer, and the start goes ahead.
// - Between the winner's bind() and listen() its name refuses connections. A copy that meets
//   a refusing name tries again for a moment; a name that keeps refusing is not held by a copy
//   of the game, and the start goes ahead.
// Every error of its own makes the check give way: the game then starts.

namespace tamrivo {

namespace {

using std::chrono::steady_clock;

constexpr auto PatienceWithARefusingName = std::chrono::milliseconds(500);
constexpr auto PauseBeforeTryingAgain = std::chrono::milliseconds(1);

// The name's first byte is 0, which puts it in the abstract namespace; it is not a C string.
struct SocketName {
    sockaddr_un address{};
    socklen_t length = 0;
};

SocketName NameForThisUser()
{
    const std::string name = "tamrivo-" + std::to_string(::geteuid());
    SocketName socketName;
    socketName.address.sun_family = AF_UNIX;
    std::memcpy(socketName.address.sun_path + 1, name.data(), name.size());
    socketName.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return socketName;
}

const sockaddr* AsSocketAddress(const SocketName& name)
{
    return reinterpret_cast<const sockaddr*>(&name.address);
}

enum class Holder { SameUser, OtherUser, NotListening, Unknown };

// Who holds the name that `probe` (an unbound socket) failed to bind.
Holder AskHolder(int probe, const SocketName& name)
{
    if (::connect(probe, AsSocketAddress(name), name.length) != 0) {
        return errno == ECONNREFUSED ? Holder::NotListening : Holder::Unknown;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return Holder::Unknown;
    }
    return credentials.uid == ::geteuid() ? Holder::SameUser : Holder::OtherUser;
}

}  // namespace

SingleInstance::~SingleInstance()
{
    if (held_ != NotHeld) ::close(static_cast<int>(held_));
}

bool SingleInstance::TryAcquire()
{
    const SocketName name = NameForThisUser();
    const auto giveUpOnARefusingName = steady_clock::now() + PatienceWithARefusingName;
    for (;;) {
        // Non-blocking, so that connect() reports a full queue instead of waiting on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return true;
        if (::bind(fd, AsSocketAddress(name), name.length) == 0) {
            if (::listen(fd, SOMAXCONN) != 0) {
                ::close(fd);
                return true;
            }
            held_ = fd;
            return true;
        }
        const Holder holder = errno == EADDRINUSE ? AskHolder(fd, name) : Holder::Unknown;
        ::close(fd);
        if (holder == Holder::SameUser) return false;
        if (holder != Holder::NotListening || steady_clock::now() >= giveUpOnARefusingName) return true;
        std::this_thread::sleep_for(PauseBeforeTryingAgain);
    }
}

}  // namespace tamrivo
