// SPDX-License-Identifier: MIT
// The built game's start as a process: without a window system, with toolkit options on the
// command line, in odd environments, and on a real X server.
#include "game_process.h"
#include "x_server_fixture.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <ostream>
#include <utility>

namespace {

using tamrivo::testing::Ends;
using tamrivo::testing::HoldsTheMark;
using tamrivo::testing::Kill;
using tamrivo::testing::OnXServer;
using tamrivo::testing::Session;

// Must stay above the tables below: a table copies this text into its rows during static
// initialisation, which runs from top to bottom within a source file.
const QString DeadDisplay = tamrivo::testing::UnusedDisplay();

// One row of a table: a test runs `apply` on a fresh Session before starting the game. Only
// WithoutWindowSystem reads `named`.
struct Environment {
    const char* name;
    std::function<void(Session&)> apply;
    QString named;  // what the line about a missing window system must name
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Environment. Without it a failing test would print the row as raw bytes.
void PrintTo(const Environment& row, std::ostream* out) { *out << row.name; }

const Environment NoWindowSystems[] = {
    {"NoDisplay", [](Session&) {}, "no X11 display is set"},
    {"DeadXServer", [](Session& s) { s.Set("DISPLAY", DeadDisplay); }, "X11 display \"" + DeadDisplay + "\""},
    {"WaylandSessionWithoutCompositor",
     [](Session& s) {
         // The session type steers Qt to Wayland, and the display name is one that nothing serves.
         // The same name stands in the expected text, so the two must change together.
         s.Set("XDG_SESSION_TYPE", "wayland");
         s.Set("WAYLAND_DISPLAY", "tamrivo-test-no-compositor");
     },
     "Wayland display \"tamrivo-test-no-compositor\""},
};

class WithoutWindowSystem : public ::testing::TestWithParam<Environment> {};

TEST_P(WithoutWindowSystem, TheGameSaysSoInOneLineAndEndsWithStatusOne)
{
    Session session;
    session.Unset("QT_QPA_PLATFORM");  // let the toolkit choose, as for a player
    // A process gets its environment when it is launched, so every change has to come before
    // Start.
    GetParam().apply(session);
    auto game = session.Start();
    // An ASSERT, because the exit status and code below mean nothing while the process still runs.
    ASSERT_TRUE(Ends(*game, 10000)) << "the game kept running";
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit) << "the game crashed or aborted";
    EXPECT_EQ(game->exitCode(), 1);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    const QString said = QString::fromLocal8Bit(game->readAllStandardError());
    EXPECT_TRUE(said.startsWith("tamrivo: no window system could be opened (")) << said.toStdString();
    EXPECT_TRUE(said.contains(GetParam().named)) << said.toStdString();
    // Ending in a newline and holding just one means that nothing follows the message: a toolkit
    // warning after it would raise the count to 2.
    EXPECT_TRUE(said.endsWith(")\n") && said.count('\n') == 1) << "not one line: " << said.toStdString();
}

// The row's name becomes the end of the test's name, as in .../NoDisplay, so it must be unique in
// its table and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(StartUp, WithoutWindowSystem, ::testing::ValuesIn(NoWindowSystems),
                         [](const auto& info) { return std::string(info.param.name); });

// `named` stays empty, as QuietStart expects no message. Qt can warn about a runtime folder that
// is missing or whose mode is not 0700, hence the rows that unset it or open it to all.
const Environment QuietSettings[] = {
    {"Plain", [](Session&) {}, {}},
    {"NoRuntimeFolder", [](Session& s) { s.Unset("XDG_RUNTIME_DIR"); }, {}},
    {"UnusableRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/proc"); }, {}},
    {"RuntimeFolderOpenToAll", [](Session& s) { ::chmod(s.RuntimeFolder().toLocal8Bit().constData(), 0777); }, {}},
    {"NoHome", [](Session& s) { s.Unset("HOME"); }, {}},
    {"CLocale", [](Session& s) { s.Set("LC_ALL", "C"); }, {}},
};

class QuietStart : public ::testing::TestWithParam<Environment> {};

TEST_P(QuietStart, ANormalRunPrintsNothing)
{
    Session session;
    GetParam().apply(session);
    auto game = session.Start();
    ASSERT_TRUE(HoldsTheMark(*game));
    QThread::msleep(700);  // past the showing of the window, where the toolkit may have its say
    // This sends SIGTERM, whose default action would end the process by signal. The exit code of 0
    // therefore also shows that the game catches it and quits in order.
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(StartUp, QuietStart, ::testing::ValuesIn(QuietSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnXServer, AfterTheRunningCopyIsKilledTheNextStartShowsItsWindow)
{
    // SIGKILL cannot be caught, so this copy gets no chance to tidy up, and the next start meets
    // whatever it left in the shared session.
    auto killed = session.Start();
    ASSERT_NE(Server().ShownWindow(), 0u);
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(Ends(*killed));
    // Makes sure the dead copy's window is gone, or the next check could take it for the new one.
    ASSERT_EQ(Server().ShownWindow(0), 0u);

    auto next = session.Start();
    EXPECT_NE(Server().ShownWindow(), 0u) << "the new start showed no window";
    next->terminate();
    ASSERT_TRUE(Ends(*next));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(session.FilesLeft(), "");
}

// Options that the toolkit would take from a command line; the game reads none.
struct Options {
    const char* name;
    QStringList arguments;
};

void PrintTo(const Options& row, std::ostream* out) { *out << row.name; }

// If the game passed these on, a different check would catch each kind: another display or
// platform leaves no window on the test's server, while mirroring or another style alters the menu
// bar.
const Options ToolkitOptions[] = {
    {"Reverse", {"-reverse"}},
    {"AnotherDisplay", {"-display", DeadDisplay}},
    {"AnotherPlatform", {"-platform", "offscreen"}},
    {"AnotherStyle", {"-style", "windows"}},
};

// OnXServer is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class CommandLine : public OnXServer, public ::testing::WithParamInterface<Options> {};

TEST_P(CommandLine, ChangesNothing)
{
    auto plain = session.Start();
    const unsigned long plainWindow = Server().ShownWindow();
    ASSERT_NE(plainWindow, 0u);
    const QImage expected = MenuBar(plainWindow);
    ASSERT_FALSE(expected.isNull()) << "no settled picture of the window";
    // The first copy has to go before the second starts, or its window could be found again and
    // compared with itself.
    Kill(*plain);

    auto given = session.Start(GetParam().arguments);
    const unsigned long window = Server().ShownWindow();
    ASSERT_NE(window, 0u) << "no window on the display in DISPLAY";
    const QImage shown = MenuBar(window);
    ASSERT_FALSE(shown.isNull()) << "the window's picture never settled";
    EXPECT_TRUE(shown == expected) << "the menu bar looks different";
    given->terminate();
    ASSERT_TRUE(Ends(*given));
    EXPECT_EQ(given->exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(StartUp, CommandLine, ::testing::ValuesIn(ToolkitOptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnXServer, ANormalRunPrintsNothingEvenWhereTheToolkitFallsBackToX)
{
    session.Unset("QT_QPA_PLATFORM");  // let the toolkit choose, as for a player
    session.Set("XDG_SESSION_TYPE", "wayland");  // so it looks for Wayland first
    auto game = session.Start();
    // The test names no Wayland display, so the window has to turn up on the X server. Whatever
    // the failed Wayland attempt prints would show in the output checks below.
    ASSERT_NE(Server().ShownWindow(), 0u);
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

}  // namespace
