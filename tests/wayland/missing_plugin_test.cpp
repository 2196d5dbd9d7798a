// SPDX-License-Identifier: MIT
// A Wayland desktop where Qt has no Wayland plugin: the game's one line says what to install.
// The plugin is hidden from the game alone, in a mount namespace of its own, where a folder of
// copies of every other platform plugin covers Qt's.
#include "tests/support/game_process.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using tamrivo::testing::Ends;
using tamrivo::testing::Session;
using tamrivo::testing::WaylandCompositor;

struct Start {
    const char* name;
    bool pluginHidden;
    const char* platform;  // QT_QPA_PLATFORM; none when null
    bool namesThePackage;
};

void PrintTo(const Start& row, std::ostream* out) { *out << row.name; }

const Start Starts[] = {
    {"PluginHidden", true, nullptr, true},
    {"PluginHiddenAndWaylandAsked", true, "wayland", true},
    // Someone who chose X11 has no use for the Wayland plugin.
    {"PluginHiddenButX11Asked", true, "xcb", false},
    // The plugin is there: what failed is something else.
    {"PluginPresentButWaylandAskedWithoutRuntimeFolder", false, "wayland", false},
};

// sh -c SCRIPT sh PLUGINS GAME: the game, with Qt's platform plugins but the Wayland ones.
const char* const WithoutWaylandPlugin =
    "set -e; plugins=$1; hidden=$(mktemp -d); "
    "for plugin in \"$plugins\"/*; do case ${plugin##*/} in libqwayland*) ;; *) cp \"$plugin\" \"$hidden\" ;; esac; done; "
    "mount --bind \"$hidden\" \"$plugins\"; exec \"$2\"";

class WaylandWithoutPlugin : public ::testing::TestWithParam<Start> {
protected:
    Session session;
};

TEST_P(WaylandWithoutPlugin, TheOneLineNamesThePackageToInstallWhereItIsMissing)
{
    tamrivo::testing::NeedOrSkip(WaylandCompositor::Available(), "weston and Qt's Wayland plugin (qt6-wayland)");
    if (IsSkipped() || HasFatalFailure()) return;
    const WaylandCompositor compositor(session.RuntimeFolder());
    ASSERT_TRUE(compositor.Started()) << "weston did not start";
    const Start& start = GetParam();
    session.Set("WAYLAND_DISPLAY", compositor.Display());
    if (start.platform != nullptr) {
        session.Set("QT_QPA_PLATFORM", start.platform);
    } else {
        session.Unset("QT_QPA_PLATFORM");
    }
    // The plugin present, the Wayland start fails for want of the compositor's folder.
    if (!start.pluginHidden) session.Unset("XDG_RUNTIME_DIR");
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    const QStringList unshare = ::geteuid() == 0 ? QStringList{"unshare", "-m"} : QStringList{"unshare", "-rm"};
    auto game = start.pluginHidden ? session.StartThrough(unshare + QStringList{"sh", "-c", WithoutWaylandPlugin, "sh", plugins})
                                   : session.Start();
    ASSERT_TRUE(Ends(*game, 10000)) << "the game kept running";
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit) << "the game crashed or aborted";
    EXPECT_EQ(game->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(game->readAllStandardError());
    EXPECT_TRUE(said.startsWith("tamrivo: no window system could be opened (")) << said.toStdString();
    EXPECT_EQ(said.count('\n'), 1) << "not one line: " << said.toStdString();
    EXPECT_EQ(said.contains("install qt6-wayland"), start.namesThePackage) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartUp, WaylandWithoutPlugin, ::testing::ValuesIn(Starts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
