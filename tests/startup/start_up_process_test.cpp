// SPDX-License-Identifier: MIT
// The built game's start as a process: without a window system, with toolkit options on the
// command line, in odd environments, and on a real X server.
#include "tests/support/game_process.h"
#include "tests/support/x_server_fixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using tamrivo::testing::BusDaemon;
using tamrivo::testing::Ends;
using tamrivo::testing::HoldsTheMark;
using tamrivo::testing::Kill;
using tamrivo::testing::OnXServer;
using tamrivo::testing::ProcessesWithEnvironment;
using tamrivo::testing::Session;
using tamrivo::testing::XServer;

const QString DeadDisplay = tamrivo::testing::UnusedDisplay();

struct Environment {
    const char* name;
    std::function<void(Session&)> apply;
    QString named;  // what the line about a missing window system must name
};

void PrintTo(const Environment& row, std::ostream* out) { *out << row.name; }

const Environment NoWindowSystems[] = {
    {"NoDisplay", [](Session&) {}, "no X11 display is set"},
    // As over ssh without a display, from cron or after sudo -u: no runtime folder either.
    {"NoDisplayNorRuntimeFolder", [](Session& s) { s.Unset("XDG_RUNTIME_DIR"); }, "no X11 display is set"},
    {"DeadXServer", [](Session& s) { s.Set("DISPLAY", DeadDisplay); }, "X11 display \"" + DeadDisplay + "\""},
    {"WaylandSessionWithoutCompositor",
     [](Session& s) {
         s.Set("XDG_SESSION_TYPE", "wayland");
         s.Set("WAYLAND_DISPLAY", "tamrivo-test-no-compositor");
     },
     "Wayland display \"tamrivo-test-no-compositor\""},
    // A platform that starts but finds no screen, where the window would be made.
    {"FrameBufferWithoutScreen", [](Session& s) { s.Set("QT_QPA_PLATFORM", "linuxfb:fb=/dev/tamrivo-test-none"); },
     "Qt platform \"linuxfb:fb=/dev/tamrivo-test-none\""},
    // libwayland has a word of its own about a missing runtime folder.
    {"WaylandWithoutRuntimeFolder",
     [](Session& s) {
         s.Unset("XDG_RUNTIME_DIR");
         s.Set("QT_QPA_PLATFORM", "wayland");
     },
     "Qt platform \"wayland\""},
    // What the variables hold reaches the terminal as text, never as control sequences.
    {"ControlCharactersInTheVariables",
     [](Session& s) {
         s.Set("QT_QPA_PLATFORM", "\x1b[31mxcb");
         s.Set("WAYLAND_DISPLAY", "\x1b]0;owned\x07");
         s.Set("DISPLAY", DeadDisplay + "\x1b[2J");
     },
     R"(Qt platform "\x1b[31mxcb", Wayland display "\x1b]0;owned\x07", X11 display ")" + DeadDisplay + R"(\x1b[2J")"},
};

class WithoutWindowSystem : public ::testing::TestWithParam<Environment> {};

TEST_P(WithoutWindowSystem, TheGameSaysSoInOneLineAndEndsWithStatusOne)
{
    Session session;
    session.Unset("QT_QPA_PLATFORM");  // let the toolkit choose, as for a player
    GetParam().apply(session);
    auto game = session.Start();
    ASSERT_TRUE(Ends(*game, 10000)) << "the game kept running";
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit) << "the game crashed or aborted";
    EXPECT_EQ(game->exitCode(), 1);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    const QString said = QString::fromLocal8Bit(game->readAllStandardError());
    EXPECT_TRUE(said.startsWith("tamrivo: no window system could be opened (")) << said.toStdString();
    EXPECT_TRUE(said.contains(GetParam().named)) << said.toStdString();
    EXPECT_TRUE(said.endsWith(")\n") && said.count('\n') == 1) << "not one line: " << said.toStdString();
    EXPECT_FALSE(said.contains(QRegularExpression("[\\x00-\\x09\\x0b-\\x1f\\x7f]"))) << "control characters reached the terminal";
    EXPECT_EQ(session.FilesLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(StartUp, WithoutWindowSystem, ::testing::ValuesIn(NoWindowSystems),
                         [](const auto& info) { return std::string(info.param.name); });

const Environment QuietSettings[] = {
    {"Plain", [](Session&) {}, {}},
    {"NoRuntimeFolder", [](Session& s) { s.Unset("XDG_RUNTIME_DIR"); }, {}},
    {"UnusableRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/proc"); }, {}},
    {"RuntimeFolderOpenToAll", [](Session& s) { ::chmod(s.RuntimeFolder().toLocal8Bit().constData(), 0777); }, {}},
    {"MissingRuntimeFolder", [](Session& s) { s.Set("XDG_RUNTIME_DIR", "/nonexistent/runtime"); }, {}},
    {"RuntimeFolderNotMadeYet", [](Session& s) { s.Set("XDG_RUNTIME_DIR", s.Value("TMPDIR") + "/runtime"); }, {}},
    {"NoHome", [](Session& s) { s.Unset("HOME"); }, {}},
    {"CLocale", [](Session& s) { s.Set("LC_ALL", "C"); }, {}},
    {"AScaleFromOneToEight", [](Session& s) { s.Set("QT_SCALE_FACTOR", "2"); }, {}},
    {"ScreenScales", [](Session& s) { s.Set("QT_SCREEN_SCALE_FACTORS", "1.5;HDMI-1=2;"); }, {}},
    {"EmptyScale", [](Session& s) { s.Set("QT_SCALE_FACTOR", ""); }, {}},
};

class QuietStart : public OnXServer, public ::testing::WithParamInterface<Environment> {};

// Nor does it leave anything in the user's folders: in particular Qt, with no usable runtime
// folder, would make one in the temporary folder.
TEST_P(QuietStart, ANormalRunPrintsNothingAndLeavesNothing)
{
    GetParam().apply(session);
    auto game = session.Start();
    // Past the showing and the first paints of the window, where the toolkit may have its say.
    const unsigned long window = Server().ShownWindow();
    ASSERT_NE(window, 0u) << game->readAllStandardError().toStdString();
    ASSERT_FALSE(Server().SettledPicture(window).isNull());
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(tamrivo::testing::WithoutFontCacheComplaint(game->readAllStandardError().toStdString()), "");
    EXPECT_EQ(session.FilesLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(StartUp, QuietStart, ::testing::ValuesIn(QuietSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnXServer, AfterTheRunningCopyIsKilledTheNextStartShowsItsWindow)
{
    auto killed = session.Start();
    ASSERT_NE(Server().ShownWindow(), 0u);
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(Ends(*killed));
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

const Options ToolkitOptions[] = {
    {"Reverse", {"-reverse"}},
    {"AnotherDisplay", {"-display", DeadDisplay}},
    {"AnotherPlatform", {"-platform", "offscreen"}},
    {"AnotherStyle", {"-style", "windows"}},
};

class CommandLine : public OnXServer, public ::testing::WithParamInterface<Options> {};

TEST_P(CommandLine, ChangesNothing)
{
    auto plain = session.Start();
    const unsigned long plainWindow = Server().ShownWindow();
    ASSERT_NE(plainWindow, 0u);
    const QImage expected = MenuBar(plainWindow);
    ASSERT_FALSE(expected.isNull()) << "no settled picture of the window";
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
    ASSERT_NE(Server().ShownWindow(), 0u);
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

// Scale values the toolkit would take but cannot draw at, or that are no number at all.
struct IgnoredSetting {
    const char* name;
    const char* variable;
    QString value;
    QString printed;  // in the line that names it
};

void PrintTo(const IgnoredSetting& row, std::ostream* out) { *out << row.name; }

const IgnoredSetting IgnoredScales[] = {
    {"ThreeQuarters", "QT_SCALE_FACTOR", "0.75", "\"0.75\""},
    {"Half", "QT_SCALE_FACTOR", "0.5", "\"0.5\""},
    {"JustBelowOne", "QT_SCALE_FACTOR", "0.9", "\"0.9\""},
    {"Zero", "QT_SCALE_FACTOR", "0", "\"0\""},
    {"MinusOne", "QT_SCALE_FACTOR", "-1", "\"-1\""},
    {"FiftySix", "QT_SCALE_FACTOR", "56", "\"56\""},
    {"AThousand", "QT_SCALE_FACTOR", "1000", "\"1000\""},
    {"ABillion", "QT_SCALE_FACTOR", "1e9", "\"1e9\""},
    {"Tiny", "QT_SCALE_FACTOR", "1e-300", "\"1e-300\""},
    {"NotANumber", "QT_SCALE_FACTOR", "nan", "\"nan\""},
    {"Infinite", "QT_SCALE_FACTOR", "inf", "\"inf\""},
    {"MinusInfinite", "QT_SCALE_FACTOR", "-inf", "\"-inf\""},
    {"Letters", "QT_SCALE_FACTOR", "abc", "\"abc\""},
    {"ControlCharacters", "QT_SCALE_FACTOR", "\x1b[31m2", R"("\x1b[31m2")"},
    {"ScreenBelowOne", "QT_SCREEN_SCALE_FACTORS", "0.5", "\"0.5\""},
    {"NamedScreenBelowOne", "QT_SCREEN_SCALE_FACTORS", "screen=0.5", "\"screen=0.5\""},
    {"ScreenABillion", "QT_SCREEN_SCALE_FACTORS", "1e9", "\"1e9\""},
    {"ScreenInfinite", "QT_SCREEN_SCALE_FACTORS", "inf", "\"inf\""},
    {"FontDpiABillion", "QT_FONT_DPI", "1000000000", "\"1000000000\""},
    // Cut short, and still escaped.
    {"AHundredThousandCharacters", "QT_SCALE_FACTOR", "\x1b" + QString(99999, '9'),
     "\"\\x1b" + QString(63, '9') + "\"... (100000 bytes)"},
};

// Scale values the toolkit can draw at; Xvfb calls its one screen "screen".
struct TakenSetting {
    const char* name;
    const char* variable;
    QString value;
    qreal ratio;  // of the window
};

void PrintTo(const TakenSetting& row, std::ostream* out) { *out << row.name; }

const TakenSetting TakenScales[] = {
    {"TwiceForAll", "QT_SCALE_FACTOR", "2", 2},
    {"OneAndAHalfForTheFirstScreen", "QT_SCREEN_SCALE_FACTORS", "1.5;", 1.5},
    {"TwiceForTheScreenByName", "QT_SCREEN_SCALE_FACTORS", "screen=2", 2},
    {"TwiceTheFontResolution", "QT_FONT_DPI", "192", 2},
};

// Each setting in a game of its own, beside one started without it on the same server.
template <class Setting>
class ScaleOnXServer : public OnXServer, public ::testing::WithParamInterface<Setting> {
protected:
    struct Shown {
        QSize size;
        QImage picture;  // settled; null if it never settled
        QString said;    // on stderr
    };

    // The window of a game started with the session as it is, once that game has ended.
    Shown Window()
    {
        auto game = session.Start();
        const unsigned long window = Server().ShownWindow();
        Shown shown;
        if (window != 0) shown = {Server().WindowSize(window), Server().SettledPicture(window), {}};
        game->terminate();
        EXPECT_TRUE(Ends(*game)) << "the game kept running";
        EXPECT_EQ(game->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game->exitCode(), 0);
        shown.said = QString::fromLocal8Bit(game->readAllStandardError());
        return shown;
    }

    // The window without the setting, and then with it.
    std::pair<Shown, Shown> Windows(const std::function<void(Session&)>& apply)
    {
        Shown plain = Window();
        apply(session);
        return {std::move(plain), Window()};
    }

    std::pair<Shown, Shown> Windows()
    {
        return Windows([this](Session& s) { s.Set(this->GetParam().variable, this->GetParam().value); });
    }
};

using IgnoredScale = ScaleOnXServer<IgnoredSetting>;

// Named in one line, and the game starts as if it were unset: the same window at ratio 1.
TEST_P(IgnoredScale, IsNamedInOneLineAndTheGameStartsAsIfItWereUnset)
{
    const auto [plain, given] = Windows();
    ASSERT_FALSE(plain.picture.isNull()) << "no settled window without the setting";
    const QString line = QString("tamrivo: ignoring %1=%2, which is not ").arg(GetParam().variable, GetParam().printed);
    EXPECT_TRUE(given.said.startsWith(line) && given.said.endsWith('\n') && given.said.count('\n') == 1)
        << given.said.toStdString();
    ASSERT_FALSE(given.picture.isNull()) << "no settled window with the setting";
    EXPECT_EQ(given.size, plain.size);
    const QImage menuBar = given.picture.copy(0, 0, given.picture.width(), 16);
    EXPECT_TRUE(menuBar == plain.picture.copy(0, 0, plain.picture.width(), 16)) << "the menu bar looks different";
}

INSTANTIATE_TEST_SUITE_P(StartUp, IgnoredScale, ::testing::ValuesIn(IgnoredScales),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that Qt multiplies, each one usable, with more than 8 for their product.
struct SettingsTogether {
    const char* name;
    std::function<void(Session&)> apply;
    QString line;
};

void PrintTo(const SettingsTogether& row, std::ostream* out) { *out << row.name; }

const SettingsTogether TooLargeTogether[] = {
    {"ScaleAndFontResolution",
     [](Session& s) {
         s.Set("QT_SCALE_FACTOR", "8");
         s.Set("QT_FONT_DPI", "768");
     },
     "tamrivo: ignoring QT_SCALE_FACTOR=\"8\" and QT_FONT_DPI=\"768\", which together scale by 64, more than 8\n"},
    {"ScaleAndScreenScale",
     [](Session& s) {
         s.Set("QT_SCALE_FACTOR", "8");
         s.Set("QT_SCREEN_SCALE_FACTORS", "8");
     },
     "tamrivo: ignoring QT_SCALE_FACTOR=\"8\" and QT_SCREEN_SCALE_FACTORS=\"8\", which together scale by 64, more than 8\n"},
};

using ScalesTogether = ScaleOnXServer<SettingsTogether>;

TEST_P(ScalesTogether, AreNamedInOneLineAndTheGameStartsAsIfTheyWereUnset)
{
    const auto [plain, given] = Windows(GetParam().apply);
    ASSERT_FALSE(plain.size.isEmpty()) << "no window without the settings";
    EXPECT_EQ(given.said.toStdString(), GetParam().line.toStdString());
    EXPECT_EQ(given.size, plain.size);
}

INSTANTIATE_TEST_SUITE_P(StartUp, ScalesTogether, ::testing::ValuesIn(TooLargeTogether),
                         [](const auto& info) { return std::string(info.param.name); });

// The X resource Xft.dpi sets the screen's ratio with no variable at all; Qt multiplies it by
// the variables' scale.
struct ScreenResolution {
    const char* name;
    const char* resources;
    std::function<void(Session&)> apply;
    qreal ratio;  // below 0: refused, as minus the ratio it would be
};

void PrintTo(const ScreenResolution& row, std::ostream* out) { *out << row.name; }

const ScreenResolution ScreenResolutions[] = {
    {"SixtyFourTimesTheStandard", "Xft.dpi: 6144\n", [](Session&) {}, -64},
    {"TwiceTheStandardByEight", "Xft.dpi: 192\n", [](Session& s) { s.Set("QT_SCALE_FACTOR", "8"); }, -16},
    {"EightTimesTheStandard", "Xft.dpi: 768\n", [](Session&) {}, 8},
    {"TwiceTheStandardByFour", "Xft.dpi: 192\n", [](Session& s) { s.Set("QT_SCALE_FACTOR", "4"); }, 8},
};

class ScreenResolutionOnXServer : public ScaleOnXServer<ScreenResolution> {
protected:
    void SetResources(const char* resources)
    {
        QProcess xrdb;
        xrdb.start("xrdb", {"-display", Server().Display(), "-override", "-"});
        ASSERT_TRUE(xrdb.waitForStarted(5000));
        xrdb.write(resources);
        xrdb.closeWriteChannel();
        ASSERT_TRUE(xrdb.waitForFinished(5000));
        ASSERT_EQ(xrdb.exitCode(), 0) << xrdb.readAllStandardError().toStdString();
    }
};

TEST_P(ScreenResolutionOnXServer, IsDrawnAtUpToEightOrRefusedInOneLine)
{
    tamrivo::testing::NeedOrSkip(!QStandardPaths::findExecutable("xrdb").isEmpty(), "xrdb (Debian's x11-xserver-utils)");
    if (IsSkipped() || HasFatalFailure()) return;
    const Shown plain = Window();
    ASSERT_FALSE(plain.size.isEmpty()) << "no window without the resources";
    SetResources(GetParam().resources);
    GetParam().apply(session);
    if (GetParam().ratio > 0) {
        const Shown given = Window();
        EXPECT_EQ(given.said.toStdString(), "");
        EXPECT_EQ(given.size, (QSizeF(plain.size) * GetParam().ratio).toSize());
        return;
    }
    auto game = session.Start();
    ASSERT_TRUE(Ends(*game, 10000)) << "the game kept running";
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit) << "the game crashed";
    EXPECT_EQ(game->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(game->readAllStandardError());
    const QString line = QString("tamrivo: the screen's ratio of %1 is more than 8").arg(-GetParam().ratio);
    EXPECT_TRUE(said.startsWith(line) && said.endsWith('\n') && said.count('\n') == 1) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartUp, ScreenResolutionOnXServer, ::testing::ValuesIn(ScreenResolutions),
                         [](const auto& info) { return std::string(info.param.name); });

using TakenScale = ScaleOnXServer<TakenSetting>;

TEST_P(TakenScale, DrawsTheWindowAtItsRatioWithoutAWord)
{
    const auto [plain, given] = Windows();
    ASSERT_FALSE(plain.size.isEmpty()) << "no window without the setting";
    EXPECT_EQ(given.said.toStdString(), "");
    EXPECT_EQ(given.size, (QSizeF(plain.size) * GetParam().ratio).toSize());
}

INSTANTIATE_TEST_SUITE_P(StartUp, TakenScale, ::testing::ValuesIn(TakenScales),
                         [](const auto& info) { return std::string(info.param.name); });

// With no session bus in the environment, libdbus (with dbus-x11 installed) would launch one for
// the game on an X display: a daemon that outlives it, files in the home and runtime folders,
// and seconds of waiting where the home folder cannot be written.
const Environment Homes[] = {
    {"WritableHome", [](Session&) {}, {}},
    {"UnwritableHome", [](Session& s) { s.Set("HOME", "/proc"); }, {}},
};

class WithoutSessionBus : public OnXServer, public ::testing::WithParamInterface<Environment> {};

TEST_P(WithoutSessionBus, TheGameLaunchesNoBusOfItsOwn)
{
    tamrivo::testing::NeedOrSkip(!QStandardPaths::findExecutable("dbus-launch").isEmpty(),
                                 "dbus-launch (Debian's dbus-x11), through which a bus would be launched");
    if (IsSkipped() || HasFatalFailure()) return;
    session.Unset("DBUS_SESSION_BUS_ADDRESS");
    GetParam().apply(session);
    // Whatever the game starts inherits its environment, and this entry is the session's own.
    const QString mark = "XDG_RUNTIME_DIR=" + session.RuntimeFolder();
    auto game = session.Start();
    std::string helpers;
    QElapsedTimer timer;
    timer.start();
    while (Server().ShownWindow(0) == 0 && timer.elapsed() < 10000) helpers += ProcessesWithEnvironment(mark, game->processId());
    ASSERT_NE(Server().ShownWindow(0), 0u) << "no window";
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    helpers += ProcessesWithEnvironment(mark);
    EXPECT_EQ(helpers, "") << "programs started by the game";
    EXPECT_EQ(session.FilesLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(StartUp, WithoutSessionBus, ::testing::ValuesIn(Homes),
                         [](const auto& info) { return std::string(info.param.name); });

// A bus that the session has is used as before: it is where a screen reader is found.
void ExpectTheGameOnTheBus(const Session& session, const XServer& server, const BusDaemon& bus)
{
    ASSERT_FALSE(bus.Address().isEmpty()) << "no bus daemon";
    auto game = session.Start();
    ASSERT_NE(server.ShownWindow(), 0u) << "no window";
    EXPECT_TRUE(bus.HasClient(game->processId())) << "the game is not on the session's bus";
    Kill(*game);
}

TEST_F(OnXServer, TheGameIsOnTheBusThatTheEnvironmentNames)
{
    ExpectTheGameOnTheBus(session, Server(), tamrivo::testing::PrivateSessionBus());
}

TEST_F(OnXServer, TheGameIsOnTheUserBusInTheRuntimeFolder)
{
    const BusDaemon userBus("unix:path=" + session.RuntimeFolder() + "/bus");
    session.Unset("DBUS_SESSION_BUS_ADDRESS");
    ExpectTheGameOnTheBus(session, Server(), userBus);
}

// A session bus that takes connections and never answers, or answers only part of what a
// connection asks first: a frozen daemon, or a listener that accepts and keeps silent. The window
// comes at once all the same, out of reach of screen readers.
enum class BusSays {
    Nothing,
    TheAuthentication,   // "OK" to the first line, then silence
    AllButHello,         // the whole handshake, but no reply to the first message
};

class SilentListener {
public:
    explicit SilentListener(BusSays says = BusSays::Nothing) : says_(says), path_(folder_.filePath("bus"))
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path_).constData(), sizeof address.sun_path);
        const bool listens = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0;
        EXPECT_TRUE(listens) << path_.toStdString();
        if (listens) accepter_ = std::thread([this] { Accept(); });
    }
    ~SilentListener()
    {
        stop_ = true;
        if (accepter_.joinable()) accepter_.join();
        for (int fd : accepted_) ::close(fd);
        ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    QString Address() const { return "unix:path=" + path_; }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            accepted_.push_back(client);
            if (says_ != BusSays::Nothing) AnswerTheHandshake(client);
        }
    }

    // Each line of the handshake answered in turn, as far as the bus goes; then silence.
    void AnswerTheHandshake(int client) const
    {
        const std::string answers[] = {"OK 0123456789abcdef0123456789abcdef\r\n", "AGREE_UNIX_FD\r\n"};
        const std::size_t lines = says_ == BusSays::AllButHello ? 2 : 1;
        std::string heard;
        for (std::size_t answered = 0; answered < lines && !stop_;) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) != 1) continue;
            char said[256];
            const ssize_t got = ::recv(client, said, sizeof said, 0);
            if (got <= 0) return;
            heard.append(said, static_cast<std::size_t>(got));
            for (std::size_t at = heard.find("\r\n"); at != std::string::npos && answered < lines; at = heard.find("\r\n")) {
                heard.erase(0, at + 2);
                ::send(client, answers[answered].data(), answers[answered].size(), MSG_NOSIGNAL);
                ++answered;
            }
        }
    }

    BusSays says_;
    QTemporaryDir folder_;
    QString path_;
    int fd_ = -1;
    std::atomic<bool> stop_ = false;
    std::vector<int> accepted_;
    std::thread accepter_;
};

// A second at most on a quiet machine; others' tests share this one.
// The fault this guards against is libdbus's own wait for a bus, 25 s; the default bound leaves
// a loaded machine room and still catches it.
void ExpectTheWindowAtOnceWithoutTheBus(Session& session, const XServer& server, const QString& address,
                                        qint64 mostMs = 10000)
{
    ASSERT_FALSE(address.isEmpty()) << "no bus";
    session.Set("DBUS_SESSION_BUS_ADDRESS", address);
    QElapsedTimer timer;
    timer.start();
    auto game = session.Start();
    const unsigned long window = server.ShownWindow(20000);
    const qint64 shownAfter = timer.elapsed();
    ASSERT_NE(window, 0u) << "no window within 20 s";
    EXPECT_LT(shownAfter, mostMs) << "the window came after " << shownAfter << " ms";
    ASSERT_FALSE(server.SettledPicture(window).isNull()) << "the window is not painted";
    game->terminate();
    ASSERT_TRUE(Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    const QString said = QString::fromLocal8Bit(game->readAllStandardError());
    EXPECT_TRUE(said.startsWith("tamrivo: the session bus \"" + address.left(40)) && said.count('\n') == 1 &&
                said.endsWith(" did not answer within 400 ms; the game starts without it, out of reach of screen readers\n"))
        << said.toStdString();
}

TEST_F(OnXServer, AFrozenSessionBusDoesNotKeepTheWindowAway)
{
    const BusDaemon bus;
    bus.Signal(SIGSTOP);
    ExpectTheWindowAtOnceWithoutTheBus(session, Server(), bus.Address());
}

TEST_F(OnXServer, ASilentSessionBusDoesNotKeepTheWindowAway)
{
    const SilentListener bus;
    ExpectTheWindowAtOnceWithoutTheBus(session, Server(), bus.Address());
}

// A bus that answers part of the handshake is treated as one that answers none of it: the window
// comes within the bus's time to answer and an ordinary start, timed here with a working bus.
std::string NameOf(BusSays says) { return says == BusSays::AllButHello ? "AllButHello" : "OnlyTheAuthentication"; }
void PrintTo(BusSays says, std::ostream* out) { *out << NameOf(says); }

class HalfAnsweringSessionBus : public OnXServer, public ::testing::WithParamInterface<BusSays> {};

TEST_P(HalfAnsweringSessionBus, DoesNotKeepTheWindowAway)
{
    QElapsedTimer ordinary;
    ordinary.start();
    auto plain = session.Start();
    ASSERT_NE(Server().ShownWindow(5000), 0u) << "no window with a working bus";
    const qint64 ordinaryStart = ordinary.elapsed();
    Kill(*plain);

    // The bus has 400 ms to answer; the ordinary start is timed once, on a machine that others
    // share: a second to spare.
    const SilentListener bus(GetParam());
    ExpectTheWindowAtOnceWithoutTheBus(session, Server(), bus.Address(), ordinaryStart + 400 + 1000);
}

INSTANTIATE_TEST_SUITE_P(StartUp, HalfAnsweringSessionBus, ::testing::Values(BusSays::TheAuthentication, BusSays::AllButHello),
                         [](const auto& info) { return NameOf(info.param); });

// Whether process `pid` ignores `signal`, as /proc tells it ("SigIgn:" and a mask in hex).
bool Ignores(qint64 pid, int signal)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// Started with nohup, or as a shell's background job, the game outlives the terminal: the hang-up
// (or the interrupt) it was started ignoring stays ignored. Otherwise it ends the game cleanly.
TEST(StartUp, AQuitSignalIgnoredSinceTheStartStaysIgnored)
{
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGINT");
        Session session;
        auto ignoring = session.StartIgnoring(signal);
        ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(ignoring->processId(), true)) << "the event loop did not run";
        EXPECT_TRUE(Ignores(ignoring->processId(), signal)) << "the game took over the signal it was started ignoring";
        ::kill(static_cast<pid_t>(ignoring->processId()), signal);
        EXPECT_TRUE(tamrivo::testing::WaitsInOneCall(ignoring->processId(), true)) << "the signal ended the game";
        EXPECT_EQ(ignoring->state(), QProcess::Running);
        Kill(*ignoring);

        auto catching = session.Start();
        ASSERT_TRUE(tamrivo::testing::WaitsInOneCall(catching->processId(), true)) << "the event loop did not run";
        EXPECT_FALSE(Ignores(catching->processId(), signal));
        ::kill(static_cast<pid_t>(catching->processId()), signal);
        ASSERT_TRUE(Ends(*catching)) << "the signal did not end the game";
        EXPECT_EQ(catching->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(catching->exitCode(), 0);
        EXPECT_EQ(session.FilesLeft(), "") << "the game did not end cleanly";
    }
}

// A termination request in the first moments of a start, before the event loop runs, ends it at
// once; the folder that the start makes while Qt starts must go with it.
TEST(StartUp, StartsEndedInTheirFirstMomentsLeaveNoFolder)
{
    Session session;
    session.Unset("XDG_RUNTIME_DIR");  // so that the start makes one
    constexpr int QuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
    for (int start = 0; start < 90; ++start) {
        auto game = session.Start();
        // Spread over the first 120 ms, where the start makes, uses and removes the folder.
        QThread::usleep(static_cast<unsigned long>((start * 37 % 121) * 1000));
        ::kill(static_cast<pid_t>(game->processId()), QuitSignals[start % 3]);
        ASSERT_TRUE(Ends(*game)) << "start " << start << " kept running";
        ASSERT_EQ(session.FilesLeft(), "") << "after start " << start;
    }
}

}  // namespace
