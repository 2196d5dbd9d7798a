// SPDX-License-Identifier: MIT
// The built game against its window system as a process: an X server or Wayland compositor
// that goes away while it runs, an X server that does not answer, and termination requests that
// come all at once.
#include "tests/support/game_process.h"
#include "tests/support/x_server_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>

namespace {

using tamrivo::testing::Ends;
using tamrivo::testing::HoldsTheMark;
using tamrivo::testing::OnXServer;
using tamrivo::testing::Session;
using tamrivo::testing::WaylandCompositor;

const char* const LostLine = "tamrivo: the connection to the window system was lost\n";

struct Signal {
    const char* name;
    int number;
};

void PrintTo(const Signal& s, std::ostream* out) { *out << s.name; }

const Signal ServerEndings[] = {{"Terminated", SIGTERM}, {"Killed", SIGKILL}};
const Signal QuitRequests[] = {{"Term", SIGTERM}, {"Interrupt", SIGINT}, {"HangUp", SIGHUP}};

std::string SignalName(const ::testing::TestParamInfo<Signal>& info) { return info.param.name; }

void ExpectEndedSayingTheConnectionWasLost(QProcess& game)
{
    ASSERT_TRUE(Ends(game)) << "the game kept running without its window system";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << "the game crashed or aborted";
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_EQ(game.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(game.readAllStandardError().toStdString(), LostLine);
}

class LostXServer : public OnXServer, public ::testing::WithParamInterface<Signal> {};

TEST_P(LostXServer, TheGameSaysSoInOneLineAndEndsWithStatusOne)
{
    auto game = session.Start();
    const unsigned long window = Server().ShownWindow();
    ASSERT_NE(window, 0u);
    // A settled picture means the window has been painted: the event loop runs.
    ASSERT_FALSE(Server().SettledPicture(window).isNull());
    Server().Signal(GetParam().number);
    ExpectEndedSayingTheConnectionWasLost(*game);
}

INSTANTIATE_TEST_SUITE_P(WindowSystem, LostXServer, ::testing::ValuesIn(ServerEndings), SignalName);

// The game on a private weston, with Qt's Wayland plugin.
class OnWayland : public ::testing::TestWithParam<Signal> {
protected:
    void SetUp() override
    {
        tamrivo::testing::NeedOrSkip(WaylandCompositor::Available(), "weston and Qt's Wayland plugin (qt6-wayland)");
        if (IsSkipped() || HasFatalFailure()) return;
        compositor_.emplace(session.RuntimeFolder());
        ASSERT_TRUE(compositor_->Started()) << "weston did not start";
        session.Set("WAYLAND_DISPLAY", compositor_->Display());
        session.Set("QT_QPA_PLATFORM", "wayland");
    }

    const WaylandCompositor& Compositor() const { return *compositor_; }

    Session session;

private:
    std::optional<WaylandCompositor> compositor_;
};

using LostCompositor = OnWayland;

TEST_P(LostCompositor, TheGameSaysSoInOneLineAndEndsWithStatusOne)
{
    auto game = session.Start();
    // Qt's Wayland plugin reads the compositor's messages on a thread of this name once it has
    // connected; the window follows at once.
    ASSERT_TRUE(tamrivo::testing::HasThread(game->processId(), "WaylandEventThr")) << "the game never connected";
    ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(game->processId(), true)) << "the game's event loop never waited";
    ASSERT_EQ(game->state(), QProcess::Running) << game->readAllStandardError().toStdString();
    Compositor().Signal(GetParam().number);
    ExpectEndedSayingTheConnectionWasLost(*game);
}

INSTANTIATE_TEST_SUITE_P(WindowSystem, LostCompositor, ::testing::ValuesIn(ServerEndings), SignalName);

// XDG_RUNTIME_DIR may be a link to the folder that holds the compositor's socket, as a plain
// Wayland client finds it; Qt itself takes no link for its runtime folder.
class LinkedRuntimeFolder : public ::testing::Test {
protected:
    Session session;
};

TEST_F(LinkedRuntimeFolder, LeadsTheGameToTheCompositor)
{
    tamrivo::testing::NeedOrSkip(WaylandCompositor::Available(), "weston and Qt's Wayland plugin (qt6-wayland)");
    if (IsSkipped() || HasFatalFailure()) return;
    const WaylandCompositor compositor(session.RuntimeFolder());
    ASSERT_TRUE(compositor.Started()) << "weston did not start";
    const QString link = session.HomeFolder() + "/runtime";
    ASSERT_TRUE(QFile::link(session.RuntimeFolder(), link));
    session.Set("XDG_RUNTIME_DIR", link);
    session.Set("WAYLAND_DISPLAY", compositor.Display());
    session.Set("QT_QPA_PLATFORM", "wayland");
    auto game = session.Start();
    ASSERT_TRUE(tamrivo::testing::HasThread(game->processId(), "WaylandEventThr"))
        << "the game never connected: " << game->readAllStandardError().toStdString();
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

void ExpectEndedQuietlyWithStatusZero(QProcess& game)
{
    ASSERT_TRUE(Ends(game)) << "the game kept running";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << "ended by the signal itself, not by the game";
    EXPECT_EQ(game.exitCode(), 0);
    EXPECT_EQ(game.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(game.readAllStandardError().toStdString(), "");
}

// A frozen X server answers nothing, so the start waits for it; until the event loop runs, a
// termination request must end the game at once, or it would hold the one-copy mark for good.
class FrozenXServer : public OnXServer, public ::testing::WithParamInterface<Signal> {};

TEST_P(FrozenXServer, ATerminationRequestEndsTheWaitingStart)
{
    Server().Signal(SIGSTOP);
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheMark(*game));
    // Waiting on the server, which never answers.
    ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(game->processId(), false));
    ::kill(static_cast<pid_t>(game->processId()), GetParam().number);
    ExpectEndedQuietlyWithStatusZero(*game);
    Server().Signal(SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(WindowSystem, FrozenXServer, ::testing::ValuesIn(QuitRequests), SignalName);

bool IsGone(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName < 0 || fields.mid(afterName + 2, 1) == "Z";
}

// The first request closes the window as its close box does; the others arrive while the game
// shuts down and must change nothing, not end it by the signal's own default.
class RequestBurst : public OnXServer, public ::testing::WithParamInterface<Signal> {};

TEST_P(RequestBurst, EndsTheGameOnceWithStatusZero)
{
    auto game = session.Start();
    const unsigned long window = Server().ShownWindow();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(Server().SettledPicture(window).isNull());
    const auto pid = static_cast<pid_t>(game->processId());
    int sent = 0;
    while (sent < 100000 && !IsGone(pid) && ::kill(pid, GetParam().number) == 0) ++sent;
    EXPECT_GT(sent, 1) << "no burst: the game ended at the first request";
    ExpectEndedQuietlyWithStatusZero(*game);
}

INSTANTIATE_TEST_SUITE_P(WindowSystem, RequestBurst, ::testing::ValuesIn(QuitRequests), SignalName);

}  // namespace
