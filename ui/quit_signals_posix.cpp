// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP, caught through a socket pair that the event loop watches.
#include "quit_signals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tamrivo {

namespace {

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may do next to nothing, so it only writes a byte that the event loop reads.
int signalSockets[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : QuitSignalNumbers) sigaction(signal, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) == 0) SetHandler(OnSignal);
}

QuitSignals::~QuitSignals()
{
    SetHandler(SIG_DFL);
    for (int& socket : signalSockets) {
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
}

void QuitSignals::CloseOnSignal(QWidget& window)
{
    if (signalSockets[1] < 0) return;
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
        window.close();
    });
}

}  // namespace tamrivo
