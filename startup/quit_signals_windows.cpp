// SPDX-License-Identifier: MIT
// Windows has no termination signals to catch: its requests already take the ordinary path.
#include "startup/quit_signals.h"

// Windows asks a program to end with messages, not signals. WM_CLOSE reaches the window as its
// close event, like the close box; at the end of the session Qt answers WM_QUERYENDSESSION with
// yes and quits on WM_ENDSESSION. The running-copy mutex is the system's and goes with the
// process however it ends. So there is nothing to catch here.
namespace tamrivo {

QuitSignals::QuitSignals() = default;
QuitSignals::~QuitSignals() = default;
void QuitSignals::CloseOnSignal(QWidget&) {}

}  // namespace tamrivo
