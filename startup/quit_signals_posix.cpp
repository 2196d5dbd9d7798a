// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP, caught through a pipe that the event loop watches.
#include "startup/quit_signals.h"

#include "startup/end_at_once.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tamrivo {

namespace {

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may do next to nothing, so it only writes a byte that the event loop reads.
int signalPipe[2] = {-1, -1};
// Set once the event loop reads the pipe. Before that the program may be stuck anywhere (a
// window system that does not answer), and there is nothing to close or keep.
volatile std::sig_atomic_t loopServes = 0;
// The first request is the one that counts; later ones have nothing to add, so the pipe never
// holds more than a byte and a handler never waits on it.
volatile std::sig_atomic_t requested = 0;

void OnSignal(int)
{
    if (!loopServes) {
        EndAtOnce(0);
    }
    if (requested) return;
    requested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// A signal that the program was started with ignored stays ignored: nohup and a shell's
// background jobs ask so for SIGHUP and SIGINT, which the game must outlive.
bool IgnoredSinceTheStart(int signal)
{
    struct sigaction inherited {};
    return (signal == SIGHUP || signal == SIGINT) && sigaction(signal, nullptr, &inherited) == 0 &&
           inherited.sa_handler == SIG_IGN;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Each handler runs with all three held back, so two of them never run at once.
    for (int signal : QuitSignalNumbers) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : QuitSignalNumbers) {
        if (handler == SIG_IGN || !IgnoredSinceTheStart(signal)) sigaction(signal, &action, nullptr);
    }
}

}  // namespace

QuitSignals::QuitSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) SetHandler(OnSignal);
}

// The program is ending: a request from now on has nothing left to end, and must not end it
// with the signal's own status in the middle of its shut-down.
QuitSignals::~QuitSignals()
{
    SetHandler(SIG_IGN);
    for (int& end : signalPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void QuitSignals::CloseOnSignal(QWidget& window)
{
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, &window] {
        notifier->setEnabled(false);
        window.close();
    });
    // Runs when the event loop has started; a request then closes the window the ordinary way.
    QTimer::singleShot(0, &window, [] { loopServes = 1; });
}

}  // namespace tamrivo
