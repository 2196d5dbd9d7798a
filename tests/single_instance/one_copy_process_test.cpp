// SPDX-License-Identifier: MIT
// The built game started as separate processes: one running copy per user, whatever the setting.
#include "tests/support/game_process.h"
#include "tests/single_instance/intruder.h"

#include <QElapsedTimer>
#include <QThread>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using tamrivo::testing::HoldsTheRuntimeLock;
using tamrivo::testing::Ends;
using tamrivo::testing::Intruder;
using tamrivo::testing::Nobody;
using tamrivo::testing::HoldsTheMark;
using tamrivo::testing::Kill;
using tamrivo::testing::Session;

// A refused copy ends on its own, with status 0 and without a word.
void ExpectRefusedSilently(QProcess& copy)
{
    ASSERT_TRUE(Ends(copy)) << "the second copy kept running";
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_EQ(copy.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(copy.readAllStandardError().toStdString(), "");
}

TEST(OneCopy, ASecondCopyEndsAtOnceSilentlyAndTheFirstRunsOn)
{
    Session session;
    auto first = session.Start();
    ASSERT_TRUE(HoldsTheMark(*first));

    auto second = session.Start();
    ExpectRefusedSilently(*second);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(HoldsTheMark(*first, 0)) << "the second copy took the first one's mark";
    Kill(*first);
}

// A refused copy never reaches the window system: here it has none to reach.
TEST(OneCopy, ASecondCopyIsRefusedBeforeItLooksForAWindowSystem)
{
    Session session;
    auto first = session.Start();
    ASSERT_TRUE(HoldsTheMark(*first));

    Session noWindowSystem;
    noWindowSystem.Unset("QT_QPA_PLATFORM");
    auto second = noWindowSystem.Start();
    ExpectRefusedSilently(*second);
    Kill(*first);
}

// What may differ between two starts of the same user: none of it may matter.
struct Setting {
    const char* name;
    std::function<void(Session&)> apply;
};

void PrintTo(const Setting& row, std::ostream* out) { *out << row.name; }

const Setting Settings[] = {
    {"NoRuntimeFolder", [](Session& s) { s.Unset("XDG_RUNTIME_DIR"); }},
    {"MissingRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/nonexistent/runtime"); }},
    {"ReadOnlyRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/proc"); }},
    {"NoHome", [](Session& s) { s.Unset("HOME"); }},
    {"AnotherWorkingFolder", [](Session& s) { s.SetWorkingFolder("/"); }},
    {"AnotherHostNameVariable", [](Session& s) { s.Set("HOSTNAME", "renamed-laptop"); }},
};

class TwoStarts : public ::testing::TestWithParam<Setting> {};

TEST_P(TwoStarts, AgreeWhicheverStartedInTheOtherSetting)
{
    for (const bool otherSettingFirst : {false, true}) {
        SCOPED_TRACE(otherSettingFirst ? "the first start in the other setting" : "the second start in the other setting");
        Session plain;
        Session other;
        GetParam().apply(other);
        auto first = (otherSettingFirst ? other : plain).Start();
        ASSERT_TRUE(HoldsTheMark(*first));
        auto second = (otherSettingFirst ? plain : other).Start();
        ExpectRefusedSilently(*second);
        EXPECT_EQ(first->state(), QProcess::Running);
        Kill(*first);
    }
}

INSTANTIATE_TEST_SUITE_P(OneCopy, TwoStarts, ::testing::ValuesIn(Settings),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that an older lock, a crash or anyone else left in the runtime folder.
struct LeftFile {
    const char* name;
    QByteArray content;
};

void PrintTo(const LeftFile& row, std::ostream* out) { *out << row.name; }

const LeftFile LeftFiles[] = {
    {"Empty", ""},
    {"Garbage", "\x7f\x01 not a lock\n"},
    {"ALiveProcessOfAnotherProgram", "1\ninit\nthis-host\n"},
    {"AnotherHostName", QByteArray::number(::getpid()) + "\ntamrivo\nold-host-name\n"},
};

class FileInRuntimeFolder : public ::testing::TestWithParam<LeftFile> {};

TEST_P(FileInRuntimeFolder, DoesNotKeepThePlayerOut)
{
    Session session;
    for (const char* name : {"tamrivo.lock", "Tamrivo.lock"}) {
        QFile file(session.RuntimeFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    auto game = session.Start();
    EXPECT_TRUE(HoldsTheMark(*game)) << "the game did not start";
    EXPECT_FALSE(Ends(*game, 500)) << "the game ended: exit code " << game->exitCode();
    Kill(*game);
}

INSTANTIATE_TEST_SUITE_P(OneCopy, FileInRuntimeFolder, ::testing::ValuesIn(LeftFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Something other than a plain file where the lock's file goes: the lock is then not used, the
// game starts all the same, and the socket alone refuses a second copy.
struct OddLockFile {
    const char* name;
    std::function<bool(const QByteArray& path)> make;
};

void PrintTo(const OddLockFile& row, std::ostream* out) { *out << row.name; }

const OddLockFile OddLockFiles[] = {
    {"AFolder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }},
    {"AFifo", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }},
    {"ALinkToAFile", [](const QByteArray& path) { return ::symlink("/etc/hostname", path.constData()) == 0; }},
    {"ALinkToNowhere", [](const QByteArray& path) { return ::symlink("/nonexistent/lock", path.constData()) == 0; }},
    {"ASocketNoOneListensOn", [](const QByteArray& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
     }},
};

class LockFileInRuntimeFolder : public ::testing::TestWithParam<OddLockFile> {};

TEST_P(LockFileInRuntimeFolder, OfAnotherKindLetsTheGameStartAndStillOnlyOnce)
{
    Session session;
    ASSERT_TRUE(GetParam().make(QFile::encodeName(session.RuntimeFolder() + "/tamrivo.lock")));
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheMark(*game)) << "the game did not start";
    auto second = session.Start();
    ExpectRefusedSilently(*second);
    EXPECT_EQ(game->state(), QProcess::Running);
    Kill(*game);
}

INSTANTIATE_TEST_SUITE_P(OneCopy, LockFileInRuntimeFolder, ::testing::ValuesIn(OddLockFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A game that was killed can leave requests to come forward, and pieces of them, in its
// runtime folder; the next game clears them.
TEST(OneCopy, RequestsLeftForAnEndedGameAreCleared)
{
    Session session;
    for (const char* name : {"tamrivo.request-0123456789abcdef", ".tamrivo.request-fedcba9876543210"}) {
        QFile file(session.RuntimeFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("tamrivo-activate\n");
    }
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheRuntimeLock(*game, session.RuntimeFolder()));
    EXPECT_EQ(session.FilesLeft(), (session.RuntimeFolder() + "/tamrivo.lock\n").toStdString());
    Kill(*game);
}

TEST(OneCopy, ACopyKilledOutrightDoesNotLockThePlayerOut)
{
    Session session;
    auto killed = session.Start();
    ASSERT_TRUE(HoldsTheMark(*killed));
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(Ends(*killed));

    auto next = session.Start();
    EXPECT_TRUE(HoldsTheMark(*next)) << "the next start did not take over";
    EXPECT_FALSE(Ends(*next, 500)) << "the next start ended: exit code " << next->exitCode();
    Kill(*next);
}

// True once the game's event loop runs: the game has taken a request left in its runtime folder,
// which it does only once its window is there, and then waits in the loop's poll().
bool TheLoopRuns(const QProcess& game, const QString& runtimeFolder)
{
    QFile request(runtimeFolder + "/tamrivo.request-test");
    if (!request.open(QIODevice::WriteOnly) || request.write("not a request") < 0) return false;
    request.close();
    QFile wchan(QString("/proc/%1/wchan").arg(game.processId()));
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (!request.exists() && wchan.open(QIODevice::ReadOnly)) {
            const bool polling = wchan.readAll().contains("poll");
            wchan.close();
            if (polling) return true;
        }
        if (timer.elapsed() >= 10000) return false;
        QThread::msleep(10);
    }
}

// While it runs, its lock lies in its runtime folder.
TEST(OneCopy, TheGameKeepsNoFileInTheUsersFoldersOnceItEnds)
{
    Session session;
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheMark(*game));
    QStringList files = QString::fromStdString(session.FilesLeft()).split('\n', Qt::SkipEmptyParts);
    files.sort();
    EXPECT_EQ(files, QStringList({session.RuntimeFolder() + "/tamrivo.lock"})) << "while it runs";
    ASSERT_TRUE(TheLoopRuns(*game, session.RuntimeFolder()));  // before that, a termination request ends it at once
    game->terminate();  // SIGTERM closes the window as the close box does
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(session.FilesLeft(), "") << "after it ended";
}

TEST(OneCopy, OfEightCopiesStartedTogetherExactlyOneRuns)
{
    constexpr int Copies = 8;
    Session session;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        tamrivo::testing::Gate gate;
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < Copies; ++i) copies.push_back(session.StartBehind(gate));
        ASSERT_TRUE(gate.WaitForArrivals(Copies)) << "not every copy reached the gate";
        gate.Open();

        // The refused copies end by themselves within moments; the one left must hold the mark.
        QElapsedTimer timer;
        timer.start();
        std::vector<QProcess*> running;
        do {
            running.clear();
            for (auto& copy : copies) {
                if (!Ends(*copy, 5)) running.push_back(copy.get());
            }
        } while (running.size() > 1 && timer.elapsed() < 5000);
        ASSERT_EQ(running.size(), 1u) << "exactly one copy must keep running";
        QProcess* survivor = running.front();
        EXPECT_TRUE(HoldsTheMark(*survivor));
        EXPECT_FALSE(Ends(*survivor, 200));
        for (auto& copy : copies) {
            if (copy.get() != survivor) {
                EXPECT_EQ(copy->exitCode(), 0);
            }
        }
        survivor->terminate();
        ASSERT_TRUE(Ends(*survivor));
        EXPECT_EQ(survivor->exitCode(), 0);
    }
}

// Each user's copies have their own name; the other user here is "nobody".
TEST(OneCopy, AnotherUsersCopyAndThisUsersDoNotBlockEachOther)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to start a copy as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Session session;

    auto theirs = session.StartAs(Nobody);
    ASSERT_TRUE(HoldsTheMark(*theirs, 10000, Nobody)) << "another user's copy did not start";
    auto ours = session.Start();
    EXPECT_TRUE(HoldsTheMark(*ours)) << "another user's copy kept this user's out";
    Kill(*theirs);

    auto theirsAgain = session.StartAs(Nobody);
    EXPECT_TRUE(HoldsTheMark(*theirsAgain, 10000, Nobody)) << "this user's copy kept another user's out";
    Kill(*theirsAgain);
    Kill(*ours);
}

}  // namespace

namespace {

// Another user took the player's name before the player's first start: listening, or with
// its queue full as well.
class AnotherUserTookTheName : public ::testing::TestWithParam<bool> {};

TEST_P(AnotherUserTookTheName, StillOnlyOneCopyOfThePlayersRuns)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Intruder squatter;
    ASSERT_TRUE(squatter.HoldTheName(Nobody, ::geteuid(), GetParam())) << "the squatter did not take the name";

    Session session;
    auto first = session.Start();
    ASSERT_FALSE(Ends(*first, 1000)) << "the player's game did not start";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto later = session.Start();
        ExpectRefusedSilently(*later);
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    Kill(*first);
}

INSTANTIATE_TEST_SUITE_P(OneCopy, AnotherUserTookTheName, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "QueueFull" : "Listening"); });

// A socket of the player's that listens, as the player's session bus or sound server does.
class PlayersOwnListener {
public:
    PlayersOwnListener()
    {
        const sockaddr_un autobind{AF_UNIX, {}};  // a name the kernel picks
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&autobind), sizeof(sa_family_t)) == 0 &&
                     ::listen(fd_, 8) == 0;
    }
    ~PlayersOwnListener() { ::close(fd_); }
    PlayersOwnListener(const PlayersOwnListener&) = delete;
    PlayersOwnListener& operator=(const PlayersOwnListener&) = delete;

    bool Listening() const { return listening_; }
    unsigned long Inode() const { return tamrivo::testing::SocketInode(fd_); }

private:
    int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool listening_ = false;
};

// Another user holds the player's name with a full queue and forges a line of the kernel's
// socket table that gives the name to a socket of the player's.
TEST(OneCopy, LinesForgedByAnotherUserDoNotKeepThePlayerOut)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    const PlayersOwnListener players;
    ASSERT_TRUE(players.Listening());
    Intruder squatter, forger;
    ASSERT_TRUE(squatter.HoldTheName(Nobody, ::geteuid(), true)) << "the squatter did not take the name";
    ASSERT_TRUE(forger.ForgeTableLines(Nobody, ::geteuid(), players.Inode())) << "no forged line came first";

    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "with a runtime folder" : "without a runtime folder");
        Session session;
        if (!runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
        auto game = session.Start();
        if (runtimeFolder) {
            EXPECT_TRUE(HoldsTheRuntimeLock(*game, session.RuntimeFolder()));
        }
        EXPECT_FALSE(Ends(*game, 1000)) << "the game did not start: exit code " << game->exitCode();
        Kill(*game);
    }
}

// While the game runs, another user forges a line that gives the game's name to a socket not
// of the player's, and floods the name so that later starts find its queue full.
TEST(OneCopy, AFloodWithForgedLinesLetsNoSecondCopyRun)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Session session;
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheMark(*game));
    constexpr unsigned long NoPlayersSocket = 1;
    Intruder forger;
    ASSERT_TRUE(forger.ForgeTableLines(Nobody, ::geteuid(), NoPlayersSocket)) << "no forged line came first";
    Intruder flooders[4];
    for (Intruder& flooder : flooders) {
        ASSERT_TRUE(flooder.Flood(Nobody, {"@tamrivo-" + std::to_string(::geteuid())})) << "the flood did not start";
    }

    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "later starts with the runtime folder" : "later starts without a runtime folder");
        if (!runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
        for (int start = 0; start < 10; ++start) {
            auto copy = session.Start();
            ASSERT_TRUE(Ends(*copy, 3000)) << "start " << start << " during the flood ran a second copy";
            EXPECT_EQ(copy->exitCode(), 0);
        }
    }
    EXPECT_EQ(game->state(), QProcess::Running);
    Kill(*game);
}

}  // namespace
