// SPDX-License-Identifier: MIT
#include "toolkit_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Qt reports a platform plugin that cannot be created with qFatal, which prints a page about
// reinstalling and then aborts (status 134, a core dump). qFatal first calls the installed
// message handler, and a handler may end the program itself: that is the one documented hook
// that sees the failure however Qt chose and tried its platforms, so no guess at Qt's own
// choice is needed.
// The game has no messages for its player, so the handler also keeps Qt's warnings unsaid for
// the whole run (a platform it tried on its way to one that works, a size hint the platform
// ignores). Debug output still passes: only a user's own request (QT_LOGGING_RULES,
// QT_DEBUG_PLUGINS) turns it on. A fatal error after the start is Qt's to report as usual.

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
        add("Qt platform \"" + platform + "\"");
    }
#ifdef _WIN32
    add("the Windows desktop");
#else
    if (const std::string wayland = Environment("WAYLAND_DISPLAY"); !wayland.empty()) {
        add("Wayland display \"" + wayland + "\"");
    }
    const std::string x11 = Environment("DISPLAY");
    add(x11.empty() ? "no X11 display is set" : "X11 display \"" + x11 + "\"");
#endif
    return tried;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && starting) {
        const std::string line = "tamrivo: no window system could be opened (" + WhatWasTried() + ")\n";
        std::fputs(line.c_str(), stderr);
        // Nothing is open that needs closing; the kernel releases the one-copy mark.
        std::_Exit(1);
    }
    if ((type == QtDebugMsg || type == QtFatalMsg) && qtHandler != nullptr) qtHandler(type, context, message);
}

}  // namespace

std::unique_ptr<QApplication> StartToolkit(const char* programName)
{
    // QApplication keeps references to both for its whole life.
    static int argumentCount = 1;
    static std::string name = programName != nullptr && *programName != '\0' ? programName : "tamrivo";
    static char* arguments[] = {name.data(), nullptr};

    qtHandler = qInstallMessageHandler(OnQtMessage);
    auto application = std::make_unique<QApplication>(argumentCount, arguments);
    starting = false;
    return application;
}

}  // namespace tamrivo
