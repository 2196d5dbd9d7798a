// SPDX-License-Identifier: MIT
// The running copy's side on Windows: its window answers the message that a later start posts.
#include "single_instance/single_instance.h"

#include "single_instance/bring_forward.h"
#include "single_instance/later_starts_windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <windows.h>

namespace tamrivo {

namespace {

// Qt passes the native messages of its event loop through a filter, which acts only on the
// registered message sent to the game's own window. The window owns the filter as its QObject
// parent, and the filter takes itself out of the application when destroyed. It is installed
// before the window gets its property, so a start that finds the mark finds a copy already
// listening.
class LaterStarts final : public QObject, public QAbstractNativeEventFilter {
public:
    LaterStarts(QWidget& window, UINT message) : QObject(&window), window_(window), message_(message)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~LaterStarts() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message != message_ || msg->hwnd != reinterpret_cast<HWND>(window_.winId())) return false;
        BringForward(window_, {});
        // True ends the handling here; every other message returns false above and goes on to Qt.
        return true;
    }

private:
    QWidget& window_;
    UINT message_;
};

}  // namespace

void SingleInstance::BringForwardOnLaterStarts(QWidget& window)
{
    if (held_ == NotHeld) return;
    const UINT message = ::RegisterWindowMessageW(BringForwardMessageName);
    // Zero means that registration failed: the window then stays unmarked.
    if (message == 0) return;
    new LaterStarts(window, message);
    ::SetPropW(reinterpret_cast<HWND>(window.winId()), AnswersLaterStartsProperty, reinterpret_cast<HANDLE>(1));
}

}  // namespace tamrivo
