// SPDX-License-Identifier: MIT
// One running copy per user on Linux. docs/design/single-instance.md says what it withstands.
#include "single_instance/single_instance.h"

#include "single_instance/activation_request.h"
#include "single_instance/meeting_folder_linux.h"
#include "single_instance/unix_socket_address.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The running copy holds a lock on a file in a folder that no other user may enter, and listens
// on a socket beside it. A later start that finds the lock held connects to the socket, sends
// its request to come forward and ends. The kernel lets go of the lock when the copy ends,
// however it ends; the files are removed by the copy itself or replaced by the next one.

namespace tamrivo {

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr char LockFile[] = "tamrivo.lock";
constexpr char SocketFile[] = "tamrivo.socket";
// A copy between its lock and its listen(), or in the moment of letting go of both.
constexpr auto PatienceWithACopyOnItsWay = 500ms;
constexpr auto PatienceWithAFullQueue = 2s;  // a flood of this user's own on a busy machine, or a frozen copy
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

// The meeting folder of the copy that runs here, for ForgetLockFile; its `folder` is -1 while
// this copy holds no lock.
MeetingFolder held;
volatile std::sig_atomic_t holding = 0;

void Say(const std::string& what)
{
    const std::string line = "tamrivo: " + what + "\n";
    std::fputs(line.c_str(), stderr);
}

// The folder's entry `name` through the open folder, so that the folder checked is the one used.
std::optional<UnixSocketAddress> SocketIn(int folder, const char* name)
{
    auto address = UnixSocketAddressOf("/proc/self/fd/" + std::to_string(folder) + "/" + name);
    if (!address) errno = ENAMETOOLONG;
    return address;
}

bool NamesFile(int folder, const char* name, const struct stat& file)
{
    struct stat named {};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev &&
           named.st_ino == file.st_ino;
}

// Something of this user's own other than a plain file under our name (a folder, a link, a FIFO,
// a socket) is removed, so that nothing odd stays to spoil the check.
void RemoveIfOdd(int folder, const char* name)
{
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(named.st_mode)) return;
    ::unlinkat(folder, name, S_ISDIR(named.st_mode) ? AT_REMOVEDIR : 0);
}

enum class Lock { Taken, HeldByAnotherCopy, FolderGone, Unavailable };

// The copy that holds the lock removes its file before it lets go, so a lock won on a file that
// is no longer there is no lock: then the file there now is tried.
Lock TakeLock(int folder, Descriptor& lock, int& error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        Descriptor file(::openat(folder, LockFile, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        error = errno;
        if (!file && error == ENOENT) return Lock::FolderGone;  // a made folder removed by its last copy
        struct stat opened {};
        if (!file || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            if (!file && error != ELOOP && error != EISDIR && error != ENXIO) return Lock::Unavailable;
            RemoveIfOdd(folder, LockFile);
            continue;
        }
        const bool won = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
        error = errno;
        if (!won && error != EWOULDBLOCK) return Lock::Unavailable;
        if (NamesFile(folder, LockFile, opened)) {
            if (!won) return Lock::HeldByAnotherCopy;
            lock = std::move(file);
            return Lock::Taken;
        }
    }
    return Lock::Unavailable;  // something under the lock's name that cannot be removed
}

// Non-blocking, so that the event loop's accepting never waits. Whatever is under the socket's
// name is left from a copy that ended: the lock says that no copy uses it now.
Descriptor Listen(int folder, int& error)
{
    ::unlinkat(folder, SocketFile, 0);
    RemoveIfOdd(folder, SocketFile);
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const std::optional<UnixSocketAddress> address = SocketIn(folder, SocketFile);
    if (!listener || !address || ::bind(listener.Get(), address->Get(), address->length) != 0 ||
        ::listen(listener.Get(), SOMAXCONN) != 0) {
        error = errno;
        return {};
    }
    return listener;
}

enum class Reach { Asked, NotListening, Failed };

// Connects to the running copy's socket, waiting up to PatienceWithAFullQueue for room in its
// queue, and sends the request without waiting: a few hundred bytes at most, which a fresh
// connection's buffer takes whole at once.
Reach AskToComeForward(int folder, int& error)
{
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto microseconds = std::chrono::microseconds(PatienceWithAFullQueue).count();
    const timeval patience{static_cast<time_t>(microseconds / 1000000), static_cast<suseconds_t>(microseconds % 1000000)};
    const std::optional<UnixSocketAddress> address = SocketIn(folder, SocketFile);
    if (!connection || !address ||
        ::setsockopt(connection.Get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience) != 0) {
        error = errno;
        return Reach::Failed;
    }
    int connected = 0;
    do {
        connected = ::connect(connection.Get(), address->Get(), address->length);
    } while (connected != 0 && errno == EINTR);
    error = errno;
    if (connected != 0) return error == ENOENT || error == ECONNREFUSED ? Reach::NotListening : Reach::Failed;
    const std::string request = Encode(ActivationRequestFromEnvironment());
    const ssize_t sent = ::send(connection.Get(), request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    error = errno;
    return sent == static_cast<ssize_t>(request.size()) ? Reach::Asked : Reach::Failed;
}

void LetGo(int listener, int lock)
{
    SingleInstance::ForgetLockFile();
    if (listener >= 0) ::close(listener);
    ::close(lock);
    CloseMeetingFolder(held);
}

// The termination signals wait while the check runs, so that none ends the start between making
// the folder or the lock's file and its being known to ForgetLockFile.
class QuitSignalsHeldBack {
public:
    QuitSignalsHeldBack()
    {
        sigset_t quit;
        sigemptyset(&quit);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quit, signal);
        pthread_sigmask(SIG_BLOCK, &quit, &before_);
    }
    ~QuitSignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    QuitSignalsHeldBack(const QuitSignalsHeldBack&) = delete;
    QuitSignalsHeldBack& operator=(const QuitSignalsHeldBack&) = delete;

private:
    sigset_t before_{};
};

}  // namespace

SingleInstance::~SingleInstance()
{
    if (lock_ != NotHeld) LetGo(static_cast<int>(held_), static_cast<int>(lock_));
}

bool SingleInstance::TryAcquire()
{
    const QuitSignalsHeldBack heldBack;
    const auto giveUp = steady_clock::now() + PatienceWithACopyOnItsWay;
    for (;;) {
        std::string whyNot;
        MeetingFolder meeting = OpenMeetingFolder(whyNot);
        if (meeting.folder < 0) {
            // A failed check must never keep the player out.
            Say(whyNot + "; the game starts without looking for a running copy");
            return true;
        }
        Descriptor lock;
        int error = 0;
        const Lock taken = TakeLock(meeting.folder, lock, error);
        if (taken == Lock::Taken) {
            Descriptor listener = Listen(meeting.folder, error);
            if (!listener) Say(std::string("later starts cannot reach the game (") + std::strerror(error) + ")");
            held = meeting;
            holding = 1;
            held_ = listener ? listener.Release() : NotHeld;
            lock_ = lock.Release();
            return true;
        }
        Reach reach = Reach::Failed;
        if (taken == Lock::HeldByAnotherCopy) reach = AskToComeForward(meeting.folder, error);
        if (taken == Lock::Unavailable) RemoveMadeFolder(meeting);
        CloseMeetingFolder(meeting);
        if (reach == Reach::Asked) return false;
        const bool onItsWay = taken == Lock::FolderGone || reach == Reach::NotListening;
        if (onItsWay && steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(PauseBeforeTryingAgain);
            continue;
        }
        if (taken == Lock::HeldByAnotherCopy) {
            Say(std::string("the game already runs, but cannot be asked to come forward (") + std::strerror(error) + ")");
            return false;
        }
        Say(std::string("no lock for the one running copy (") + std::strerror(error) +
            "); the game starts without looking for a running copy");
        return true;
    }
}

void SingleInstance::ForgetLockFile() noexcept
{
    if (!holding) return;
    holding = 0;
    ::unlinkat(held.folder, SocketFile, 0);
    ::unlinkat(held.folder, LockFile, 0);
    RemoveMadeFolder(held);
}

}  // namespace tamrivo
