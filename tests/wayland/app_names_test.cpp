// SPDX-License-Identifier: MIT
// The three names by which a desktop ties the game's window to its menu entry and icon agree:
// the entry's file name, the window's app_id on Wayland and its WM_CLASS on X11. And on a
// Wayland desktop the game is native, whether or not an X display is set too.
#include "tests/support/game_process.h"
#include "tests/support/x_server_fixture.h"
#include "tests/wayland/on_sway.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tamrivo::testing::OnSway;
using tamrivo::testing::OnXServer;
using tamrivo::testing::XServer;

// "org.example.Game" for the entry "org.example.Game.desktop".
QString MenuEntryName()
{
    return QFileInfo(TAMRIVO_DESKTOP_TEMPLATE).fileName().remove(QRegularExpression("\\.desktop\\.in$"));
}

QString MenuEntryValue(const QString& key)
{
    QFile entry(TAMRIVO_DESKTOP_TEMPLATE);
    if (!entry.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression line("^" + key + "=(.*)$", QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry.readAll())).captured(1);
}

using AppNamesOnWayland = OnSway;

TEST_F(AppNamesOnWayland, TheWindowsAppIdIsTheMenuEntrysName)
{
    auto game = session.Start();
    const auto view = Desktop().ViewOf(game->processId());
    ASSERT_TRUE(view.has_value()) << "no window of the game on sway: " << game->readAllStandardError().toStdString();
    EXPECT_EQ(view->appId.toStdString(), MenuEntryName().toStdString());
    EXPECT_EQ(view->title.toStdString(), "Tamrivo");
}

using AppNamesOnX11 = OnXServer;

// A dock on X11 finds the entry by its StartupWMClass, which is the class in WM_CLASS.
TEST_F(AppNamesOnX11, TheWindowsClassIsTheMenuEntrysStartupWMClass)
{
    auto game = session.Start();
    const unsigned long window = Server().ShownWindow();
    ASSERT_NE(window, 0u) << game->readAllStandardError().toStdString();
    QProcess xprop;
    xprop.start("xprop", {"-display", Server().Display(), "-id", QString::number(window), "WM_CLASS"});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    // WM_CLASS(STRING) = "instance", "class"
    const QString answer = QString::fromLatin1(xprop.readAllStandardOutput());
    const QString windowClass = QRegularExpression("\", \"([^\"]*)\"").match(answer).captured(1);
    ASSERT_FALSE(MenuEntryValue("StartupWMClass").isEmpty()) << "the menu entry names no StartupWMClass";
    EXPECT_EQ(windowClass.toStdString(), MenuEntryValue("StartupWMClass").toStdString()) << answer.toStdString();
}

// Qt would take Xwayland where the X display is set and its Wayland plugin is missing; with the
// plugin the game is a Wayland client of its own, with or without DISPLAY.
class NativeOnWayland : public OnSway, public ::testing::WithParamInterface<bool> {};

TEST_P(NativeOnWayland, TheGameIsAWaylandClientOfItsOwn)
{
    std::optional<XServer> x11;
    if (GetParam()) {
        tamrivo::testing::NeedOrSkip(XServer::Available(), "Xvfb");
        if (IsSkipped() || HasFatalFailure()) return;
        x11.emplace();
        ASSERT_TRUE(x11->Started()) << "Xvfb did not start";
        session.Set("DISPLAY", x11->Display());
    }
    auto game = session.Start();
    const auto view = Desktop().ViewOf(game->processId());
    ASSERT_TRUE(view.has_value()) << "no window of the game on sway: " << game->readAllStandardError().toStdString();
    EXPECT_EQ(view->shell.toStdString(), "xdg_shell");
    if (x11) {
        EXPECT_EQ(x11->ShownWindow(0), 0u) << "the game showed a window on the X display as well";
    }
    game->terminate();
    ASSERT_TRUE(tamrivo::testing::Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Wayland, NativeOnWayland, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAnXDisplayToo" : "WaylandAlone"; });

}  // namespace
