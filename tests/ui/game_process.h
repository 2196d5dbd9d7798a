// SPDX-License-Identifier: MIT
// The built game started as separate processes, and the private X server some tests show it on.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <sys/types.h>

namespace tamrivo::testing {

// Skips a test that needs what this machine lacks, but fails it under CI (env var CI set),
// where everything a test needs is installed. Use it in SetUp or first in a test, then return
// if the test is skipped or has failed.
void NeedOrSkip(bool available, const char* what);

// Holds copies of the game back until all of them are ready to start, then lets them go at
// once. No timing is involved: the test waits for every copy's arrival, and a copy that comes
// after the opening passes straight through.
class Gate {
public:
    Gate();
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // False if fewer than `copies` copies arrived within `timeoutMs`.
    bool WaitForArrivals(int copies, int timeoutMs = 10000);
    void Open();

private:
    friend class Session;
    int gate_[2] = {-1, -1};      // every copy reads; closing the write end lets all go
    int arrival_[2] = {-1, -1};   // every copy writes a byte when it reaches the gate
};

// A session bus of the test program's own, as a desktop session gives its programs: the copies
// of the game meet no bus of the machine's, and with a bus present libdbus never launches one
// of its own. It offers no services to activate, and keeps its files out of every folder the
// tests look at. Started on first use; empty if no dbus-daemon could be started.
QString PrivateSessionBusAddress();

// Copies of the game started with the same user's environment, on Qt's offscreen platform
// unless told otherwise, and on the test program's private session bus. The user's folders are
// private and empty, so that a test sees any file the game leaves.
class Session {
public:
    Session();

    void Set(const QString& name, const QString& value) { environment_.insert(name, value); }
    void Unset(const QString& name) { environment_.remove(name); }
    void SetWorkingFolder(const QString& folder) { workingFolder_ = folder; }
    QString RuntimeFolder() const { return runtime_.path(); }

    std::unique_ptr<QProcess> Start(const QStringList& arguments = {}) const;
    // Started with the ids of another user (needs root).
    std::unique_ptr<QProcess> StartAs(uid_t user) const;
    std::unique_ptr<QProcess> StartBehind(const Gate& gate) const;

    // Every file and folder in the user's runtime, home, temporary and working folders, one
    // path a line.
    std::string FilesLeft() const;

private:
    std::unique_ptr<QProcess> Prepared() const;

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QTemporaryDir temporary_;
    QTemporaryDir working_;
    QString workingFolder_;
    QProcessEnvironment environment_;
};

// True once `game` holds the one-copy mark of user `user` (this user's by default).
bool HoldsTheMark(const QProcess& game, int timeoutMs = 10000, uid_t user = static_cast<uid_t>(-1));

// Waits for the game to end; false if it is still running after `timeoutMs`.
bool Ends(QProcess& game, int timeoutMs = 5000);
void Kill(QProcess& game);

// A display number that no X server on this machine uses.
QString UnusedDisplay();

// A private Xvfb, started with -noreset: without it the server resets whenever its last client
// leaves, and a game started in that moment finds no display.
class XServer {
public:
    static bool Available();

    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Started() const { return !display_.isEmpty(); }
    const QString& Display() const { return display_; }

    // The id of the viewable top-level window titled "Tamrivo", once there is one; 0 if none
    // shows up within `timeoutMs`.
    unsigned long ShownWindow(int timeoutMs = 10000) const;
    // The window's pixels as a PNG file's bytes.
    QByteArray Picture(unsigned long window) const;

private:
    QProcess server_;
    QString display_;
};

}  // namespace tamrivo::testing
