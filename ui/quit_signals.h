// SPDX-License-Identifier: MIT
// A termination request from the system closes the window the ordinary way, so that a logout
// or a kill from the terminal still ends the program cleanly and leaves no lock behind.
#pragma once

class QWidget;

namespace tamrivo {

class QuitSignals {
public:
    // Catches the signals from now on; one that comes early waits until CloseOnSignal.
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    void CloseOnSignal(QWidget& window);
};

}  // namespace tamrivo
