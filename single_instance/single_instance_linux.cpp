// SPDX-License-Identifier: MIT
// The one-copy mark on Linux: a listening Unix socket in the abstract namespace, named by user id.
#include "single_instance/single_instance.h"

#include "single_instance/activation_request.h"

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
// - A refused copy writes its request to come forward into that connection and closes it; the
//   kernel keeps both for the running copy, which accepts once its window exists. Nothing here
//   waits for the running copy: a frozen one neither holds a new start up nor lets it through.
// - A connection that the running copy has not yet accepted waits in the listener's queue. Once
//   the queue is full (a frozen running copy, or a flood of connections from anyone),
//   connect() answers EAGAIN and tells nothing of the listener. Then the holder is found
//   without a connection: the listening socket of that name in /proc/net/unix, and a process
//   of this user's that has it open. Only that refuses the start; another user's listener
//   with a full queue is a squatter like any other.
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
    std::string text;  // without the leading 0
    sockaddr_un address{};
    socklen_t length = 0;
};

SocketName NameForThisUser()
{
    SocketName socketName;
    socketName.text = "tamrivo-" + std::to_string(::geteuid());
    socketName.address.sun_family = AF_UNIX;
    std::memcpy(socketName.address.sun_path + 1, socketName.text.data(), socketName.text.size());
    socketName.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketName.text.size());
    return socketName;
}

const sockaddr* AsSocketAddress(const SocketName& name)
{
    return reinterpret_cast<const sockaddr*>(&name.address);
}

enum class Holder { SameUser, OtherUser, NotListening, QueueFull, Unknown };

// Who holds the name that `probe` (an unbound socket) failed to bind. On SameUser, `probe` is
// connected to the running copy.
Holder AskHolder(int probe, const SocketName& name)
{
    if (::connect(probe, AsSocketAddress(name), name.length) != 0) {
        if (errno == ECONNREFUSED) return Holder::NotListening;
        return errno == EAGAIN ? Holder::QueueFull : Holder::Unknown;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return Holder::Unknown;
    }
    return credentials.uid == ::geteuid() ? Holder::SameUser : Holder::OtherUser;
}

// The inode of the socket that listens on `name` in this network namespace, or 0. The lines
// of /proc/net/unix: "Num RefCount Protocol Flags Type St Inode Path", with an abstract name's
// leading 0 shown as '@'.
unsigned long ListenerInode(const SocketName& name)
{
    constexpr unsigned long Listening = 0x10000;  // __SO_ACCEPTCON
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, path;
        unsigned long inode = 0;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
        if (!fields || path != "@" + name.text) continue;
        if ((std::strtoul(flags.c_str(), nullptr, 16) & Listening) != 0) return inode;
    }
    return 0;
}

// Whether a process of this user's has the socket with `inode` open.
bool ThisUserHoldsSocket(unsigned long inode)
{
    const std::string link = "socket:[" + std::to_string(inode) + "]";
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool held = false;
    while (!held) {
        const dirent* process = ::readdir(processes);
        if (process == nullptr) break;
        const std::string folder = std::string("/proc/") + process->d_name;
        struct stat owner {};
        if (process->d_name[0] < '1' || process->d_name[0] > '9' || ::stat(folder.c_str(), &owner) != 0 ||
            owner.st_uid != ::geteuid()) {
            continue;
        }
        DIR* descriptors = ::opendir((folder + "/fd").c_str());
        if (descriptors == nullptr) continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            char target[64];
            const std::string path = folder + "/fd/" + descriptor->d_name;
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == link) {
                held = true;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return held;
}

// A listener whose queue is full, found without connecting to it.
Holder FindHolderOfAFullListener(const SocketName& name)
{
    const unsigned long inode = ListenerInode(name);
    if (inode == 0) return Holder::Unknown;
    return ThisUserHoldsSocket(inode) ? Holder::SameUser : Holder::OtherUser;
}

// Never waits: the request is a few hundred bytes at most, and a fresh connection's buffer
// takes far more, so it goes in whole at once or not at all.
void AskToComeForward(int connection)
{
    const std::string request = Encode(ActivationRequestFromEnvironment());
    [[maybe_unused]] const ssize_t sent = ::send(connection, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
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
        Holder holder = errno == EADDRINUSE ? AskHolder(fd, name) : Holder::Unknown;
        if (holder == Holder::SameUser) AskToComeForward(fd);
        ::close(fd);
        if (holder == Holder::QueueFull) holder = FindHolderOfAFullListener(name);
        if (holder == Holder::SameUser) return false;
        if (holder != Holder::NotListening || steady_clock::now() >= giveUpOnARefusingName) return true;
        std::this_thread::sleep_for(PauseBeforeTryingAgain);
    }
}

}  // namespace tamrivo
