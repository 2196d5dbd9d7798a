// SPDX-License-Identifier: MIT
// The running copy's side on Linux: it takes the requests that starts of the game refused since
// send through its socket, and brings its window forward for each whole request of its user's.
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
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

// The event loop watches the socket; nothing here ever blocks, and a bounded amount is done per
// wake-up, so that no flood of the user's own processes starves the window. No other user can
// enter the socket's folder; should one connect all the same (root can), it is closed unread.

namespace tamrivo {

namespace {

using namespace std::chrono_literals;

constexpr int MostAcceptedPerWakeUp = 64;
constexpr std::size_t MostWaitingRequests = 16;
constexpr auto PatienceWithASilentStart = 2s;
constexpr auto PauseAfterAFailedAccept = 100ms;  // out of descriptors, say: let it ease

enum class Reading { Whole, ToCome, Dropped };

// Reads what has come on `fd` so far, without waiting. Whole once the sender has closed the
// connection; Dropped when it sent more than a request, or the connection broke.
Reading ReadWhatCame(int fd, std::string& received)
{
    char chunk[512];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            received.append(chunk, static_cast<std::size_t>(count));
            if (received.size() > MaxActivationRequestLength) return Reading::Dropped;
        } else if (count == 0) {
            return Reading::Whole;
        } else if (errno != EINTR) {
            return errno == EAGAIN ? Reading::ToCome : Reading::Dropped;
        }
    }
}

void Answer(QWidget& window, const std::string& received)
{
    if (const auto request = Decode(received)) BringForward(window, *request);
}

// One connection of this user's whose request is still to come, until it is whole or given up.
class Request final : public QObject {
public:
    Request(int fd, std::string received, QWidget& window, QObject* parent)
        : QObject(parent), fd_(fd), window_(window), readable_(fd, QSocketNotifier::Read, this),
          received_(std::move(received))
    {
        connect(&readable_, &QSocketNotifier::activated, this, &Request::ReadMore);
        QTimer::singleShot(PatienceWithASilentStart, this, &Request::GiveUp);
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
    void ReadMore()
    {
        if (finished_) return;
        const Reading reading = ReadWhatCame(fd_, received_);
        if (reading == Reading::Whole) Answer(window_, received_);
        if (reading != Reading::ToCome) GiveUp();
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
            // A start writes its request and closes before it is accepted, as a rule: then it is
            // answered at once, at no more cost than a flood's empty connection.
            std::string received;
            const Reading reading = FromThisUser(fd) ? ReadWhatCame(fd, received) : Reading::Dropped;
            if (reading == Reading::ToCome) {
                Wait(new Request(fd, std::move(received), window_, this));
                continue;
            }
            if (reading == Reading::Whole) Answer(window_, received);
            ::close(fd);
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
    if (held_ != NotHeld) new LaterStarts(static_cast<int>(held_), window);
}

}  // namespace tamrivo
