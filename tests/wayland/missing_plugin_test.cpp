// SPDX-License-Identifier: MIT
// A Wayland desktop where Qt has no Wayland plugin: the game's one line says what to install.
// The plugin is hidden from a copy of the game alone: a qt.conf beside the copy gives Qt a plugin
// folder that holds every plugin of Qt's own but the Wayland platforms.
#include "tests/support/game_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

// Qt's plugin folder again in `folder`, each plugin a link to Qt's own, but for the Wayland
// platforms; false if it could not be made.
bool PluginsWithoutWayland(const QString& folder)
{
    const QDir qts(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    QDirIterator plugins(qts.path(), QDir::Files, QDirIterator::Subdirectories);
    while (plugins.hasNext()) {
        const QString plugin = plugins.next();
        const QString relative = qts.relativeFilePath(plugin);
        if (relative.startsWith("platforms/libqwayland")) continue;
        const QString link = folder + "/" + relative;
        if (!QDir().mkpath(QFileInfo(link).path()) || !QFile::link(plugin, link)) return false;
    }
    return true;
}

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
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    if (start.pluginHidden) {
        ASSERT_TRUE(PluginsWithoutWayland(copy.filePath("plugins")));
        QFile conf(copy.filePath("qt.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPlugins = " + QFile::encodeName(copy.filePath("plugins")) + "\n");
    }
    auto game = start.pluginHidden ? session.StartCopyIn(copy.path()) : session.Start();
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
