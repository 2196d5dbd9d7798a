// SPDX-License-Identifier: MIT
// The running copy's side on Linux: it accepts the later starts' connections and brings its
// window forward for each whole request of its own user's.
#include "single_instance/single_instance.h"

#include "single_instance/activation_request.h"
#include "single_instance/bring_forward.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <deque>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

// The event loop watches the listening socket; nothing here ever blocks. Another user's
// connection is closed unread. A connection of this user's is read as its bytes come, and
// dropped when it sends more than a request, sends nothing for too long, or more of them wait
// than a flood of honest starts could make; its request counts once the sender has closed it.
// Accepting drains the queue, so that later starts always find room in it while the game
// runs; a bounded number per wake-up keeps a flood from starving the window.

namespace tamrivo {

namespace {

using namespace std::chrono_literals;

constexpr int MostAcceptedPerWakeUp = 64;
constexpr std::size_t MostWaitingRequests = 16;
constexpr auto PatienceWithASilentStart = 2s;
constexpr auto PauseAfterAFailedAccept = 100ms;  // out of descriptors, say: let it ease

// One connection of this user's, until its request is whole or given up.
class Request final : public QObject {
public:
    Request(int fd, QWidget& window, QObject* parent)
        : QObject(parent), fd_(fd), window_(window), readable_(fd, QSocketNotifier::Read, this)
    {
        connect(&readable_, &QSocketNotifier::activated, this, &Request::ReadWhatCame);
        QTimer::singleShot(PatienceWithASilentStart, this, &Request::GiveUp);
        ReadWhatCame();
    }
    ~Request() override { ::close(fd_); }

    bool Finished() const { return finished_; }

    void GiveUp()
    {
        finished_ = true;
        readable_.setEnabled(false);
        deleteLater();
    }

private:
    void ReadWhatCame()
    {
        char chunk[512];
        while (!finished_) {
            const ssize_t count = ::read(fd_, chunk, sizeof chunk);
            if (count > 0) {
                received_.append(chunk, static_cast<std::size_t>(count));
                if (received_.size() > MaxActivationRequestLength) GiveUp();
            } else if (count == 0) {
                if (const auto request = Decode(received_)) BringForward(window_, *request);
                GiveUp();
            } else if (errno != EINTR) {
                if (errno != EAGAIN) GiveUp();
                return;
            }
        }
    }

    int fd_;
    QWidget& window_;
    QSocketNotifier readable_;
    std::string received_;
    bool finished_ = false;
};

class LaterStarts final : public QObject {
public:
    LaterStarts(int listener, QWidget& window)
        : QObject(&window), listener_(listener), window_(window), acceptable_(listener, QSocketNotifier::Read, this)
    {
        connect(&acceptable_, &QSocketNotifier::activated, this, &LaterStarts::AcceptWaiting);
        AcceptWaiting();  // the starts that came before the window was there
    }

private:
    void AcceptWaiting()
    {
        for (int accepted = 0; accepted < MostAcceptedPerWakeUp; ++accepted) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EAGAIN) PauseAccepting();
                return;
            }
            if (FromThisUser(fd)) {
                Wait(new Request(fd, window_, this));
            } else {
                ::close(fd);
            }
        }
    }

    static bool FromThisUser(int fd)
    {
        ucred credentials{};
        socklen_t length = sizeof credentials;
        return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof credentials &&
               credentials.uid == ::geteuid();
    }

    void Wait(Request* request)
    {
        std::erase_if(waiting_, [](const QPointer<Request>& waiting) { return waiting.isNull() || waiting->Finished(); });
        if (request->Finished()) return;
        if (waiting_.size() >= MostWaitingRequests) {
            waiting_.front()->GiveUp();
            waiting_.pop_front();
        }
        waiting_.emplace_back(request);
    }

    void PauseAccepting()
    {
        acceptable_.setEnabled(false);
        QTimer::singleShot(PauseAfterAFailedAccept, this, [this] { acceptable_.setEnabled(true); });
    }

    int listener_;
    QWidget& window_;
    QSocketNotifier acceptable_;
    std::deque<QPointer<Request>> waiting_;
};

}  // namespace

void SingleInstance::BringForwardOnLaterStarts(QWidget& window)
{
    for (const std::intptr_t listener : {held_, folderListener_}) {
        if (listener != NotHeld) new LaterStarts(static_cast<int>(listener), window);
    }
}

}  // namespace tamrivo
