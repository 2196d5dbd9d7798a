// SPDX-License-Identifier: MIT
#include "tests/single_instance/intruder.h"

#include "single_instance/unix_socket_address.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamrivo::testing {

namespace {

// Forge keeps this many sockets open at once, so Started derives the child's descriptor limit from
// it: 1500 + 64 = 1564.
constexpr int MostForgedSockets = 1500;

using Address = UnixSocketAddress;

// "@name" for an abstract name, a path otherwise.
Address AddressOf(const std::string& name)
{
    const bool abstract = name.starts_with('@');
    const std::string_view plain = abstract ? std::string_view(name).substr(1) : std::string_view(name);
    return UnixSocketAddressOf(plain, abstract ? UnixNameSpace::Abstract : UnixNameSpace::Files).value_or(Address{});
}

std::string AbstractName(uid_t player) { return "@tamrivo-" + std::to_string(player); }

void Tell(int ready)
{
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // program.
    if (::write(ready, "!", 1) != 1) ::_exit(3);
}

[[noreturn]] void WaitToBeKilled()
{
    for (;;) ::pause();
}

struct HoldingTheName {
    Address name;
    bool fullQueue;
};

[[noreturn]] void HoldIt(const void* data, int ready)
{
    const auto& hold = *static_cast<const HoldingTheName*>(data);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto* address = reinterpret_cast<const sockaddr*>(&hold.name.address);
    if (::bind(fd, address, hold.name.length) != 0 || ::listen(fd, hold.fullQueue ? 0 : 8) != 0) ::_exit(2);
    // With a backlog of 0 the queue is full once one connection waits in it.
    if (hold.fullQueue) {
        // This socket is neither accepted nor closed, so its connection fills the queue for as
        // long as the child lives.
        const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(waiting, address, hold.name.length) != 0) ::_exit(2);
    }
    Tell(ready);
    WaitToBeKilled();
}

struct Forging {
    const std::vector<Address>* paths;
};

[[noreturn]] void Forge(const void* data, int ready)
{
    // The descriptors stay open on purpose, since a socket leaves the kernel's table once it is
    // closed. One failed bind ends the child before Tell, which makes Started return false.
    for (const Address& path : *static_cast<const Forging*>(data)->paths) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&path.address), path.length) != 0) ::_exit(2);
    }
    Tell(ready);
    WaitToBeKilled();
}

struct Flooding {
    const std::vector<Address>* addresses;
    long rounds;
};

// Tells '!' once the rounds are done and not one connection got through, '+' if any did. A full
// queue (EAGAIN) counts as through: the kernel says so only once the socket's permissions let
// the caller in, and on a busy machine the other flooders can keep the queue full for every
// round of this one.
[[noreturn]] void FloodThem(const void* data, int ready)
{
    const auto& flooding = *static_cast<const Flooding*>(data);
    bool reached = false;
    for (long round = 1;; ++round) {
        for (const Address& address : *flooding.addresses) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const bool through =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 || errno == EAGAIN;
            reached = through || reached;
            ::close(fd);
        }
        if (round == flooding.rounds && ::write(ready, reached ? "+" : "!", 1) != 1) ::_exit(3);
    }
}

}  // namespace

bool Intruder::Started(uid_t user, void (*act)(const void*, int), const void* data)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        const rlimit enough{MostForgedSockets + 64, MostForgedSockets + 64};
        if (user != ::geteuid() &&
            (::setrlimit(RLIMIT_NOFILE, &enough) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 ||
             ::setuid(user) != 0)) {
            ::_exit(1);
        }
        act(data, ready[1]);
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd told{ready[0], POLLIN, 0};
    const bool inPlace = pid_ > 0 && ::poll(&told, 1, 60000) == 1 && ::read(ready[0], &told_, 1) == 1;
    ::close(ready[0]);
    return inPlace;
}

bool Intruder::HoldTheName(uid_t user, uid_t player, bool fullQueue)
{
    // The child reads this through its own copy of the memory, so it may outlive this call. It is
    // built before the fork because the child must not allocate.
    const HoldingTheName hold{AddressOf(AbstractName(player)), fullQueue};
    return Started(user, HoldIt, &hold);
}

bool Intruder::ForgeTableLines(uid_t user, uid_t player, unsigned long inode)
{
    std::string folder = "/tmp/tamrivo-forged-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr || ::chown(folder.c_str(), user, user) != 0) return false;
    folder_ = folder;
    // The kernel prints a path as it is, so a newline in it starts a line of the path's making.
    const std::string line = "\n0000000000000000: 00000002 00000000 00010000 0001 01 " + std::to_string(inode) + " " +
                             AbstractName(player);
    std::vector<Address> paths;
    // The number makes each path unique. For user 0 the longest path takes 96 bytes plus the
    // inode's digits, and AddressOf copies at most 107.
    for (int i = 0; i < MostForgedSockets; ++i) paths.push_back(AddressOf(folder + "/" + std::to_string(i) + line));
    const Forging forging{&paths};
    // Binding does not choose a socket's place in the table, so reading it back shows whether a
    // forged line came first.
    return Started(user, Forge, &forging) && FirstListenerInTheTable(AbstractName(player)) == inode;
}

bool Intruder::Flood(uid_t user, const std::vector<std::string>& addresses, long rounds, bool* reachedNone)
{
    std::vector<Address> made;
    for (const std::string& address : addresses) made.push_back(AddressOf(address));
    const Flooding flooding{&made, rounds};
    const bool flooded = Started(user, FloodThem, &flooding);
    if (reachedNone != nullptr) *reachedNone = told_ == '!';
    return flooded;
}

void Intruder::End()
{
    // After a failed fork pid_ is -1, and kill(-1) would signal every process it may. Waiting
    // before the folder is removed ensures that the child can add no more sockets to it.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

unsigned long SocketInode(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

unsigned long FirstListenerInTheTable(const std::string& name)
{
    constexpr unsigned long Listening = 0x10000;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, path;
        unsigned long inode = 0;
        // A socket without a name has no last field, so the extraction fails and its line is
        // skipped.
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
        if (fields && path == name && (std::strtoul(flags.c_str(), nullptr, 16) & Listening) != 0) return inode;
    }
    return 0;
}

}  // namespace tamrivo::testing
