// SPDX-License-Identifier: MIT
// A private sway on its headless back end, and what tests ask of it: its windows, their focus,
// its scale, its picture and its activation tokens.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace tamrivo::testing {

// sway refuses to run as root, so under root it runs as the user "nobody" and the test's own
// programs reach it by the socket's full path; clients of any user may connect there.
class SwayDesktop {
public:
    // sway, swaymsg, grim and Qt's Wayland plugin.
    static bool Available();

    // Who draws a window's title bar: sway draws none, or the program its own.
    enum class TitleBars { None, Program };

    // One output of 1920 x 1200 at scale 1; windows take the focus when they ask with a token.
    explicit SwayDesktop(TitleBars titleBars = TitleBars::None);
    ~SwayDesktop();
    SwayDesktop(const SwayDesktop&) = delete;
    SwayDesktop& operator=(const SwayDesktop&) = delete;

    bool Started() const { return started_; }
    // The socket's full path, for WAYLAND_DISPLAY.
    const QString& Display() const { return display_; }

    struct View {
        qint64 pid = 0;
        QString appId;
        QString title;
        QString shell;  // "xdg_shell" for a native Wayland window
        bool focused = false;
    };
    // Every window on the desktop now.
    std::vector<View> Views() const;
    // Process `pid`'s window once it is shown; nothing if none is within `timeoutMs`.
    std::optional<View> ViewOf(qint64 pid, int timeoutMs = 10000) const;
    // True once process `pid`'s window has the focus; false if not within `timeoutMs`.
    bool Focuses(qint64 pid, int timeoutMs = 10000) const;

    // A sway command, as swaymsg sends it; false if sway refused it.
    bool Command(const QString& command) const;
    // The output's pixels, once two pictures in a row agree; null if they never do.
    QImage SettledPicture() const;
    // A token for `appId` as a launcher gets one: from sway's own exec where it gives one, else
    // asked for as a launcher asks (activation_token.cpp).
    QString ActivationToken(const QString& appId) const;

    // Clicks at `place` of the output (at scale 1) again and again, with a mouse of its own,
    // until the process is ended; null if it could not start (tests/support/pointer_clicks.cpp).
    std::unique_ptr<QProcess> ClickRepeatedly(QPoint place) const;

    // Another program's window (weston-flower), which takes the focus; null if none showed.
    std::unique_ptr<QProcess> OpenOtherWindow() const;

private:
    QProcessEnvironment ClientEnvironment() const;
    QByteArray Run(const QString& program, const QStringList& arguments, bool* succeeded = nullptr) const;

    QTemporaryDir folder_;
    QProcess server_;
    QString display_;
    QString ipcSocket_;
    bool started_ = false;
};

}  // namespace tamrivo::testing
