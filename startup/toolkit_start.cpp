// SPDX-License-Identifier: MIT
#include "startup/toolkit_start.h"

#include "assets/picture_table.h"
#include "startup/end_at_once.h"
#include "startup/quoted_text.h"
#include "startup/scale_settings.h"
#include "accessibility/screen_reader_keys.h"

#ifndef _WIN32
#include "startup/runtime_folder.h"
#include "startup/session_bus.h"
#endif

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// The message handler is the one hook that sees every failure to start, however Qt chose its
// platform, and it keeps Qt's warnings unsaid; an exit hook and the Wayland plugin's last warning
// tell a lost window system. See docs/design/startup.md.

namespace tamrivo {

namespace {

QtMessageHandler qtHandler = nullptr;
bool starting = true;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Which window system the toolkit was pointed at, from what the environment gave it.
std::string WhatWasTried()
{
    std::string tried;
    const auto add = [&tried](const std::string& part) { tried += (tried.empty() ? "" : ", ") + part; };
    if (const std::string platform = Environment("QT_QPA_PLATFORM"); !platform.empty()) {
        add("Qt platform " + Quoted(platform));
    }
#ifdef _WIN32
    add("the Windows desktop");
#else
    if (const std::string wayland = Environment("WAYLAND_DISPLAY"); !wayland.empty()) {
        add("Wayland display " + Quoted(wayland));
    }
    const std::string x11 = Environment("DISPLAY");
    add(x11.empty() ? "no X11 display is set" : "X11 display " + Quoted(x11));
#endif
    return tried;
}

#ifndef _WIN32
// Qt finds its platform plugins in its own plugin folder and in those of QT_PLUGIN_PATH.
bool HasWaylandPlugin()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& folder : folders) {
        const QDir platforms(folder + QLatin1String("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) return true;
    }
    return false;
}
#endif

// A desktop with Wayland alone opens no window when Qt lacks its plugin for it, and the package
// that brings it is often not installed: the line names it.
std::string WhatIsMissing()
{
#ifndef _WIN32
    const std::string platform = Environment("QT_QPA_PLATFORM");
    const bool waylandWanted = platform.empty() || platform.find("wayland") != std::string::npos;
    if (!Environment("WAYLAND_DISPLAY").empty() && waylandWanted && !HasWaylandPlugin()) {
        return "; Qt has no Wayland plugin: install qt6-wayland";
    }
#endif
    return "";
}

[[noreturn]] void EndForNoWindowSystem()
{
    const std::string line = "tamrivo: no window system could be opened (" + WhatWasTried() + ")" + WhatIsMissing() + "\n";
    std::fputs(line.c_str(), stderr);
    EndAtOnce(1);
}

// The window would take gigabytes at such a ratio, and the game draws at none above it.
[[noreturn]] void EndForRatioBeyondReach(double ratio)
{
    char line[200];
    std::snprintf(line, sizeof line,
                  "tamrivo: the screen's ratio of %g is more than %g, the most the game draws at (see Xft.dpi and QT_SCALE_FACTOR)\n",
                  ratio, LargestScreenRatio);
    std::fputs(line, stderr);
    EndAtOnce(1);
}

void SayTheConnectionWasLost()
{
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) std::fputs("tamrivo: the connection to the window system was lost\n", stderr);
}

// The game never calls exit() while the application object exists; Qt does when the window
// system goes away, with a status of its choosing (1 or -1), so the game picks its own.
void OnExit()
{
#ifndef _WIN32
    RemoveStartUpRuntimeFolder();
#endif
    if (QCoreApplication::instance() == nullptr) return;
    SayTheConnectionWasLost();
    EndAtOnce(1);
}

bool IsWaylandConnectionLost(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection"));
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && starting) EndForNoWindowSystem();
    // Qt's Wayland plugin ends the program right after this warning, on some versions with
    // _exit(), which runs no exit hook; the game ends first, with its own line and status.
    if (IsWaylandConnectionLost(type, message)) {
        SayTheConnectionWasLost();
        EndAtOnce(1);
    }
    if ((type == QtDebugMsg || type == QtFatalMsg) && qtHandler != nullptr) qtHandler(type, context, message);
}

std::unique_ptr<QApplication> MakeApplication(int& argumentCount, char** arguments)
{
#ifndef _WIN32
    ChooseTheSessionBus();
    const StartUpRuntimeFolder runtimeFolder;
#endif
    return std::make_unique<GameApplication>(argumentCount, arguments);
}

}  // namespace

std::unique_ptr<QApplication> StartToolkit(const char* programName)
{
    // QApplication keeps references to both for its whole life.
    static int argumentCount = 1;
    static std::string name = programName != nullptr && *programName != '\0' ? programName : "tamrivo";
    static char* arguments[] = {name.data(), nullptr};

    DropUnusableScaleSettings();
    qtHandler = qInstallMessageHandler(OnQtMessage);
    std::atexit(OnExit);
    auto application = MakeApplication(argumentCount, arguments);
    if (QGuiApplication::screens().isEmpty()) EndForNoWindowSystem();
    if (const std::optional<double> ratio = RatioBeyondReach()) EndForRatioBeyondReach(*ratio);
    starting = false;
    return application;
}

}  // namespace tamrivo
