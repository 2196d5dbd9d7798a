// SPDX-License-Identifier: MIT
// One running copy per user on Linux. docs/design/single-instance.md says what it withstands.
#include "single_instance/single_instance.h"

#include "single_instance/activation_request.h"
#include "single_instance/runtime_folder_requests.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A running copy holds two things the kernel lets go of when it ends, however it ends: a lock
// on a file in the user's own runtime folder, which no other user can reach, and a listening
// socket on an abstract name, which every start of this user's finds whatever its environment
// says. A start is refused when either belongs to a copy of this user's; it then leaves its
// request to come forward in the runtime folder, or sends it through the socket.

namespace tamrivo {

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr auto PatienceWithARefusingName = 500ms;  // a copy between its bind() and listen()
constexpr auto PatienceWithAFullQueue = 250ms;     // a flood, or a frozen copy
constexpr auto PauseBeforeTryingAgain = 1ms;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void Reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address); }
    // The name as the kernel keeps it: sun_path's bytes, with the abstract name's leading 0.
    std::string_view Name() const { return {address.sun_path, length - offsetof(sockaddr_un, sun_path)}; }
};

Address Made(std::string_view path, bool abstract)
{
    Address made;
    made.address.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;
    if (at + path.size() >= sizeof made.address.sun_path) return made;
    std::memcpy(made.address.sun_path + at, path.data(), path.size());
    made.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
    return made;
}

Address AbstractNameForThisUser() { return Made("tamrivo-" + std::to_string(::geteuid()), true); }

// The session's runtime folder, when no other user may enter it: this user's, with no access for
// anyone else. Otherwise there is none to use (ssh, sudo -u and cron often give none).
Descriptor OpenPrivateRuntimeFolder()
{
    const char* path = std::getenv("XDG_RUNTIME_DIR");
    if (path == nullptr || *path == '\0') return {};
    Descriptor folder(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

bool NamesFile(int folder, const char* name, const struct stat& file)
{
    struct stat named {};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev &&
           named.st_ino == file.st_ino;
}

constexpr char LockFile[] = "tamrivo.lock";

enum class Lock { Taken, HeldByAnotherCopy, Unavailable };

// The copy that holds the lock removes its file before it lets go, so a lock won on a file that
// is no longer there is no lock: then the file there now is tried.
Lock TakeLock(int folder, Descriptor& lock)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        Descriptor file(::openat(folder, LockFile, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        struct stat opened {};
        if (!file || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Lock::Unavailable;
        const bool won = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
        if (!won && errno != EWOULDBLOCK) return Lock::Unavailable;
        if (NamesFile(folder, LockFile, opened)) {
            if (!won) return Lock::HeldByAnotherCopy;
            lock = std::move(file);
            return Lock::Taken;
        }
    }
    return Lock::Unavailable;
}

// The runtime folder whose lock this copy holds, for ForgetLockFile; -1 while it holds none.
volatile std::sig_atomic_t lockFolder = -1;

void LetGoOfLock(int folder, int lock)
{
    lockFolder = -1;
    ::unlinkat(folder, LockFile, 0);
    ::close(lock);
}

enum class Holder { SameUser, OtherUser, NotListening, QueueFull, Unknown };

// Connects to whoever listens at `address`, waiting up to `patience` for room in a full queue:
// the running copy accepts all the time, so a start finds room between a flood's connections.
// On SameUser, `connection` is connected to a copy of this user's.
Holder Knock(const Address& address, Descriptor& connection, std::chrono::milliseconds patience)
{
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const timeval timeout{0, static_cast<suseconds_t>(std::chrono::microseconds(patience).count())};
    if (!fd || ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) return Holder::Unknown;
    int connected = 0;
    do {
        connected = ::connect(fd.Get(), address.Get(), address.length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT) return Holder::NotListening;
        return errno == EAGAIN ? Holder::QueueFull : Holder::Unknown;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return Holder::Unknown;
    }
    if (credentials.uid != ::geteuid()) return Holder::OtherUser;
    connection = std::move(fd);
    return Holder::SameUser;
}

// Whose is the socket listening on `name`, asked of the kernel's socket table (sock_diag), which
// gives each socket's exact name and owner: no connection, and nothing a name could forge.
Holder ListenerOwner(const Address& name)
{
    const Descriptor table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!table) return Holder::Unknown;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = 1U << TCP_LISTEN;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(table.Get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof ask)) {
        return Holder::Unknown;
    }
    alignas(nlmsghdr) char answer[65536];  // no dump part is larger
    for (;;) {
        ssize_t left = ::recv(table.Get(), answer, sizeof answer, 0);
        if (left < 0 && errno == EINTR) continue;
        if (left <= 0) return Holder::Unknown;
        for (auto* part = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(part, left); part = NLMSG_NEXT(part, left)) {
            if (part->nlmsg_type == NLMSG_DONE) return Holder::NotListening;
            if (part->nlmsg_type != SOCK_DIAG_BY_FAMILY) return Holder::Unknown;
            const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(part));
            auto attributesLeft = static_cast<int>(part->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
            bool named = false;
            std::optional<std::uint32_t> owner;
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
                 RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                const std::string_view data(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
                if (attribute->rta_type == UNIX_DIAG_NAME) named = data == name.Name();
                if (attribute->rta_type == UNIX_DIAG_UID && data.size() == sizeof(std::uint32_t)) {
                    std::uint32_t uid = 0;
                    std::memcpy(&uid, data.data(), sizeof uid);
                    owner = uid;
                }
            }
            if (!named || socket->udiag_state != TCP_LISTEN) continue;
            if (!owner) return Holder::Unknown;  // a kernel older than 5.3 does not say
            return *owner == ::geteuid() ? Holder::SameUser : Holder::OtherUser;
        }
    }
}

// Never waits: the request is a few hundred bytes at most, and a fresh connection's buffer
// takes far more, so it goes in whole at once or not at all.
void AskToComeForward(const Descriptor& connection)
{
    const std::string request = Encode(ActivationRequestFromEnvironment());
    [[maybe_unused]] const ssize_t sent =
        ::send(connection.Get(), request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

enum class Name { Taken, HeldByAnotherCopy, NotTaken };

// Anyone may bind any abstract name, so only a listener of this user's refuses the start; another
// user's, or a socket of this user's that never listens, is passed by.
Name TakeAbstractName(Descriptor& listener)
{
    const Address name = AbstractNameForThisUser();
    const auto giveUpOnARefusingName = steady_clock::now() + PatienceWithARefusingName;
    for (;;) {
        // Non-blocking, so that the event loop's accepting never waits.
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) return Name::NotTaken;
        if (::bind(fd.Get(), name.Get(), name.length) == 0) {
            if (::listen(fd.Get(), SOMAXCONN) != 0) return Name::NotTaken;
            listener = std::move(fd);
            return Name::Taken;
        }
        if (errno != EADDRINUSE) return Name::NotTaken;
        Descriptor connection;
        Holder holder = Knock(name, connection, PatienceWithAFullQueue);
        if (holder == Holder::SameUser) AskToComeForward(connection);
        if (holder == Holder::QueueFull) holder = ListenerOwner(name);
        if (holder == Holder::SameUser) return Name::HeldByAnotherCopy;
        if (holder != Holder::NotListening || steady_clock::now() >= giveUpOnARefusingName) return Name::NotTaken;
        std::this_thread::sleep_for(PauseBeforeTryingAgain);
    }
}

}  // namespace

SingleInstance::~SingleInstance()
{
    // The other way round from TryAcquire.
    if (held_ != NotHeld) ::close(static_cast<int>(held_));
    if (lock_ != NotHeld) LetGoOfLock(static_cast<int>(runtimeFolder_), static_cast<int>(lock_));
    if (runtimeFolder_ != NotHeld) ::close(static_cast<int>(runtimeFolder_));
}

bool SingleInstance::TryAcquire()
{
    Descriptor folder = OpenPrivateRuntimeFolder();
    Descriptor lock;
    if (folder) {
        const Lock taken = TakeLock(folder.Get(), lock);
        if (taken == Lock::HeldByAnotherCopy) {
            LeaveRequest(folder.Get(), Encode(ActivationRequestFromEnvironment()));
            return false;
        }
        if (taken == Lock::Unavailable) folder = Descriptor();
    }
    Descriptor name;
    if (TakeAbstractName(name) == Name::HeldByAnotherCopy) {
        if (lock) LetGoOfLock(folder.Get(), lock.Release());
        return false;
    }
    // Whatever could not be had, the game starts: a failed check must never keep the player out.
    if (name) held_ = name.Release();
    if (lock) {
        TakeAllRequests(folder.Get(), true);  // left for a copy that has ended
        lock_ = lock.Release();
        runtimeFolder_ = folder.Release();
        lockFolder = static_cast<int>(runtimeFolder_);
    }
    return true;
}

void SingleInstance::ForgetLockFile() noexcept
{
    if (const int folder = lockFolder; folder >= 0) ::unlinkat(folder, LockFile, 0);
}

}  // namespace tamrivo
