// SPDX-License-Identifier: MIT
// The built game started as separate processes: one running copy per user, whatever the setting.
#include "tests/support/game_process.h"
#include "tests/single_instance/intruder.h"

#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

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
    noWindowSystem.Set("XDG_RUNTIME_DIR", session.RuntimeFolder());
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
    {"ALinkToTheRuntimeFolder",
     [](Session& s) {
         const QString link = s.HomeFolder() + "/runtime-link";
         EXPECT_TRUE(QFile::link(s.Value("XDG_RUNTIME_DIR"), link));
         s.Set("XDG_RUNTIME_DIR", link);
     }},
    {"AnotherTemporaryFolder", [](Session& s) { s.Set("TMPDIR", s.HomeFolder()); }},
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
        Session other;  // the same user's: the same runtime and temporary folders
        other.Set("XDG_RUNTIME_DIR", plain.RuntimeFolder());
        other.Set("TMPDIR", plain.Value("TMPDIR"));
        GetParam().apply(other);
        auto first = (otherSettingFirst ? other : plain).Start();
        ASSERT_TRUE(HoldsTheRuntimeLock(*first, plain.RuntimeFolder()));
        auto second = (otherSettingFirst ? plain : other).Start();
        ExpectRefusedSilently(*second);
        EXPECT_EQ(first->state(), QProcess::Running);
        Kill(*first);
    }
}

INSTANTIATE_TEST_SUITE_P(OneCopy, TwoStarts, ::testing::ValuesIn(Settings),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts without a usable runtime folder (ssh, sudo -u, cron) meet in a folder made for them in
// the temporary folder, whatever else they lack, and the last copy removes it.
const Setting NoRuntimeFolders[] = {
    {"NoRuntimeFolder", [](Session& s) { s.Unset("XDG_RUNTIME_DIR"); }},
    {"MissingRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/nonexistent/runtime"); }},
    {"ReadOnlyRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/proc"); }},
    {"RuntimeFolderOpenToAll", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/tmp"); }},
};

class WithoutRuntimeFolder : public ::testing::TestWithParam<Setting> {};

TEST_P(WithoutRuntimeFolder, TwoStartsAgreeWhateverEachLacks)
{
    for (const Setting& otherRow : NoRuntimeFolders) {
        SCOPED_TRACE(otherRow.name);
        Session session;
        GetParam().apply(session);
        auto game = session.Start();
        ASSERT_TRUE(HoldsTheMark(*game));
        otherRow.apply(session);
        ExpectRefusedSilently(*session.Start());
        EXPECT_EQ(game->state(), QProcess::Running);
        ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(game->processId(), true));
        game->terminate();
        ASSERT_TRUE(Ends(*game));
        EXPECT_EQ(session.FilesLeft(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(OneCopy, WithoutRuntimeFolder, ::testing::ValuesIn(NoRuntimeFolders),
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

// Something other than a plain file where the lock's or the socket's file goes, as only the
// player's own processes can put it there: it is removed, and the game starts, still only once.
struct OddFile {
    const char* name;
    std::function<bool(const QByteArray& path)> make;
};

void PrintTo(const OddFile& row, std::ostream* out) { *out << row.name; }

const OddFile OddFiles[] = {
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

class OddFileInRuntimeFolder : public ::testing::TestWithParam<OddFile> {};

TEST_P(OddFileInRuntimeFolder, IsReplacedAndTheGameStartsStillOnlyOnce)
{
    for (const char* name : {"tamrivo.lock", "tamrivo.socket"}) {
        SCOPED_TRACE(name);
        Session session;
        ASSERT_TRUE(GetParam().make(QFile::encodeName(session.RuntimeFolder() + "/" + name)));
        auto game = session.Start();
        ASSERT_TRUE(HoldsTheMark(*game)) << "the game did not start";
        EXPECT_TRUE(HoldsTheRuntimeLock(*game, session.RuntimeFolder()));
        auto second = session.Start();
        ExpectRefusedSilently(*second);
        EXPECT_EQ(game->state(), QProcess::Running);
        EXPECT_EQ(game->readAllStandardError().toStdString(), "");
        Kill(*game);
    }
}

INSTANTIATE_TEST_SUITE_P(OneCopy, OddFileInRuntimeFolder, ::testing::ValuesIn(OddFiles),
                         [](const auto& info) { return std::string(info.param.name); });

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

// While it runs, its lock and its socket lie in its folder; once it has ended, nothing.
TEST(OneCopy, TheGameKeepsNoFileInTheUsersFoldersOnceItEnds)
{
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "in the runtime folder" : "without a runtime folder");
        Session session;
        if (!runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
        auto game = session.Start();
        ASSERT_TRUE(HoldsTheMark(*game));
        // Once its event loop runs: before that, the toolkit's own runtime folder may stand in the
        // temporary folder for a moment, and a termination request ends the game at once.
        ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(game->processId(), true));
        const QString folder = tamrivo::testing::OneCopyFolder(game->processEnvironment());
        QStringList files = QString::fromStdString(session.FilesLeft()).split('\n', Qt::SkipEmptyParts);
        files.sort();
        QStringList expected = {folder + "/tamrivo.lock", folder + "/tamrivo.socket"};
        if (!runtimeFolder) expected.prepend(folder);
        EXPECT_EQ(files.join('\n').toStdString(), expected.join('\n').toStdString()) << "while it runs";
        game->terminate();  // SIGTERM closes the window as the close box does
        ASSERT_TRUE(Ends(*game));
        EXPECT_EQ(game->exitCode(), 0);
        EXPECT_EQ(session.FilesLeft(), "") << "after it ended";
    }
}

class EightCopies : public ::testing::TestWithParam<bool> {};

TEST_P(EightCopies, StartedTogetherExactlyOneRuns)
{
    constexpr int Copies = 8;
    Session session;
    if (!GetParam()) session.Unset("XDG_RUNTIME_DIR");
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
        EXPECT_EQ(session.FilesLeft(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(OneCopy, EightCopies, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "InTheRuntimeFolder" : "WithoutRuntimeFolder");
});

// Each user's copies meet in their own folder; the other user here is "nobody". A start of
// theirs given the player's runtime folder cannot use it, and uses a folder of its own.
TEST(OneCopy, AnotherUsersCopyAndThisUsersDoNotBlockEachOther)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to start a copy as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Session session;
    QTemporaryDir theirFolders("/tmp/tamrivo-nobody-XXXXXX");
    ASSERT_TRUE(theirFolders.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(theirFolders.path()).constData(), Nobody, Nobody), 0);
    for (const bool theirOwnRuntimeFolder : {true, false}) {
        SCOPED_TRACE(theirOwnRuntimeFolder ? "in their own runtime folder" : "given the player's runtime folder");
        Session theirs;
        theirs.Set("TMPDIR", theirFolders.path());
        theirs.Set("XDG_RUNTIME_DIR", theirOwnRuntimeFolder ? theirFolders.path() : session.RuntimeFolder());

        auto their = theirs.StartAs(Nobody);
        ASSERT_TRUE(HoldsTheMark(*their, 10000, Nobody)) << "another user's copy did not start";
        auto ours = session.Start();
        EXPECT_TRUE(HoldsTheMark(*ours)) << "another user's copy kept this user's out";
        auto theirSecond = theirs.StartAs(Nobody);
        ExpectRefusedSilently(*theirSecond);
        Kill(*their);

        auto theirsAgain = theirs.StartAs(Nobody);
        EXPECT_TRUE(HoldsTheMark(*theirsAgain, 10000, Nobody)) << "this user's copy kept another user's out";
        Kill(*theirsAgain);
        Kill(*ours);
    }
}

}  // namespace

namespace {

// Another user took the name that the player's copies once listened on, before the player's
// first start: listening, or with its queue full as well. Nothing of the game's is there now.
class AnotherUserTookTheName : public ::testing::TestWithParam<bool> {};

TEST_P(AnotherUserTookTheName, StillOnlyOneCopyOfThePlayersRuns)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Intruder squatter;
    ASSERT_TRUE(squatter.HoldTheName(Nobody, ::geteuid(), GetParam())) << "the squatter did not take the name";

    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "with a runtime folder" : "without a runtime folder");
        Session session;
        if (!runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
        auto first = session.Start();
        ASSERT_TRUE(HoldsTheMark(*first)) << "the player's game did not start";
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            auto later = session.Start();
            ExpectRefusedSilently(*later);
        }
        EXPECT_EQ(first->state(), QProcess::Running);
        Kill(*first);
    }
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
        EXPECT_TRUE(HoldsTheMark(*game)) << "the game did not start";
        EXPECT_EQ(game->state(), QProcess::Running);
        Kill(*game);
    }
}

// While the game runs, another user forges a line that gives the old name to a socket not of
// the player's, and floods that name and the game's socket, which it cannot reach.
TEST(OneCopy, AFloodWithForgedLinesLetsNoSecondCopyRun)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr unsigned long NoPlayersSocket = 1;
    Intruder forger;
    ASSERT_TRUE(forger.ForgeTableLines(Nobody, ::geteuid(), NoPlayersSocket)) << "no forged line came first";

    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "with a runtime folder" : "without a runtime folder");
        Session session;
        if (!runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
        auto game = session.Start();
        ASSERT_TRUE(HoldsTheMark(*game));
        const QString socket = tamrivo::testing::OneCopyFolder(game->processEnvironment()) + "/tamrivo.socket";
        Intruder flooders[4];
        for (Intruder& flooder : flooders) {
            bool reachedNone = false;
            ASSERT_TRUE(flooder.Flood(Nobody, {"@tamrivo-" + std::to_string(::geteuid()), socket.toStdString()}, 4096,
                                      &reachedNone))
                << "the flood did not start";
            EXPECT_TRUE(reachedNone) << "another user reached the game's socket";
        }
        for (int start = 0; start < 10; ++start) {
            auto copy = session.Start();
            ASSERT_TRUE(Ends(*copy, 3000)) << "start " << start << " during the flood ran a second copy";
            EXPECT_EQ(copy->exitCode(), 0);
        }
        EXPECT_EQ(game->state(), QProcess::Running);
        Kill(*game);
    }
}

}  // namespace
