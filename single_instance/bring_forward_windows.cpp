// SPDX-License-Identifier: MIT
// On Windows: the later start has handed this process the right to take the foreground.
#include "single_instance/bring_forward.h"

#include <QWidget>

#include <windows.h>

namespace tamrivo {

void BringForward(QWidget& window, const ActivationRequest&)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // The foreground itself, with the right that the later start handed on: for a program
    // that is not active, Qt's activation may do no more than flash its task bar button.
    ::SetForegroundWindow(reinterpret_cast<HWND>(window.winId()));
}

}  // namespace tamrivo
