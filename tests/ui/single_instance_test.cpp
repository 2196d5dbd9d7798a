// SPDX-License-Identifier: MIT
// Starts the real program as separate processes: one running copy per user.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// One user's session: a private runtime folder, where the game keeps its lock.
class Session {
public:
    Session()
    {
        // Starts from the real environment so that programs and libraries are still found, then
        // replaces just the platform and the runtime folder. The folder is deleted with the
        // session, so tests declare the session before its processes, which are then destroyed
        // first.
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
        environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    }

    QString LockPath() const { return QDir(runtime_.path()).filePath("tamrivo.lock"); }
    QStringList RuntimeEntries() const
    {
        // Hidden entries are included, so a leftover dot file counts as well.
        return QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<QProcess> Start() const { return Run(TAMRIVO_PROGRAM, {}); }

    // Starts the game once `gate`, a named pipe, is opened for writing: copies started this
    // way all leave the gate together.
    std::unique_ptr<QProcess> StartBehind(const QString& gate) const
    {
        // The shell receives the gate as $0 and the program as $1. Opening the pipe for reading
        // blocks until a writer opens it. `read` fails at end of file, so a semicolon and not &&
        // must follow it. `exec` keeps the process id, so processId() is the game's own, as the
        // lock check and the signals require.
        return Run("/bin/sh", {"-c", "read -r _ < \"$0\"; exec \"$1\"", gate, TAMRIVO_PROGRAM});
    }

    // Affects only copies started afterwards, as each process gets the environment at its start.
    void Set(const QString& name, const QString& value) { environment_.insert(name, value); }

    // The lock names its owner's PID on its first line.
    bool WaitUntilLockedBy(const QProcess& game, int timeoutMs = 10000) const
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            QFile lock(LockPath());
            // The file is opened afresh on each try, because it may not exist yet or may be
            // replaced by a new owner. The check comes before the clock, so a timeout of 0 means
            // exactly one look.
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == game.processId()) return true;
            if (timer.elapsed() >= timeoutMs) return false;
            QThread::msleep(20);
        }
    }

private:
    std::unique_ptr<QProcess> Run(const QString& program, const QStringList& arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment_);
        process->start(program, arguments);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(process->waitForStarted(5000)) << process->errorString().toStdString();
        return process;
    }

    QTemporaryDir runtime_;
    QProcessEnvironment environment_;
};

// Kills without giving the game a chance to clean up, so it suits only tests that do not look at
// what is left behind. Waiting makes sure the process is gone before its folder is.
void Stop(QProcess& game)
{
    game.kill();
    game.waitForFinished(5000);
}

TEST(SingleInstance, ASecondCopyEndsAtOnceSilentlyAndTheFirstRunsOn)
{
    Session session;
    auto first = session.Start();
    // The first copy must own the lock before the second starts; otherwise either of them could
    // win.
    ASSERT_TRUE(session.WaitUntilLockedBy(*first));

    auto second = session.Start();
    ASSERT_TRUE(second->waitForFinished(5000)) << "the second copy kept running";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    // One look without waiting: the lock must name the first copy at this moment.
    EXPECT_TRUE(session.WaitUntilLockedBy(*first, 0)) << "the second copy touched the first one's lock";
    Stop(*first);
}

TEST(SingleInstance, ACopyThatHasRunForHoursKeepsItsLock)
{
    Session session;
    auto first = session.Start();
    ASSERT_TRUE(session.WaitUntilLockedBy(*first));
    QFile lock(session.LockPath());
    // ReadWrite opens the file without emptying it, so the owner's PID stays in place while only
    // the time is changed.
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    // Moves the modification time back by 10800 seconds, so a lock judged by its age alone would
    // look abandoned although its owner is alive.
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
    lock.close();

    auto second = session.Start();
    ASSERT_TRUE(second->waitForFinished(5000)) << "an old lock of a live copy was taken as stale";
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
}

TEST(SingleInstance, ACopyKilledOutrightDoesNotLockThePlayerOut)
{
    Session session;
    auto crashed = session.Start();
    ASSERT_TRUE(session.WaitUntilLockedBy(*crashed));
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    // Besides waiting for the end, this reaps the process; until then its PID would still exist
    // and the lock's owner could pass for alive.
    ASSERT_TRUE(crashed->waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(session.LockPath())) << "nothing stale to recover from";

    auto next = session.Start();
    EXPECT_TRUE(session.WaitUntilLockedBy(*next)) << "the new start did not take over the stale lock";
    // Taking the lock is not enough: the copy must still be running a second later.
    EXPECT_FALSE(next->waitForFinished(1000)) << "the new start ended: exit code " << next->exitCode();
    Stop(*next);
}

TEST(SingleInstance, AClosedGameLeavesNothingBehind)
{
    Session session;
    auto game = session.Start();
    ASSERT_TRUE(session.WaitUntilLockedBy(*game));
    game->terminate();  // SIGTERM closes the window as the close box does
    ASSERT_TRUE(game->waitForFinished(5000));
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(session.RuntimeEntries(), QStringList{});
}

TEST(SingleInstance, OfEightCopiesStartedTogetherExactlyOneRuns)
{
    Session session;
    QTemporaryDir gates;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        // A new name for each round, since mkfifo fails if the path already exists.
        const QString gate = gates.filePath(QString("gate-%1").arg(round));
        ASSERT_EQ(::mkfifo(gate.toLocal8Bit().constData(), 0600), 0);
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < 8; ++i) copies.push_back(session.StartBehind(gate));
        QThread::msleep(100);  // let every copy reach the gate
        // The temporary QFile lives for this statement only. Opening it for writing ends the
        // copies' wait on the pipe, and its destructor closes it, so each `read` meets end of
        // file.
        QFile(gate).open(QIODevice::WriteOnly);  // opens and closes the gate for all at once

        // The losers end within moments; give them a few seconds, then the winner must still run.
        QElapsedTimer timer;
        timer.start();
        std::vector<QProcess*> running;
        do {
            running.clear();
            for (auto& copy : copies) {
                // The state is checked first because waiting for an ended process also returns
                // false and would count it as running. Each wait is at most 5 ms, so a pass over
                // eight copies takes about 40 ms at most.
                if (copy->state() != QProcess::NotRunning && !copy->waitForFinished(5)) running.push_back(copy.get());
            }
        } while (running.size() > 1 && timer.elapsed() < 5000);
        ASSERT_EQ(running.size(), 1u) << "exactly one copy must keep running";
        QProcess* survivor = running.front();
        // A short extra wait, so that a copy which is merely slower to end is not taken for the
        // winner.
        EXPECT_FALSE(survivor->waitForFinished(200));
        for (auto& copy : copies) {
            if (copy.get() != survivor) {
                EXPECT_EQ(copy->exitCode(), 0);
            }
        }
        EXPECT_TRUE(session.WaitUntilLockedBy(*survivor, 0));

        // All rounds share one runtime folder, so the winner must end and release its lock before
        // the next round starts.
        survivor->terminate();
        ASSERT_TRUE(survivor->waitForFinished(5000));
        EXPECT_EQ(survivor->exitCode(), 0);
        EXPECT_EQ(session.RuntimeEntries(), QStringList{}) << "the lock outlived the game";
    }
}

// Runs the game on a private X server, where a window can really be seen.
class OnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty()) {
            GTEST_SKIP() << "needs Xvfb and xwininfo";
        }
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output, so it cannot clash with a server already running.
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
        ASSERT_TRUE(server_.waitForReadyRead(10000)) << "Xvfb did not start";
        // The server writes the number with a line break, so "99\n" becomes ":99".
        display_ = ":" + QString::fromLatin1(server_.readAllStandardOutput()).trimmed();
        session.Set("DISPLAY", display_);
        // Replaces the offscreen platform that the session sets by default.
        session.Set("QT_QPA_PLATFORM", "xcb");
    }

    // GoogleTest calls this after a skipped SetUp as well; terminating a process that never
    // started does nothing.
    void TearDown() override
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }

    bool WindowShown(int timeoutMs = 10000) const
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            QProcess query;
            query.start("xwininfo", {"-display", display_, "-name", "Tamrivo"});
            query.waitForFinished(5000);
            // Searches by title, so it cannot tell one copy's window from another's. A window that
            // is absent or not mapped gives no such line and leads to another try.
            if (query.readAllStandardOutput().contains("Map State: IsViewable")) return true;
            if (timer.elapsed() >= timeoutMs) return false;
            QThread::msleep(50);
        }
    }

    Session session;

private:
    QProcess server_;
    QString display_;
};

TEST_F(OnXServer, AfterTheRunningCopyIsKilledTheNextStartShowsItsWindow)
{
    auto killed = session.Start();
    ASSERT_TRUE(WindowShown());
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(5000));
    // The killed copy's window must be gone first, or the check below could find it instead of the
    // new one.
    ASSERT_FALSE(WindowShown(0));

    auto next = session.Start();
    EXPECT_TRUE(WindowShown()) << "the new start showed no window";
    next->terminate();
    ASSERT_TRUE(next->waitForFinished(5000));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(session.RuntimeEntries(), QStringList{});
}

TEST(SingleInstance, AnotherUsersCopyDoesNotBlockThisOne)
{
    // Both run under the same user id; the separate runtime folders alone stand for two users.
    Session otherUser;
    Session thisUser;
    auto theirs = otherUser.Start();
    ASSERT_TRUE(otherUser.WaitUntilLockedBy(*theirs));
    auto ours = thisUser.Start();
    EXPECT_TRUE(thisUser.WaitUntilLockedBy(*ours));
    EXPECT_EQ(ours->state(), QProcess::Running);
    Stop(*ours);
    Stop(*theirs);
}

}  // namespace

// A main of its own, because QProcess needs an application object that lives through all the
// tests; the core one is enough, as the windows belong to the started programs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
