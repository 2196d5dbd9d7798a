// SPDX-License-Identifier: MIT
// A termination request from the system closes the window the ordinary way, so that a logout
// or a kill from the terminal still ends the program cleanly and leaves no lock behind.
#pragma once

class QWidget;

namespace tamrivo {

class QuitSignals {
public:
    // Catches the signals from now on. Until the event loop runs, one ends the program at once
    // with status 0: nothing is shown or kept yet, and the start may be waiting on a window
    // system that never answers.
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Once the event loop runs, the first request closes `window`; later ones change nothing.
    void CloseOnSignal(QWidget& window);
};

}  // namespace tamrivo
