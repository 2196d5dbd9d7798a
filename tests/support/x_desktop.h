// SPDX-License-Identifier: MIT
// A private X server with a real window manager (openbox), and what tests ask of its windows.
#pragma once

#include "tests/support/game_process.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamrivo::testing {

// The window manager decides what is shown, minimised and active, as on a desktop; every
// question goes to the server over the test's own connection.
class Desktop {
public:
    static bool Available();

    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // True once the server runs and the window manager manages it.
    bool Started() const { return started_; }
    const QString& Display() const { return server_.Display(); }

    // The managed top-level windows of process `pid`, once there is one (empty after
    // `timeoutMs`, or all of them at once when `timeoutMs` is 0).
    std::vector<xcb_window_t> WindowsOf(qint64 pid, int timeoutMs = 10000);
    xcb_window_t ActiveWindow();
    bool IsMinimised(xcb_window_t window);  // iconic, or hidden in the window manager's eyes
    bool IsViewable(xcb_window_t window);
    // Polls until `condition` holds; false if it does not within `timeoutMs`.
    template <typename Condition>
    bool Within(int timeoutMs, Condition condition);

    // As the player does with the window's minimise button and with a click on a window.
    void Minimise(xcb_window_t window);
    void ClickOn(xcb_window_t window);

    // Another program's window, 800 x 600 over the whole screen, with the keyboard focus.
    xcb_window_t OpenOtherWindow();

    // The server's time now, as a launcher puts it into a startup-notification id.
    uint32_t ServerTime();
    // The startup-notification messages sent to the root window so far, whole.
    std::vector<std::string> StartupMessages();
    std::string StartupIdOf(xcb_window_t window);

    QByteArray Picture(xcb_window_t window) const { return server_.Picture(window); }

private:
    bool Manages();
    xcb_atom_t Atom(const char* name);
    std::vector<uint32_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void ReadEvents();

    XServer server_;
    // openbox writes its log under its home; the player's own stays untouched.
    QTemporaryDir windowManagerHome_;
    QProcess windowManager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t clock_ = 0;  // ours, for the server's time
    std::vector<xcb_window_t> others_;
    std::vector<std::string> startupMessages_;
    std::string partialMessage_;
    std::optional<uint32_t> lastTime_;
    bool started_ = false;
};

template <typename Condition>
bool Desktop::Within(int timeoutMs, Condition condition)
{
    for (int waited = 0;; waited += 20) {
        if (condition()) return true;
        if (waited >= timeoutMs) return false;
        ::usleep(20 * 1000);
    }
}

}  // namespace tamrivo::testing
