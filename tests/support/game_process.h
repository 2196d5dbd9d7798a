// SPDX-License-Identifier: MIT
// The built game started as separate processes, and the private X server some tests show it on.
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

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

// A session bus daemon that lets anyone of this user own and call any name. It offers no
// services to activate, and keeps its files out of every folder the tests look at.
class BusDaemon {
public:
    // Listening in a folder of its own, or at `listenAddress` ("unix:path=...").
    explicit BusDaemon(const QString& listenAddress = {});
    ~BusDaemon();
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    // Empty if no dbus-daemon could be started.
    const QString& Address() const { return address_; }
    // True once a connection of process `pid` is on the bus; false if none comes within `timeoutMs`.
    bool HasClient(qint64 pid, int timeoutMs = 10000) const;
    // SIGSTOP freezes the daemon, SIGCONT lets it go on.
    void Signal(int signal) const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// A session bus of the test program's own, as a desktop session gives its programs: the copies
// of the game meet no bus of the machine's, and with a bus present libdbus never launches one
// of its own. Started on first use.
const BusDaemon& PrivateSessionBus();
// Its address; empty if no dbus-daemon could be started.
QString PrivateSessionBusAddress();

// Copies of the game started with the same user's environment, on Qt's offscreen platform
// unless told otherwise, and on the test program's private session bus. The user's folders are
// private and empty, so that a test sees any file the game leaves.
class Session {
public:
    Session();

    void Set(const QString& name, const QString& value) { environment_.insert(name, value); }
    QString Value(const QString& name) const { return environment_.value(name); }
    void Unset(const QString& name) { environment_.remove(name); }
    void SetWorkingFolder(const QString& folder) { workingFolder_ = folder; }
    QString RuntimeFolder() const { return runtime_.path(); }
    QString HomeFolder() const { return home_.path(); }

    std::unique_ptr<QProcess> Start(const QStringList& arguments = {}) const;
    // Started with the ids of another user (needs root).
    std::unique_ptr<QProcess> StartAs(uid_t user) const;
    // Started with `signal` ignored, as nohup and a shell's background jobs start a program.
    std::unique_ptr<QProcess> StartIgnoring(int signal) const;
    std::unique_ptr<QProcess> StartBehind(const Gate& gate) const;
    // Started from a copy of the program in `folder`, where a qt.conf beside it tells Qt other
    // folders of its own.
    std::unique_ptr<QProcess> StartCopyIn(const QString& folder) const;

    // Every file and folder in the user's runtime, home, temporary and working folders, one
    // path a line, but for fontconfig's own cache in the home folder.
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

// What a program wrote on standard error, less fontconfig's complaint that it has nowhere to keep
// a cache of its own (no home, and a system cache older than the fonts): fontconfig's words about
// the machine, not the game's.
std::string WithoutFontCacheComplaint(std::string said);

// The folder where the copies of user `user` started with `environment` meet: its runtime
// folder when that is the user's alone, else "tamrivo-<uid>" in its temporary folder.
QString OneCopyFolder(const QProcessEnvironment& environment, uid_t user = ::geteuid());

// A socket connected to the one-copy socket in `folder`, as a later start connects, or -1 (with
// errno set) if that cannot be done.
int ConnectToTheGame(const QString& folder, bool nonBlocking = false);

// True once `game` listens on the one-copy socket of its own folder, as user `user` (this
// user's by default).
bool HoldsTheMark(const QProcess& game, int timeoutMs = 10000, uid_t user = static_cast<uid_t>(-1));

// True once `game` holds the one-copy lock in its runtime folder `folder`.
bool HoldsTheRuntimeLock(const QProcess& game, const QString& folder, int timeoutMs = 10000);

// Waits for the game to end; false if it is still running after `timeoutMs`.
bool Ends(QProcess& game, int timeoutMs = 5000);
void Kill(QProcess& game);

// Every running process but `except` whose environment holds `entry` ("NAME=value"), one
// "pid command" a line.
std::string ProcessesWithEnvironment(const QString& entry, qint64 except = 0);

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
    // SIGSTOP freezes the server, SIGCONT lets it go on, SIGTERM and SIGKILL end it.
    void Signal(int signal) const;

    // The id of the viewable top-level window titled "Tamrivo", as soon as there is one; 0 if
    // none shows up within `timeoutMs`. The default bounds only a failure: a cold start beside a
    // full parallel run has taken more than 10 s to show its window.
    unsigned long ShownWindow(int timeoutMs = 45000) const;
    // The window's size, which may be larger than the screen and than any picture of it.
    QSize WindowSize(unsigned long window) const;
    // The window's pixels as a PNG file's bytes.
    QByteArray Picture(unsigned long window) const;
    // The window's picture once it has settled: a window is mapped before it is first painted,
    // so pictures are taken until two in a row agree. Null if they never do.
    QImage SettledPicture(unsigned long window) const;

private:
    QProcess server_;
    QString display_;
};

// A private Wayland compositor: weston on its headless back end, its socket in `runtimeFolder`.
class WaylandCompositor {
public:
    // weston, and Qt's platform plugin for Wayland.
    static bool Available();

    explicit WaylandCompositor(const QString& runtimeFolder);
    ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    bool Started() const { return started_; }
    // The socket's name, for WAYLAND_DISPLAY.
    const QString& Display() const { return display_; }
    void Signal(int signal) const;

private:
    QProcess server_;
    QString display_;
    bool started_ = false;
};

// True once the main thread of process `pid` has been seen waiting in one system call, the same
// one three times in a row 30 ms apart: in the event loop's poll when `inEventLoop`, in any call
// otherwise (on a window system that does not answer, say); false if not within `timeoutMs`.
bool WaitsInOneCall(qint64 pid, bool inEventLoop, int timeoutMs = 10000);

// True once process `pid` has a thread named `name` (as /proc shows it: 15 characters at most);
// false if none shows up within `timeoutMs`.
bool HasThread(qint64 pid, const QString& name, int timeoutMs = 10000);

}  // namespace tamrivo::testing
