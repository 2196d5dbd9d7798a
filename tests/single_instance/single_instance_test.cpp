// SPDX-License-Identifier: MIT
// The one-copy check in process: the lock and the socket in the player's own folder, what
// another user can do to them, and errors.
#include "single_instance/single_instance.h"
#include "tests/single_instance/full_folder.h"
#include "tests/single_instance/intruder.h"
#include "single_instance/unix_socket_address.h"
#include "tests/support/skips.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {


constexpr uid_t AnotherUser = tamrivo::testing::Nobody;

std::string MadeFolder(const char* pattern)
{
    std::string folder = (std::filesystem::temp_directory_path() / pattern).string();
    EXPECT_NE(::mkdtemp(folder.data()), nullptr);
    return folder;
}

// Every check here finds a runtime folder and a temporary folder of this program's own, as a
// desktop session gives them: never the ones of a game someone plays.
class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        runtime_ = MadeFolder("tamrivo-runtime-XXXXXX");
        temporary_ = MadeFolder("tamrivo-temporary-XXXXXX");
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("TMPDIR", temporary_.c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(runtime_);
        std::filesystem::remove_all(temporary_);
    }

private:
    std::string runtime_;
    std::string temporary_;
};

[[maybe_unused]] const auto* const folders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

std::string Variable(const char* name) { return std::getenv(name); }

// The folder where the check meets other copies: the runtime folder, or one made for want of it.
std::string MeetingFolder(bool runtimeFolder)
{
    return runtimeFolder ? Variable("XDG_RUNTIME_DIR") : Variable("TMPDIR") + "/tamrivo-" + std::to_string(::geteuid());
}

class WithoutRuntimeFolder {
public:
    WithoutRuntimeFolder() : folder_(Variable("XDG_RUNTIME_DIR")) { ::unsetenv("XDG_RUNTIME_DIR"); }
    ~WithoutRuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1); }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;

private:
    std::string folder_;
};

// Skips a test that needs something this machine lacks, but fails it under CI, which has it.
void NeedsRoot(const char* why)
{
    if (::geteuid() == 0) return;
    if (tamrivo::testing::SkipsAreFailures()) GTEST_FAIL() << "needs root " << why << ", which this run must have";
    GTEST_SKIP() << "needs root " << why;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

tamrivo::UnixSocketAddress SocketIn(const std::string& folder)
{
    return tamrivo::UnixSocketAddressOf(folder + "/tamrivo.socket").value_or(tamrivo::UnixSocketAddress{});
}

// Each case twice: in the runtime folder, and without one.
class OneCopy : public ::testing::TestWithParam<bool> {
protected:
    OneCopy()
    {
        if (!RuntimeFolder()) noFolder_.emplace();
    }
    bool RuntimeFolder() const { return GetParam(); }

private:
    std::optional<WithoutRuntimeFolder> noFolder_;
};

std::string WhichFolder(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "InTheRuntimeFolder" : "WithoutRuntimeFolder";
}

TEST_P(OneCopy, TheLockRefusesALaterStartUntilItsOwnerLetsGo)
{
    std::optional<tamrivo::SingleInstance> running;
    running.emplace();
    ASSERT_TRUE(running->TryAcquire());
    const std::string folder = MeetingFolder(RuntimeFolder());
    EXPECT_TRUE(Exists(folder + "/tamrivo.lock") && Exists(folder + "/tamrivo.socket"));

    ::testing::internal::CaptureStderr();
    tamrivo::SingleInstance second;
    EXPECT_FALSE(second.TryAcquire()) << "a live copy of this user's did not refuse the start";
    EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire()) << "a refused start disturbed the running copy's lock";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a refused start must end silently";

    running.reset();  // as when the running copy ends
    EXPECT_FALSE(Exists(folder + "/tamrivo.lock") || Exists(folder + "/tamrivo.socket")) << "files left";
    EXPECT_EQ(Exists(folder), RuntimeFolder()) << "the folder made for want of a runtime folder was left, "
                                                  "or the runtime folder was removed";
    EXPECT_TRUE(tamrivo::SingleInstance().TryAcquire()) << "the lock outlived its owner";
}

// A refused start hands its request to the socket, where the running copy's event loop reads it.
TEST_P(OneCopy, ARefusedStartSendsItsRequestThroughTheSocket)
{
    const std::string folder = MeetingFolder(RuntimeFolder());
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    const int lock = ::open((folder + "/tamrivo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const tamrivo::UnixSocketAddress address = SocketIn(folder);
    ASSERT_EQ(::bind(listener, address.Get(), address.length), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    ::setenv("DESKTOP_STARTUP_ID", "launcher-7_TIME42", 1);
    EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire());
    ::unsetenv("DESKTOP_STARTUP_ID");
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    char said[64] = {};
    EXPECT_GT(::read(connection, said, sizeof said - 1), 0);
    EXPECT_STREQ(said, "tamrivo-activate\nx11 launcher-7_TIME42\n");
    for (int fd : {connection, listener, lock}) ::close(fd);
    std::filesystem::remove(folder + "/tamrivo.socket");
    std::filesystem::remove(folder + "/tamrivo.lock");
    if (!RuntimeFolder()) std::filesystem::remove(folder);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, OneCopy, ::testing::Bool(), WhichFolder);

// A lock held by someone who does not listen (a copy in its first moments, or a copy whose socket
// could not be made), or whose queue is full: the start waits a moment, then says why it ends.
struct Unanswered {
    const char* name;
    bool listening;
};

void PrintTo(const Unanswered& row, std::ostream* out) { *out << row.name; }

class UnansweredLock : public ::testing::TestWithParam<Unanswered> {};

TEST_P(UnansweredLock, RefusesTheStartWithOneLineWithinASecond)
{
    const std::string folder = MeetingFolder(true);
    const int lock = ::open((folder + "/tamrivo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const tamrivo::UnixSocketAddress address = SocketIn(folder);
    ASSERT_EQ(::bind(listener, address.Get(), address.length), 0);
    std::vector<int> waiting;
    if (GetParam().listening) {
        ASSERT_EQ(::listen(listener, 0), 0);
        for (int fd; (fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) >= 0 &&
                     ::connect(fd, address.Get(), address.length) == 0;) {
            waiting.push_back(fd);
        }
        ASSERT_EQ(errno, EAGAIN) << "the queue did not fill";
    }

    ::testing::internal::CaptureStderr();
    const bool acquired = tamrivo::SingleInstance().TryAcquire();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(acquired) << "a second copy ran beside one that holds the lock";
    EXPECT_TRUE(said.starts_with("tamrivo: the game already runs, but cannot be asked to come forward (") &&
                said.find('\n') == said.size() - 1)
        << said;
    for (int fd : waiting) ::close(fd);
    ::close(listener);
    ::close(lock);
    std::filesystem::remove(folder + "/tamrivo.socket");
    std::filesystem::remove(folder + "/tamrivo.lock");
}

const Unanswered UnansweredLocks[] = {{"NoOneListens", false}, {"AFullQueue", true}};

INSTANTIATE_TEST_SUITE_P(SingleInstance, UnansweredLock, ::testing::ValuesIn(UnansweredLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user, in a child process, tries every way into the running copy's folder.
TEST(SingleInstance, AnotherUserReachesNothingOfTheRunningCopy)
{
    NeedsRoot("to act as a second user");
    if (IsSkipped() || HasFatalFailure()) return;
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "in the runtime folder" : "without a runtime folder");
        std::optional<WithoutRuntimeFolder> noFolder;
        if (!runtimeFolder) noFolder.emplace();
        tamrivo::SingleInstance running;
        ASSERT_TRUE(running.TryAcquire());
        const std::string folder = MeetingFolder(runtimeFolder);
        const tamrivo::UnixSocketAddress address = SocketIn(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            // System calls only: the test program has threads. Each try must be refused.
            if (::setgid(AnotherUser) != 0 || ::setuid(AnotherUser) != 0) ::_exit(1);
            const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(connection, address.Get(), address.length) == 0 || errno != EACCES) ::_exit(2);
            if (::open((folder + "/tamrivo.lock").c_str(), O_RDONLY | O_CLOEXEC) >= 0 || errno != EACCES) ::_exit(3);
            if (::open((folder + "/forged").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0 || errno != EACCES) ::_exit(4);
            if (::unlink((folder + "/tamrivo.socket").c_str()) == 0 || errno != EACCES) ::_exit(5);
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got in, step " << WEXITSTATUS(status);
        EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire()) << "the running copy lost its lock";
    }
}

// Everyone may make names in the temporary folder. What another user put under the name of the
// folder made for want of a runtime folder is not used, and does not keep the player out.
struct Squat {
    const char* name;
    bool (*make)(const std::string& path);
};

void PrintTo(const Squat& row, std::ostream* out) { *out << row.name; }

bool AnotherUsersFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), AnotherUser, AnotherUser) == 0; }
bool AnotherUsersOpenFolder(const std::string& path) { return AnotherUsersFolder(path) && ::chmod(path.c_str(), 0777) == 0; }
bool ALinkToThePlayersFolder(const std::string& path)
{
    return ::symlink(Variable("XDG_RUNTIME_DIR").c_str(), path.c_str()) == 0 &&
           ::lchown(path.c_str(), AnotherUser, AnotherUser) == 0;
}
bool AFile(const std::string& path) { return ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) == 0; }

const Squat Squats[] = {
    {"AnotherUsersFolder", AnotherUsersFolder},
    {"AnotherUsersFolderOpenToAll", AnotherUsersOpenFolder},
    {"ALinkToAFolderOfThePlayers", ALinkToThePlayersFolder},
    {"AFile", AFile},
};

class TemporaryFolderSquat : public ::testing::TestWithParam<Squat> {};

TEST_P(TemporaryFolderSquat, IsNotUsedAndDoesNotKeepThePlayerOut)
{
    NeedsRoot("to make files of a second user");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string path = MeetingFolder(false);
    ASSERT_TRUE(GetParam().make(path));
    const WithoutRuntimeFolder noFolder;
    ::testing::internal::CaptureStderr();
    tamrivo::SingleInstance game;
    const bool acquired = game.TryAcquire();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(acquired) << "another user's file kept the player out";
    EXPECT_TRUE(said.starts_with("tamrivo: ") && said.ends_with("; the game starts without looking for a running copy\n") &&
                said.find('\n') == said.size() - 1)
        << said;
    EXPECT_FALSE(Exists(path + "/tamrivo.lock")) << "the squatter's file was used";
    std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, TemporaryFolderSquat, ::testing::ValuesIn(Squats),
                         [](const auto& info) { return std::string(info.param.name); });

// A runtime folder with no block or inode left: the running copy still answers a later start,
// which needs no room; a first start that finds no room for its lock starts all the same.
TEST(SingleInstance, AFullRuntimeFolder)
{
    NeedsRoot("to mount a file system");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string runtime = MadeFolder("tamrivo-full-XXXXXX");
    {
        const tamrivo::testing::FullableFolder full(runtime);
        ASSERT_TRUE(full.Mounted());
        const std::string given = Variable("XDG_RUNTIME_DIR");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        {
            tamrivo::SingleInstance running;
            ASSERT_TRUE(running.TryAcquire());
            ASSERT_TRUE(full.Fill());
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(tamrivo::SingleInstance().TryAcquire()) << "the full folder let a second copy in";
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        }
        ASSERT_TRUE(full.Fill());  // again, where the running copy's files were
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(tamrivo::SingleInstance().TryAcquire()) << "a full folder kept the player out";
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "tamrivo: no lock for the one running copy (No space left on device); the game starts without "
                  "looking for a running copy\n");
        ::setenv("XDG_RUNTIME_DIR", given.c_str(), 1);
    }
    std::filesystem::remove_all(runtime);
}

// With every descriptor taken, not even the folder can be opened: the check cannot be made.
TEST(SingleInstance, ACheckThatCannotBeMadeLetsTheGameStart)
{
    const int lowestFree = ::dup(STDIN_FILENO);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool acquired = tamrivo::SingleInstance().TryAcquire();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    const std::string said = ::testing::internal::GetCapturedStderr();

    if (probe >= 0) ::close(probe);
    ASSERT_LT(probe, 0) << "the descriptors were not used up";
    EXPECT_TRUE(acquired) << "a failed check refused the start";
    EXPECT_TRUE(said.ends_with("; the game starts without looking for a running copy\n")) << said;
}

}  // namespace
