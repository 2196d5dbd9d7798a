// SPDX-License-Identifier: MIT
// A later start brings the running game to the front, under a real window manager, and nothing
// else that knocks at the game's door moves it or lets a second copy run.
#include "tests/support/game_process.h"
#include "single_instance/activation_request.h"
#include "tests/single_instance/full_folder.h"
#include "tests/single_instance/intruder.h"
#include "tests/support/x_desktop.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <QDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tamrivo::testing::Desktop;
using tamrivo::testing::Ends;
using tamrivo::testing::HoldsTheMark;
using tamrivo::testing::Intruder;
using tamrivo::testing::Kill;
using tamrivo::testing::Nobody;
using tamrivo::testing::Session;

constexpr int MostMsForARefusedStart = 500;  // "well under a second", on a busy machine too
constexpr int MostMsToComeForward = 1000;

// The user who plays: the test's own, also in a child that acts as another user.
const uid_t Player = ::geteuid();

// A refused start ends on its own, quickly, with status 0 and without a word.
void ExpectRefusedQuicklyAndSilently(QProcess& copy)
{
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Ends(copy, 5000)) << "the later start kept running";
    EXPECT_LT(timer.elapsed(), MostMsForARefusedStart) << "the later start took " << timer.elapsed() << " ms to end";
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_EQ(copy.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(copy.readAllStandardError().toStdString(), "");
}

// A forked child that acts as another user, ended (if it has not ended) when the test is done.
struct ChildProcess {
    explicit ChildProcess(pid_t forked) : pid(forked) {}
    ~ChildProcess() { End(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void End() const
    {
        if (pid <= 0 || ended) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ended = true;
    }

    const pid_t pid;
    mutable bool ended = false;
};

// The game on a private X server with openbox, shown and active.
class OnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        tamrivo::testing::NeedOrSkip(Desktop::Available(), "Xvfb, openbox, xdotool, xwininfo and ImageMagick's import");
        if (IsSkipped() || HasFatalFailure()) return;
        desktop_.emplace();
        ASSERT_TRUE(desktop_->Started()) << "Xvfb or openbox did not start";
        session.Set("DISPLAY", desktop_->Display());
        session.Set("QT_QPA_PLATFORM", "xcb");
        BeforeTheGameStarts();
        if (IsSkipped() || HasFatalFailure()) return;
        game_ = session.Start();
        const std::vector<xcb_window_t> windows = Desk().WindowsOf(game_->processId());
        ASSERT_EQ(windows.size(), 1u) << "the game showed no window, or more than one; it "
                                      << (game_->state() == QProcess::Running ? "runs" : "ended")
                                      << game_->readAllStandardError().toStdString() << " waiting in "
                                      << Proc("wchan") << "; " << Proc("syscall") << "\n" << Proc("stack");
        window_ = windows.front();
        ASSERT_TRUE(Desk().Within(5000, [&] { return Desk().ActiveWindow() == window_; })) << "the game came up inactive";
    }

    void TearDown() override
    {
        if (game_) {
            ::kill(static_cast<pid_t>(game_->processId()), SIGCONT);
            Kill(*game_);
        }
    }

    std::string Proc(const char* file)
    {
        QFile f(QString("/proc/%1/%2").arg(game_->processId()).arg(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("?");
    }

    // What a test changes of the session, or puts in its folders, before the game starts.
    virtual void BeforeTheGameStarts() {}

    Desktop& Desk() { return *desktop_; }
    // Where the game's lock and socket lie.
    QString Folder() const { return tamrivo::testing::OneCopyFolder(game_->processEnvironment()); }
    // The game's processor time so far, in milliseconds.
    long CpuMs() const
    {
        QFile stat(QString("/proc/%1/stat").arg(game_->processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return (fields.value(11).toLong() + fields.value(12).toLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
    }
    QProcess& Game() { return *game_; }
    pid_t GamePid() const { return static_cast<pid_t>(game_->processId()); }
    xcb_window_t Window() const { return window_; }

    // Minimised, inactive, and staying so. Asked again if need be: a game that was frozen and
    // thawed can lose the first request in the window manager's catching up with it, and a
    // game that had many later starts may still be answering the last of them.
    void MinimiseTheGame()
    {
        const auto minimised = [&] { return Desk().IsMinimised(window_) && Desk().ActiveWindow() != window_; };
        bool stays = false;
        for (int attempt = 0; attempt < 10 && !stays; ++attempt) {
            Desk().Minimise(window_);
            stays = Desk().Within(1000, minimised) && !Desk().Within(300, [&] { return !minimised(); });
        }
        ASSERT_TRUE(stays) << "the game did not minimise, or did not stay minimised";
    }

    // Shown, not minimised and active within a second.
    bool CameForward()
    {
        return Desk().Within(MostMsToComeForward, [&] {
            return Desk().IsViewable(window_) && !Desk().IsMinimised(window_) && Desk().ActiveWindow() == window_;
        });
    }

    // The window's picture, once two in a row agree (a window is mapped before it is painted).
    QImage SettledPicture()
    {
        QImage last;
        for (int attempt = 0; attempt < 50; ++attempt) {
            QImage next = QImage::fromData(Desk().Picture(window_), "PNG");
            if (!next.isNull() && next == last) return next;
            last = std::move(next);
            ::usleep(100 * 1000);
        }
        return QImage();
    }

    // A later start that the player makes, refused at once; then the game must come forward.
    void StartAgainAndExpectItForward(const Session& from)
    {
        auto later = from.Start();
        ExpectRefusedQuicklyAndSilently(*later);
        EXPECT_TRUE(CameForward()) << "a later start did not bring the game forward";
    }

    Session session;

private:
    std::optional<Desktop> desktop_;
    std::unique_ptr<QProcess> game_;
    xcb_window_t window_ = 0;
};

// How the player lost sight of the game, and what the launcher handed the later start.
struct LaterStart {
    const char* name;
    bool minimised;  // else covered by another program's window with the focus
    std::function<std::string(uint32_t serverTime)> startupId;  // empty: none given
    bool idPassedOn;
};

void PrintTo(const LaterStart& row, std::ostream* out) { *out << row.name; }

std::string NoId(uint32_t) { return {}; }
std::string IdWithTime(uint32_t now) { return "launcher/tamrivo/7-1-testhost_TIME" + std::to_string(now); }
std::string IdWithoutTime(uint32_t) { return "launcher-without-time-42"; }
std::string UnsafeId(uint32_t now) { return "launcher \"x\"\x1b[2J_TIME" + std::to_string(now); }

const LaterStart LaterStarts[] = {
    {"MinimisedWithoutLauncherId", true, NoId, false},
    {"MinimisedWithStartupId", true, IdWithTime, true},
    {"CoveredWithoutLauncherId", false, NoId, false},
    {"CoveredWithStartupId", false, IdWithTime, true},
    {"CoveredWithStartupIdWithoutTime", false, IdWithoutTime, true},
    {"MinimisedWithUnsafeStartupId", true, UnsafeId, false},
};

class ASecondStart : public OnDesktop, public ::testing::WithParamInterface<LaterStart> {};

TEST_P(ASecondStart, BringsTheGameForwardAsItWas)
{
    const LaterStart& row = GetParam();
    const QImage before = SettledPicture();
    ASSERT_FALSE(before.isNull()) << "no settled picture of the window";
    if (row.minimised) {
        MinimiseTheGame();
    } else {
        const xcb_window_t other = Desk().OpenOtherWindow();
        ASSERT_TRUE(Desk().Within(5000, [&] { return Desk().ActiveWindow() == other; })) << "the other window has no focus";
    }
    if (HasFatalFailure()) return;

    const std::string id = row.startupId(Desk().ServerTime());
    if (!id.empty()) session.Set("DESKTOP_STARTUP_ID", QString::fromStdString(id));
    StartAgainAndExpectItForward(session);

    // The window may come forward before the id reaches it and the root window: some waiting.
    std::vector<std::string> removals;
    const auto passedOn = [&] {
        removals.clear();
        for (const std::string& message : Desk().StartupMessages()) {
            if (message.starts_with("remove:")) removals.push_back(message);
        }
        return Desk().StartupIdOf(Window()) == id && removals == std::vector<std::string>{"remove: ID=" + id};
    };
    if (row.idPassedOn) {
        EXPECT_TRUE(Desk().Within(2000, passedOn)) << "the id is not on the window (" << Desk().StartupIdOf(Window())
                                                   << "), or the launcher's start-up feedback did not end for it";
    } else {
        // The game answers a request in one go, so by the time its window is active anything it
        // sent with the answer has reached the server, and StartupMessages asks the server last.
        EXPECT_EQ(Desk().StartupIdOf(Window()), "");
        EXPECT_FALSE(passedOn()) << "the id was passed on";
        EXPECT_EQ(removals, std::vector<std::string>{}) << "start-up feedback ended for an id not passed on";
    }
    EXPECT_TRUE(Desk().Within(2000, [&] { return SettledPicture() == before; })) << "the window does not look as it did";
    EXPECT_TRUE(HoldsTheMark(Game(), 0));
}

INSTANTIATE_TEST_SUITE_P(BringForward, ASecondStart, ::testing::ValuesIn(LaterStarts),
                         [](const auto& info) { return std::string(info.param.name); });

using BringForward = OnDesktop;

TEST_F(BringForward, AFrozenGameNeitherHoldsUpALaterStartNorLetsItThrough)
{
    MinimiseTheGame();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(GamePid(), SIGSTOP), 0);
    auto later = session.Start();
    ExpectRefusedQuicklyAndSilently(*later);
    EXPECT_TRUE(HoldsTheMark(Game(), 0));
    EXPECT_TRUE(Desk().IsMinimised(Window()));

    // The request waited for the game; once it runs again it answers.
    ASSERT_EQ(::kill(GamePid(), SIGCONT), 0);
    EXPECT_TRUE(CameForward()) << "the start made while the game was frozen was not answered";
}

// A descriptor kept for each start would use up what the game may open: with few to spare,
// a few hundred starts then leave the game unable to take the next one.
TEST_F(BringForward, AfterHundredsOfRefusedStartsTheGameStillAnswers)
{
    constexpr int Starts = 400;
    constexpr int AtATime = 8;
    constexpr rlim_t Spare = 64;
    const auto open = static_cast<rlim_t>(QDir(QString("/proc/%1/fd").arg(GamePid())).count());
    rlimit limit{};
    ASSERT_EQ(::prlimit(GamePid(), RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = open + Spare;
    ASSERT_EQ(::prlimit(GamePid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    for (int started = 0; started < Starts; started += AtATime) {
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < AtATime; ++i) copies.push_back(session.Start());
        for (auto& copy : copies) {
            ASSERT_TRUE(Ends(*copy)) << "start " << started << " ran a second copy";
            ASSERT_EQ(copy->exitCode(), 0);
        }
    }
    EXPECT_TRUE(HoldsTheMark(Game(), 0));
    MinimiseTheGame();
    if (HasFatalFailure()) return;
    StartAgainAndExpectItForward(session);
}


// Someone of this user's, or another, who knocks on the game's door without a request of
// this user's: sends `bytes`, keeps sending while `endless`, and closes, or holds the connection
// open until the test ends when `heldOpen`.
struct Knock {
    const char* name;
    bool anotherUser;
    std::string bytes;
    bool endless;
    bool heldOpen;
};

void PrintTo(const Knock& row, std::ostream* out) { *out << row.name; }

const Knock Knocks[] = {
    {"AnotherUsersWholeRequest", true, tamrivo::Encode({}), false, false},
    {"AnotherUsersRequestHeldOpen", true, tamrivo::Encode({}), false, true},
    {"Garbage", false, "\x7f\x01GET / HTTP/1.0\r\n\r\n\xff", false, false},
    {"ARequestWithGarbageAfterIt", false, tamrivo::Encode({}) + "x11 \n", false, false},
    {"TooLongARequest", false, tamrivo::Encode({}) + std::string(2 * tamrivo::MaxActivationRequestLength, 'x'), false, false},
    {"SilentAndHeldOpen", false, "", false, true},
    {"AnEndlessStream", false, std::string(4096, 'x'), true, true},
};

// System calls only, so that it may run in a child forked from the threaded test program. The
// connection's errno if it could not be made, else 0.
int KnockOnTheDoor(const Knock& row, const std::string& socket, const std::atomic<bool>& stop)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(connection);
        return error;
    }
    do {
        if (::send(connection, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL) < 0) break;
    } while (row.endless && !stop);
    while (row.heldOpen && !stop) ::usleep(10 * 1000);
    ::close(connection);
    return 0;
}

class AKnock : public OnDesktop, public ::testing::WithParamInterface<Knock> {};

TEST_P(AKnock, IsIgnoredAndTheGameKeepsAnswering)
{
    const Knock& row = GetParam();
    if (row.anotherUser) tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to connect as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    MinimiseTheGame();
    if (HasFatalFailure()) return;

    std::atomic<bool> stop = false;
    std::thread knocker;
    const std::string socket = (Folder() + "/tamrivo.socket").toStdString();
    const ChildProcess child(row.anotherUser ? ::fork() : 0);
    if (row.anotherUser) {
        if (child.pid == 0) {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(1);
            ::_exit(KnockOnTheDoor(row, socket, stop) == EACCES ? 0 : 2);
        }
        ASSERT_GT(child.pid, 0);
        // Another user cannot even enter the folder where the socket lies.
        int status = -1;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        child.ended = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user reached the game's socket";
    } else {
        knocker = std::thread([&row, &socket, &stop] { KnockOnTheDoor(row, socket, stop); });
    }

    EXPECT_FALSE(Desk().Within(500, [&] { return !Desk().IsMinimised(Window()); })) << "the knock moved the game";
    // While the knock goes on, real later starts are answered at once.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        StartAgainAndExpectItForward(session);
        MinimiseTheGame();
        if (HasFatalFailure()) return;
    }
    stop = true;
    if (knocker.joinable()) knocker.join();
    EXPECT_EQ(Game().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(BringForward, AKnock, ::testing::ValuesIn(Knocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user floods the game's socket with connections, as fast as one process can, closing
// each at once or holding thousands open; the game may be frozen by its player meanwhile. Not
// one of them is made: the socket lies in a folder that no other user may enter.
struct Flood {
    const char* name;
    bool heldOpen;
    bool gameFrozen;
};

void PrintTo(const Flood& row, std::ostream* out) { *out << row.name; }

const Flood Floods[] = {
    {"ClosedAtOnce", false, false},
    {"HeldOpen", true, false},
    {"ClosedAtOnceOnAFrozenGame", false, true},
    {"HeldOpenOnAFrozenGame", true, true},
};

constexpr int MostHeldOpen = 6000;  // more than the longest listen queue, 4096

// Floods until killed; writes '!' to `ready` once 4096 tries were made and none was let in,
// '+' if any was. System calls only (a forked child).
[[noreturn]] void FloodTheSocket(const Flood& row, const std::string& socket, int ready)
{
    static int held[MostHeldOpen];
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    int count = 0;
    bool reached = false;
    for (long attempts = 1;; ++attempts) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const bool made = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        reached = reached || made;
        if (!made || !row.heldOpen) {
            ::close(fd);
        } else {
            if (count == MostHeldOpen) {
                ::close(held[0]);
                ::memmove(held, held + 1, sizeof held - sizeof held[0]);
                --count;
            }
            held[count++] = fd;
        }
        if (attempts == 4096 && ::write(ready, reached ? "+" : "!", 1) != 1) ::_exit(3);
    }
}

class AFlood : public OnDesktop, public ::testing::WithParamInterface<Flood> {};

TEST_P(AFlood, OfAnotherUsersConnectionsNeverLetsASecondCopyRun)
{
    const Flood& row = GetParam();
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to connect as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    if (row.gameFrozen) {
        ASSERT_EQ(::kill(GamePid(), SIGSTOP), 0);
    }

    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const std::string socket = (Folder() + "/tamrivo.socket").toStdString();
    const ChildProcess flooder(::fork());
    if (flooder.pid == 0) {
        const rlimit enough{MostHeldOpen + 64, MostHeldOpen + 64};
        if (::setrlimit(RLIMIT_NOFILE, &enough) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(1);
        FloodTheSocket(row, socket, ready[1]);
    }
    ASSERT_GT(flooder.pid, 0);
    ::close(ready[1]);
    char byte = 0;
    const bool flooding = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ASSERT_TRUE(flooding) << "the flood did not get going";
    EXPECT_EQ(byte, '!') << "another user's connection was let in";

    for (int start = 0; start < 20; ++start) {
        auto later = session.Start();
        ASSERT_TRUE(Ends(*later, 3000)) << "start " << start << " during the flood ran a second copy";
        EXPECT_EQ(later->exitCode(), 0);
    }
    flooder.End();

    // After the flood the game plays on, and answers; first the starts made during the flood
    // that found room in the queue, if any.
    if (row.gameFrozen) {
        ASSERT_EQ(::kill(GamePid(), SIGCONT), 0);
    }
    MinimiseTheGame();
    if (HasFatalFailure()) return;
    StartAgainAndExpectItForward(session);
    EXPECT_EQ(Game().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(BringForward, AFlood, ::testing::ValuesIn(Floods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Four processes connect and close as fast as they can on the game's socket, as another user
// (who cannot reach it) or as the player's own. Meanwhile the player starts the game again,
// with the game and its later starts in the runtime folder, or both without one.
struct ConnectionFlood {
    const char* name;
    bool anotherUser;
    bool runtimeFolder;
};

void PrintTo(const ConnectionFlood& row, std::ostream* out) { *out << row.name; }

const ConnectionFlood ConnectionFloods[] = {
    {"OfAnotherUser", true, true},
    {"OfAnotherUserWithoutRuntimeFolder", true, false},
    {"OfThisUser", false, true},
    {"OfThisUserWithoutRuntimeFolder", false, false},
};

// Every file and folder the game keeps while it runs: its lock and its socket, and the folder
// made for them where there is no runtime folder.
std::string FilesOfARunningGame(const QString& folder, bool madeFolder)
{
    return ((madeFolder ? folder + "\n" : QString()) + folder + "/tamrivo.lock\n" + folder + "/tamrivo.socket\n").toStdString();
}

std::string SortedLines(const std::string& text)
{
    QStringList lines = QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return (lines.join('\n') + (lines.isEmpty() ? "" : "\n")).toStdString();
}

class AConnectionFlood : public OnDesktop, public ::testing::WithParamInterface<ConnectionFlood> {
protected:
    void BeforeTheGameStarts() override
    {
        if (!GetParam().runtimeFolder) session.Unset("XDG_RUNTIME_DIR");
    }
};

TEST_P(AConnectionFlood, LosesNoLaterStart)
{
    const ConnectionFlood& row = GetParam();
    if (row.anotherUser) tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to connect as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    Intruder flooders[4];
    for (Intruder& flooder : flooders) {
        bool reachedNone = false;
        ASSERT_TRUE(flooder.Flood(row.anotherUser ? Nobody : Player, {(Folder() + "/tamrivo.socket").toStdString()}, 4096,
                                  &reachedNone))
            << "the flood did not get going";
        EXPECT_EQ(reachedNone, row.anotherUser) << "another user reached the socket, or the player's own processes did not";
    }

    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        MinimiseTheGame();
        if (HasFatalFailure()) return;
        StartAgainAndExpectItForward(session);
        EXPECT_EQ(SortedLines(session.FilesLeft()), FilesOfARunningGame(Folder(), !row.runtimeFolder));
    }
    EXPECT_EQ(Game().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(BringForward, AConnectionFlood, ::testing::ValuesIn(ConnectionFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user's flood, which reaches nothing, costs the game no processor time.
TEST_F(BringForward, AnotherUsersFloodCostsTheGameNothing)
{
    tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to connect as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(GamePid(), true)) << "the game did not settle in its event loop";
    const long before = CpuMs();
    QElapsedTimer flood;
    flood.start();
    Intruder flooders[4];
    for (Intruder& flooder : flooders) {
        bool reachedNone = false;
        ASSERT_TRUE(flooder.Flood(Nobody, {(Folder() + "/tamrivo.socket").toStdString()}, 100000, &reachedNone))
            << "the flood did not get going";
        EXPECT_TRUE(reachedNone) << "another user reached the socket";
    }
    const long spent = CpuMs() - before;
    // One clock tick of the kernel's accounting (10 ms) may fall to the game for anything.
    EXPECT_LE(spent, 20) << "the game spent " << spent << " ms of processor time in " << flood.elapsed() << " ms of flood";
    MinimiseTheGame();
    if (HasFatalFailure()) return;
    StartAgainAndExpectItForward(session);
}

// Twenty raises in a row, then eight starts at once, all answered and nothing left over, with
// the game and its later starts in the runtime folder, or both without one.
class ManyLaterStarts : public OnDesktop, public ::testing::WithParamInterface<bool> {
protected:
    void BeforeTheGameStarts() override
    {
        if (!GetParam()) session.Unset("XDG_RUNTIME_DIR");
    }
};

TEST_P(ManyLaterStarts, RaiseTheGameEveryTime)
{
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE(start);
        MinimiseTheGame();
        if (HasFatalFailure()) return;
        StartAgainAndExpectItForward(session);
        if (HasFailure()) return;
    }
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(session.Start());
    for (auto& copy : copies) {
        ASSERT_TRUE(Ends(*copy)) << "a start ran a second copy";
        EXPECT_EQ(copy->exitCode(), 0);
        EXPECT_EQ(copy->readAllStandardError().toStdString(), "");
    }
    EXPECT_EQ(SortedLines(session.FilesLeft()), FilesOfARunningGame(Folder(), !GetParam()));
    MinimiseTheGame();
    if (HasFatalFailure()) return;
    StartAgainAndExpectItForward(session);
}

INSTANTIATE_TEST_SUITE_P(BringForward, ManyLaterStarts, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "InTheRuntimeFolder" : "WithoutRuntimeFolder");
});

// A runtime folder with no block or inode left (a tmpfs of a few per cent of the memory, filled
// by anything): a later start needs no room to ask the game forward.
class FullRuntimeFolder : public OnDesktop {
protected:
    void BeforeTheGameStarts() override
    {
        tamrivo::testing::NeedOrSkip(::geteuid() == 0, "root, to mount a file system");
        if (IsSkipped() || HasFatalFailure()) return;
        full_.emplace(session.RuntimeFolder().toStdString());
        ASSERT_TRUE(full_->Mounted()) << "no file system could be mounted on the runtime folder";
    }

    std::optional<tamrivo::testing::FullableFolder> full_;
};

TEST_F(FullRuntimeFolder, StillLetsALaterStartRaiseTheGame)
{
    ASSERT_TRUE(full_->Fill());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        MinimiseTheGame();
        if (HasFatalFailure()) return;
        StartAgainAndExpectItForward(session);
    }
}

// Things in the runtime folder under names like the game's that are not its own: the request
// files of an older version, and links, folders and FIFOs of those names. The game does not look
// at them, so they cost it nothing; it leaves them as they are, and leaves nothing of its own.
class OddFilesInRuntimeFolder : public OnDesktop {
protected:
    void BeforeTheGameStarts() override
    {
        const std::string folder = QFile::encodeName(session.RuntimeFolder()).toStdString();
        ASSERT_EQ(::symlink("/etc/hostname", (folder + "/tamrivo.request-link").c_str()), 0);
        ASSERT_EQ(::mkdir((folder + "/tamrivo.request-folder").c_str(), 0700), 0);
        ASSERT_EQ(::mkfifo((folder + "/tamrivo.request-fifo").c_str(), 0600), 0);
        QFile request(session.RuntimeFolder() + "/tamrivo.request-0123456789abcdef");
        ASSERT_TRUE(request.open(QIODevice::WriteOnly) && request.write("tamrivo-activate\n") > 0);
        QFile piece(session.RuntimeFolder() + "/.tamrivo.request-fedcba9876543210");
        ASSERT_TRUE(piece.open(QIODevice::WriteOnly) && piece.write("garbage") > 0);
        placed_ = SortedLines(session.FilesLeft());
    }

    std::string placed_;
};

TEST_F(OddFilesInRuntimeFolder, NeitherSlowTheGameNorAreLeftBehind)
{
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        MinimiseTheGame();
        if (HasFatalFailure()) return;
        StartAgainAndExpectItForward(session);
    }
    // Between events the game waits in its loop's poll, using no processor time.
    EXPECT_TRUE(tamrivo::testing::WaitsInOneCall(GamePid(), true)) << "the game does not settle while idle";
    EXPECT_EQ(SortedLines(session.FilesLeft()),
              SortedLines(placed_ + FilesOfARunningGame(session.RuntimeFolder(), false)));
    Game().terminate();
    ASSERT_TRUE(Ends(Game()));
    EXPECT_EQ(Game().exitCode(), 0);
    EXPECT_EQ(SortedLines(session.FilesLeft()), placed_) << "the game took away or left behind files";
}

// A launcher that shows start-up feedback (a busy cursor) hands the game an id; the feedback
// ends when the game's window sends the id's "remove" message.
TEST(FirstStart, EndsTheLaunchersStartUpFeedback)
{
    tamrivo::testing::NeedOrSkip(Desktop::Available(), "Xvfb, openbox, xdotool, xwininfo and ImageMagick's import");
    if (IsSkipped() || HasFatalFailure()) return;
    Desktop desktop;
    ASSERT_TRUE(desktop.Started()) << "Xvfb or openbox did not start";
    const std::string id = "launcher/tamrivo/1-2-testhost_TIME" + std::to_string(desktop.ServerTime());
    Session session;
    session.Set("DISPLAY", desktop.Display());
    session.Set("QT_QPA_PLATFORM", "xcb");
    session.Set("DESKTOP_STARTUP_ID", QString::fromStdString(id));
    auto game = session.Start();
    ASSERT_EQ(desktop.WindowsOf(game->processId()).size(), 1u) << "the game showed no window, or more than one";

    std::vector<std::string> removals;
    EXPECT_TRUE(desktop.Within(5000, [&] {
        removals.clear();
        for (const std::string& message : desktop.StartupMessages()) {
            if (message.starts_with("remove:")) removals.push_back(message);
        }
        return !removals.empty();
    })) << "the launcher's start-up feedback did not end";
    EXPECT_EQ(removals, std::vector<std::string>{"remove: ID=" + id});
    Kill(*game);
}

}  // namespace
