// SPDX-License-Identifier: MIT
// The one-copy check in process, against names already taken by others and against errors.
#include "single_instance/single_instance.h"
#include "tests/single_instance/intruder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <csignal>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uid_t AnotherUser = tamrivo::testing::Nobody;

// Every check here finds a runtime folder of this program's own, as a desktop session gives one:
// never the one of a game someone plays. A test that needs none unsets it for a while.
class PrivateRuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = (std::filesystem::temp_directory_path() / "tamrivo-runtime-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

private:
    std::string folder_;
};

[[maybe_unused]] const auto* const runtimeFolder = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

class WithoutRuntimeFolder {
public:
    WithoutRuntimeFolder() : folder_(std::getenv("XDG_RUNTIME_DIR")) { ::unsetenv("XDG_RUNTIME_DIR"); }
    ~WithoutRuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1); }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;

private:
    std::string folder_;
};

// The name every copy of this user's looks for: the user id in the abstract namespace.
sockaddr_un ThisUsersName(socklen_t& length)
{
    const std::string name = "tamrivo-" + std::to_string(::geteuid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Skips a test that needs something this machine lacks, but fails it under CI, which has it.
void NeedsRootToActAsAnotherUser()
{
    if (::geteuid() == 0) return;
    if (std::getenv("CI") != nullptr) GTEST_FAIL() << "needs root to act as a second user, and CI runs as root";
    GTEST_SKIP() << "needs root to act as a second user";
}

// Someone other than a copy of the game that holds this user's name.
class Squatter {
public:
    Squatter(bool anotherUser, bool listening)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un name = ThisUsersName(length);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&name), length) == 0;
        if (!bound_ || !listening) return;
        // The kernel tells a connecting peer the credentials that were current at listen().
        if (anotherUser && ::seteuid(AnotherUser) != 0) return;
        listening_ = ::listen(fd_, 8) == 0;
        if (anotherUser && ::seteuid(0) != 0) std::abort();  // the other tests need root back
    }
    ~Squatter()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool Bound() const { return bound_; }
    bool Listening() const { return listening_; }

private:
    int fd_ = -1;
    bool bound_ = false;
    bool listening_ = false;
};

TEST(SingleInstance, TheMarkRefusesALaterStartUntilItsOwnerLetsGo)
{
    std::optional<tamrivo::SingleInstance> running;
    running.emplace();
    ASSERT_TRUE(running->TryAcquire());

    tamrivo::SingleInstance second;
    const auto asked = steady_clock::now();
    EXPECT_FALSE(second.TryAcquire()) << "a live copy of this user's did not refuse the start";
    EXPECT_LT(steady_clock::now() - asked, milliseconds(250)) << "a live copy must be told at once";
    EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire()) << "a refused start disturbed the running copy's mark";

    running.reset();  // as when the running copy ends
    EXPECT_TRUE(tamrivo::SingleInstance().TryAcquire()) << "the name outlived its owner";
}

struct TakenName {
    const char* holder;
    bool anotherUser;
    bool listening;
    bool startRefused;
};

void PrintTo(const TakenName& row, std::ostream* out) { *out << row.holder; }

constexpr TakenName TakenNames[] = {
    {"ThisUserListening", false, true, true},
    {"ThisUserNeverListening", false, false, false},
    {"AnotherUserListening", true, true, false},
};

class NameAlreadyTaken : public ::testing::TestWithParam<TakenName> {};

TEST_P(NameAlreadyTaken, OnlyAListeningSocketOfTheSameUserRefusesTheStart)
{
    const TakenName& row = GetParam();
    if (row.anotherUser) NeedsRootToActAsAnotherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    const Squatter squatter(row.anotherUser, row.listening);
    ASSERT_TRUE(squatter.Bound());
    ASSERT_EQ(squatter.Listening(), row.listening);

    EXPECT_EQ(tamrivo::SingleInstance().TryAcquire(), !row.startRefused);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, NameAlreadyTaken, ::testing::ValuesIn(TakenNames),
                         [](const auto& info) { return std::string(info.param.holder); });

// A copy that has bound the name but not yet listened on it is not taken for a squatter.
TEST(SingleInstance, ACopyCaughtBetweenBindAndListenIsWaitedFor)
{
    socklen_t length = 0;
    const sockaddr_un name = ThisUsersName(length);
    const int winner = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(winner, reinterpret_cast<const sockaddr*>(&name), length), 0);
    std::thread listenLater([winner] {
        std::this_thread::sleep_for(milliseconds(100));
        ::listen(winner, 8);
    });
    const bool acquired = tamrivo::SingleInstance().TryAcquire();
    listenLater.join();
    ::close(winner);
    EXPECT_FALSE(acquired) << "a copy still on its way to listen() was taken for a squatter";
}

// A listener on this user's name whose queue is full: connect() then answers EAGAIN, which says
// nothing of whose the listener is. Another user's is a squatter all the same.
class FullQueue : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        for (int fd : waiting_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    // This user's listener in this process, or another user's in a child process.
    void Listen(bool anotherUser)
    {
        socklen_t length = 0;
        const sockaddr_un name = ThisUsersName(length);
        if (!anotherUser) {
            listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&name), length), 0);
            ASSERT_EQ(::listen(listener_, 1), 0);
            return;
        }
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        child_ = ::fork();
        if (child_ == 0) {
            // System calls only: the test program has threads.
            if (::setgid(AnotherUser) != 0 || ::setuid(AnotherUser) != 0) ::_exit(1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), length) != 0 || ::listen(fd, 1) != 0) ::_exit(2);
            if (::write(ready[1], "!", 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool listening = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ASSERT_TRUE(listening) << "the other user's listener did not come up";
    }

    // Connects until the queue takes no more; true once it answers EAGAIN.
    bool FillTheQueue()
    {
        socklen_t length = 0;
        const sockaddr_un name = ThisUsersName(length);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&name), length) == 0) {
                waiting_.push_back(fd);
                continue;
            }
            const bool full = errno == EAGAIN;
            ::close(fd);
            return full;
        }
        return false;
    }

private:
    int listener_ = -1;
    pid_t child_ = 0;
    std::vector<int> waiting_;
};

TEST_P(FullQueue, RefusesTheStartOnlyWhenTheListenerIsThisUsers)
{
    const bool anotherUser = GetParam();
    if (anotherUser) NeedsRootToActAsAnotherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    Listen(anotherUser);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FillTheQueue());

    const auto asked = steady_clock::now();
    EXPECT_EQ(tamrivo::SingleInstance().TryAcquire(), anotherUser);
    EXPECT_LT(steady_clock::now() - asked, milliseconds(500)) << "the check took too long";
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, FullQueue, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AnotherUsers" : "ThisUsers"); });

// Another user takes this user's name before any copy of the game starts, listening on it with
// room in its queue or with none.
class AnotherUsersSquatter : public ::testing::TestWithParam<bool> {};

TEST_P(AnotherUsersSquatter, NeitherKeepsThePlayerOutNorLetsASecondCopyIn)
{
    NeedsRootToActAsAnotherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    tamrivo::testing::Intruder squatter;
    ASSERT_TRUE(squatter.HoldTheName(AnotherUser, ::geteuid(), GetParam())) << "the squatter did not take the name";

    tamrivo::SingleInstance first;
    ASSERT_TRUE(first.TryAcquire()) << "another user's squatter kept the player out";
    EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire()) << "with the name taken by another user, a second copy got in";
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, AnotherUsersSquatter, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "QueueFull" : "Listening"); });

// Another user holds this user's name with its queue full, and forges lines of the kernel's
// socket table that say a socket of the player's (here: one of this program's) listens on it.
class ForgedTableLines : public ::testing::TestWithParam<bool> {};

TEST_P(ForgedTableLines, DoNotKeepThePlayerOut)
{
    NeedsRootToActAsAnotherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    const int players = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un autobind{AF_UNIX, {}};  // a name the kernel picks
    ASSERT_EQ(::bind(players, reinterpret_cast<const sockaddr*>(&autobind), sizeof(sa_family_t)), 0);
    ASSERT_EQ(::listen(players, 8), 0);
    tamrivo::testing::Intruder squatter, forger;
    ASSERT_TRUE(squatter.HoldTheName(AnotherUser, ::geteuid(), true)) << "the squatter did not take the name";
    ASSERT_TRUE(forger.ForgeTableLines(AnotherUser, ::geteuid(), tamrivo::testing::SocketInode(players)))
        << "no forged line came ahead of the true one";

    std::optional<WithoutRuntimeFolder> noFolder;
    if (!GetParam()) noFolder.emplace();
    EXPECT_TRUE(tamrivo::SingleInstance().TryAcquire()) << "lines that another user forged kept the player out";
    ::close(players);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, ForgedTableLines, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithRuntimeFolder" : "WithoutRuntimeFolder");
});

// With every descriptor taken, not even a socket can be made: the check cannot be made.
TEST(SingleInstance, ACheckThatCannotBeMadeLetsTheGameStart)
{
    const int lowestFree = ::dup(STDIN_FILENO);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool acquired = tamrivo::SingleInstance().TryAcquire();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    if (probe >= 0) ::close(probe);
    ASSERT_LT(probe, 0) << "the descriptors were not used up";
    EXPECT_TRUE(acquired) << "a failed check refused the start";
}

}  // namespace
