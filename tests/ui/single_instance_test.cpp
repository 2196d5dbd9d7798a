// SPDX-License-Identifier: MIT
// Starts the real program as separate processes: one running copy per user.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// One user's session: a private runtime folder, where the game keeps its lock.
class Session {
public:
    Session()
    {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
        environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    }

    QString LockPath() const { return QDir(runtime_.path()).filePath("tamrivo.lock"); }
    QStringList RuntimeEntries() const
    {
        return QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<QProcess> Start() const
    {
        auto game = std::make_unique<QProcess>();
        game->setProcessEnvironment(environment_);
        game->start(TAMRIVO_PROGRAM, {});
        EXPECT_TRUE(game->waitForStarted(5000)) << game->errorString().toStdString();
        return game;
    }

    // The lock names its owner's PID on its first line.
    bool WaitUntilLockedBy(const QProcess& game, int timeoutMs = 10000) const
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            QFile lock(LockPath());
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == game.processId()) return true;
            if (timer.elapsed() >= timeoutMs) return false;
            QThread::msleep(20);
        }
    }

private:
    QTemporaryDir runtime_;
    QProcessEnvironment environment_;
};

void Stop(QProcess& game)
{
    game.kill();
    game.waitForFinished(5000);
}

TEST(SingleInstance, ASecondCopyEndsAtOnceSilentlyAndTheFirstRunsOn)
{
    Session session;
    auto first = session.Start();
    ASSERT_TRUE(session.WaitUntilLockedBy(*first));

    auto second = session.Start();
    ASSERT_TRUE(second->waitForFinished(5000)) << "the second copy kept running";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(session.WaitUntilLockedBy(*first, 0)) << "the second copy touched the first one's lock";
    Stop(*first);
}

TEST(SingleInstance, ACopyThatHasRunForHoursKeepsItsLock)
{
    Session session;
    auto first = session.Start();
    ASSERT_TRUE(session.WaitUntilLockedBy(*first));
    QFile lock(session.LockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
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
    ASSERT_TRUE(crashed->waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(session.LockPath())) << "nothing stale to recover from";

    auto next = session.Start();
    EXPECT_TRUE(session.WaitUntilLockedBy(*next)) << "the new start did not take over the stale lock";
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

TEST(SingleInstance, AnotherUsersCopyDoesNotBlockThisOne)
{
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
