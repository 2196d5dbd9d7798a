// SPDX-License-Identifier: MIT
#include "tests/support/game_process.h"
#include "tests/support/skips.h"

#include "single_instance/unix_socket_address.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace tamrivo::testing {

// Starts the game and the servers it needs as child processes and watches them from outside.
// Session gathers the environment, and each of its Start methods adjusts a prepared process before
// launching it; BusDaemon, XServer and WaylandCompositor own one server each and end it in their
// destructors. The functions that wait look again and again at sockets, /proc or a tool's output
// until the condition holds or the time limit passes. Session takes its bus from a daemon shared
// by the whole test program, while its folders are its own.
void NeedOrSkip(bool available, const char* what)
{
    if (available) return;
    if (SkipsAreFailures()) GTEST_FAIL() << "needs " << what << ", which this machine must have";
    GTEST_SKIP() << "needs " << what;
}

Gate::Gate()
{
    // Close-on-exec keeps the ends out of other children. The gate opens by end of file, which a
    // reader sees once no process holds the write end, so a child that inherited gate_[1] would
    // keep every copy waiting.
    const bool made = ::pipe2(gate_, O_CLOEXEC) == 0 && ::pipe2(arrival_, O_CLOEXEC) == 0;
    EXPECT_TRUE(made) << std::strerror(errno);
}

Gate::~Gate()
{
    for (int fd : {gate_[0], gate_[1], arrival_[0], arrival_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

// Counts bytes, one for each copy, and the time limit covers all arrivals together. For three
// copies, a read may return 2 bytes and the next 1, which ends the loop with 3.
bool Gate::WaitForArrivals(int copies, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (int arrived = 0; arrived < copies;) {
        pollfd readable{arrival_[0], POLLIN, 0};
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || ::poll(&readable, 1, left) != 1) return false;
        char bytes[16];
        const ssize_t read = ::read(arrival_[0], bytes, sizeof bytes);
        if (read <= 0) return false;
        arrived += static_cast<int>(read);
    }
    return true;
}

void Gate::Open()
{
    ::close(gate_[1]);  // every copy's read sees the end of the pipe at once
    // Marks the end as closed, so that the destructor does not close the same number again after
    // it may have been given to another file.
    gate_[1] = -1;
}

BusDaemon::BusDaemon(const QString& listenAddress)
{
    // An early return here or below leaves address_ empty, which is how callers learn that there
    // is no bus.
    if (!folder_.isValid()) return;
    const QString listen = listenAddress.isEmpty() ? "unix:dir=" + folder_.path() : listenAddress;
    // Only what a session bus must have: anyone of this user may own and call any name.
    // No service folders, so nothing is started on demand and nothing is written anywhere.
    const QString config = folder_.filePath("session.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" + listen.toUtf8() + "</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    // Without a fork the daemon stays the process that QProcess knows, so Signal and the
    // destructor reach it. It prints its address on standard output, and that line is also the
    // sign that it has started.
    daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config});
    if (!daemon_.waitForReadyRead(10000)) return;
    address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
}

BusDaemon::~BusDaemon()
{
    Signal(SIGCONT);  // a frozen daemon takes no SIGTERM
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

void BusDaemon::Signal(int signal) const
{
    // The state is checked first because processId() is 0 for a process that is not running, and
    // kill with 0 would signal the test program's own process group.
    if (daemon_.state() == QProcess::Running) ::kill(static_cast<pid_t>(daemon_.processId()), signal);
}

bool BusDaemon::HasClient(qint64 pid, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // A name of its own per call: a connection name once used stays taken in this program.
    static int connections = 0;
    const QString name = QString("tamrivo-test-%1").arg(++connections);
    bool found = false;
    {
        // The inner scope drops this object before disconnectFromBus below: Qt closes a named
        // connection only when no QDBusConnection refers to it any more.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        while (bus.isConnected() && !found) {
            for (const QString& client : bus.interface()->registeredServiceNames().value()) {
                // Each connection has one unique name, which begins with a colon; the well-known
                // names are passed over, as they would only lead to the same connections. The bus
                // itself says which process is behind a name.
                found = found || (client.startsWith(':') && bus.interface()->servicePid(client).value() == pid);
            }
            // Tested after the look, so that even a limit of 0 gets one full look at a reachable
            // bus.
            if (found || timer.elapsed() >= timeoutMs) break;
            QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return found;
}

const BusDaemon& PrivateSessionBus()
{
    // Made at the first call and destroyed when the test program exits, so all sessions of one
    // program share this bus.
    static const BusDaemon bus;
    return bus;
}

QString PrivateSessionBusAddress() { return PrivateSessionBus().Address(); }

Session::Session() : environment_(QProcessEnvironment::systemEnvironment())
{
    const QString bus = PrivateSessionBusAddress();
    EXPECT_FALSE(bus.isEmpty()) << "no private session bus could be started (is dbus-daemon installed?)";
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    // QTemporaryDir makes its folder with mode 0700, which is what OneCopyFolder asks of a runtime
    // folder before it accepts it.
    environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment_.insert("HOME", home_.path());
    environment_.insert("TMPDIR", temporary_.path());
    // With both display variables gone, a game that a test moves off the offscreen platform finds
    // no desktop of the machine's unless the test sets one.
    environment_.remove("DISPLAY");
    environment_.remove("WAYLAND_DISPLAY");
    workingFolder_ = working_.path();
}

std::unique_ptr<QProcess> Session::Prepared() const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setWorkingDirectory(workingFolder_);
    process->setProgram(TAMRIVO_PROGRAM);
    return process;
}

namespace {

// Waits until the program has been launched, not until the game is ready; HoldsTheMark and the
// other waiting functions serve for that. A failed start is recorded as a test failure, and the
// process is still returned.
std::unique_ptr<QProcess> Started(std::unique_ptr<QProcess> process)
{
    process->start();
    EXPECT_TRUE(process->waitForStarted(5000)) << process->errorString().toStdString();
    return process;
}

}  // namespace

std::unique_ptr<QProcess> Session::Start(const QStringList& arguments) const
{
    auto process = Prepared();
    process->setArguments(arguments);
    return Started(std::move(process));
}

namespace {

// A copy of the program in a folder that any user may enter: the build folder may lie under a
// home folder of mode 0700 (root's, or any on Debian 13), where another user cannot reach it.
QString ProgramForAnyUser()
{
    static QTemporaryDir folder("/tmp/tamrivo-program-XXXXXX");
    // The copy is made once for each test program, at the first call. It must be declared after
    // the folder, whose path it uses.
    static const QString program = [] {
        const QString copy = folder.filePath("tamrivo");
        const auto anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // The folder needs new permissions as well as the file, since QTemporaryDir lets only its
        // owner in.
        const bool copied = folder.isValid() && QFile::setPermissions(folder.path(), anyone) &&
                            QFile::copy(TAMRIVO_PROGRAM, copy) && QFile::setPermissions(copy, anyone);
        EXPECT_TRUE(copied) << "could not copy the program where another user may run it";
        return copy;
    }();
    return program;
}

}  // namespace

// The number given serves as both user id and group id, and the supplementary groups are dropped.
std::unique_ptr<QProcess> Session::StartAs(uid_t user) const
{
    auto process = Prepared();
    process->setProgram(ProgramForAnyUser());
    process->setChildProcessModifier([user] {
        // Group first, while still root; a failure ends the child before it runs the game.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(126);
    });
    return Started(std::move(process));
}

std::unique_ptr<QProcess> Session::StartIgnoring(int signal) const
{
    auto process = Prepared();
    // Runs in the child between fork and exec. An ignored signal stays ignored across exec,
    // whereas a handler would be reset.
    process->setChildProcessModifier([signal] { ::signal(signal, SIG_IGN); });
    return Started(std::move(process));
}

std::unique_ptr<QProcess> Session::StartBehind(const Gate& gate) const
{
    auto process = Prepared();
    process->setProgram("/bin/sh");
    // The echo sends one newline as the arrival byte, then read blocks until the gate's write end
    // is closed; its failure at end of file does not stop the script. exec keeps the process id,
    // so the QProcess goes on to stand for the game itself, and both pipe ends are closed for it.
    // The program's path arrives as $0, so it needs no quoting inside the script.
    process->setArguments({"-c", "echo >&4; read -r _ <&3; exec \"$0\" 3<&- 4>&-", TAMRIVO_PROGRAM});
    const int gateEnd = gate.gate_[0];
    const int arrivalEnd = gate.arrival_[1];
    process->setChildProcessModifier([gateEnd, arrivalEnd] {
        if (::dup2(gateEnd, 3) != 3 || ::dup2(arrivalEnd, 4) != 4) ::_exit(126);
    });
    return Started(std::move(process));
}

std::unique_ptr<QProcess> Session::StartCopyIn(const QString& folder) const
{
    const QString copy = folder + "/tamrivo";
    // A copy already in the folder is used again, so several games can be started from one folder;
    // QFile::copy would refuse to overwrite it.
    EXPECT_TRUE(QFile::exists(copy) || QFile::copy(TAMRIVO_PROGRAM, copy)) << "could not copy the program to " << folder.toStdString();
    auto process = Prepared();
    process->setProgram(copy);
    return Started(std::move(process));
}

// fontconfig keeps a cache of its own in the home folder whenever the system's is out of date (a
// font package installed after the system cache was made); that is fontconfig's doing, not the
// game's, so it is left out. Anything else under .cache still counts.
std::string Session::FilesLeft() const
{
    const QString cache = home_.filePath(".cache");
    const QString fontCache = cache + "/fontconfig";
    std::string files;
    for (const QTemporaryDir* folder : {&runtime_, &home_, &temporary_, &working_}) {
        // The System flag adds sockets, pipes and broken links to the list, and Hidden adds dot
        // files, so a socket left behind is reported too.
        QDirIterator entries(folder->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            // The slash matters: a sibling such as .cache/fontconfig-old is not part of the cache
            // and is still reported.
            if (entry == fontCache || entry.startsWith(fontCache + '/')) continue;
            // The .cache folder itself is excused only while fontconfig is its sole entry. If it
            // is empty or holds anything else, it is listed.
            if (entry == cache && QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot) == QStringList{"fontconfig"}) {
                continue;
            }
            files += entry.toStdString() + "\n";
        }
    }
    return files;
}

std::string WithoutFontCacheComplaint(std::string said)
{
    static const std::string complaint = "Fontconfig error: No writable cache directories\n";
    for (auto at = said.find(complaint); at != std::string::npos; at = said.find(complaint)) {
        said.erase(at, complaint.size());
    }
    return said;
}

QString OneCopyFolder(const QProcessEnvironment& environment, uid_t user)
{
    const QString runtime = environment.value("XDG_RUNTIME_DIR");
    struct stat info {};
    // The mask 077 picks out the rights of group and others: 0700 leaves 0 and passes, while 0750
    // leaves 050 and is refused. A refused or missing folder falls through to the temporary one,
    // which for user 1000 without TMPDIR is /tmp/tamrivo-1000.
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == user && (info.st_mode & 077) == 0) {
        return runtime;
    }
    const QString temporary = environment.value("TMPDIR");
    return (temporary.isEmpty() ? QString("/tmp") : temporary) + "/tamrivo-" + QString::number(user);
}

int ConnectToTheGame(const QString& folder, bool nonBlocking)
{
    const QByteArray path = QFile::encodeName(folder + "/tamrivo.socket");
    const std::optional<UnixSocketAddress> address = UnixSocketAddressOf(path.toStdString());
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // On a non-blocking socket, connect fails at once with EAGAIN when the listener's queue is
    // full, where a blocking one would wait for room.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd >= 0 && ::connect(fd, address->Get(), address->length) == 0) return fd;
    // close may change errno, so the reason for the failure is kept and put back for the caller.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
}

namespace {

// The process that listens on the one-copy socket in `folder`, if anyone does.
pid_t MarkHolder(const QString& folder)
{
    const int probe = ConnectToTheGame(folder);
    if (probe < 0) return 0;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // For a connected Unix stream socket the kernel reports the process that called listen, so the
    // answer needs nothing from the game, not even an accept.
    const bool answered = ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
    ::close(probe);
    return answered ? credentials.pid : 0;
}

}  // namespace

bool HoldsTheMark(const QProcess& game, int timeoutMs, uid_t user)
{
    // The value -1 is not a valid user id and stands for the effective user of the test program.
    if (user == static_cast<uid_t>(-1)) user = ::geteuid();
    const QString folder = OneCopyFolder(game.processEnvironment(), user);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (MarkHolder(folder) == game.processId()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

bool HoldsTheRuntimeLock(const QProcess& game, const QString& folder, int timeoutMs)
{
    // Each line of /proc/locks: "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF".
    const QString holder = QString::number(game.processId());
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        struct stat lock {};
        QFile locks("/proc/locks");
        if (::stat(QFile::encodeName(folder + "/tamrivo.lock").constData(), &lock) == 0 && locks.open(QIODevice::ReadOnly)) {
            // The colon in front keeps inode 234 from matching a line that ends in 1234.
            const QString inode = ":" + QString::number(lock.st_ino);
            for (const QString& line : QString::fromLatin1(locks.readAll()).split('\n')) {
                const QStringList fields = line.simplified().split(' ');
                // The size test also passes over the empty piece after the last newline. A process
                // that still waits for the lock has "->" as its second field, so it does not count
                // as the holder.
                if (fields.size() > 5 && fields[1] == "FLOCK" && fields[4] == holder && fields[5].endsWith(inode)) return true;
            }
        }
        if (timer.elapsed() >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

bool Ends(QProcess& game, int timeoutMs)
{
    // The state comes first because waitForFinished returns false for a process that has already
    // ended.
    return game.state() == QProcess::NotRunning || game.waitForFinished(timeoutMs);
}

void Kill(QProcess& game)
{
    game.kill();
    // Waiting collects the dead child, so a test can go on knowing that the process is gone.
    game.waitForFinished(5000);
}

QString UnusedDisplay()
{
    for (int number = 917;; ++number) {
        // A server may leave either trace without the other, so a number counts as unused only if
        // both its socket and its lock file are absent.
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) && !QFile::exists(QString("/tmp/.X%1-lock").arg(number))) {
            return QString(":%1").arg(number);
        }
    }
}

bool XServer::Available()
{
    for (const char* tool : {"Xvfb", "xwininfo", "import"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
    }
    return true;
}

// Each test program has a network namespace of its own, so the servers of two of them share the
// lock files and socket folder but not the abstract sockets, and two that start at the same
// moment can settle on the same display number. Both then compile their keyboard map into the
// same file, and one of them fails at once: that one is started again.
XServer::XServer()
{
    server_.setStandardErrorFile(QProcess::nullDevice());
    for (int attempt = 0; attempt < 5; ++attempt) {
        // With -displayfd the server picks a free number itself and writes it to standard output
        // once it can take clients. Reading it thus gives both the name and the moment of
        // readiness: "7" and a newline become ":7".
        server_.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
        if (server_.waitForReadyRead(10000)) {
            display_ = ":" + QString::fromLatin1(server_.readAllStandardOutput()).trimmed();
            return;
        }
        // Gives a server that failed the time to be seen as ended, since a QProcess can be started
        // again only once it is not running.
        server_.waitForFinished(1000);
        if (server_.state() != QProcess::NotRunning) return;  // alive but silent: no second try
    }
}

XServer::~XServer()
{
    Signal(SIGCONT);  // a frozen server takes no SIGTERM
    server_.terminate();
    server_.waitForFinished(5000);
}

void XServer::Signal(int signal) const
{
    if (server_.state() == QProcess::Running) ::kill(static_cast<pid_t>(server_.processId()), signal);
}

unsigned long XServer::ShownWindow(int timeoutMs) const
{
    static const QRegularExpression windowId("Window id: (0x[0-9a-f]+)");
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QProcess query;
        query.start("xwininfo", {"-display", display_, "-name", "Tamrivo"});
        query.waitForFinished(5000);
        const QString answer = QString::fromLatin1(query.readAllStandardOutput());
        // A window that exists but is not yet mapped does not count. The id is printed in
        // hexadecimal, and base 16 accepts its 0x prefix.
        if (answer.contains("Map State: IsViewable")) return windowId.match(answer).captured(1).toULong(nullptr, 16);
        if (timer.elapsed() >= timeoutMs) return 0;
        QThread::msleep(50);
    }
}

QSize XServer::WindowSize(unsigned long window) const
{
    // The capital W keeps this from matching the "Border width" line. If the window is gone
    // nothing matches, and the empty captures turn into a size of 0 by 0.
    static const QRegularExpression width("Width: (\\d+)"), height("Height: (\\d+)");
    QProcess query;
    query.start("xwininfo", {"-display", display_, "-id", QString::number(window)});
    query.waitForFinished(5000);
    const QString answer = QString::fromLatin1(query.readAllStandardOutput());
    return {width.match(answer).captured(1).toInt(), height.match(answer).captured(1).toInt()};
}

QByteArray XServer::Picture(unsigned long window) const
{
    // The tool writes the PNG to standard output, so no file is made; if it fails, the result is
    // empty.
    QProcess import;
    import.start("import", {"-display", display_, "-window", QString::number(window), "png:-"});
    import.waitForFinished(10000);
    return import.readAllStandardOutput();
}

QImage XServer::SettledPicture(unsigned long window) const
{
    QImage last = QImage::fromData(Picture(window), "PNG");
    for (int attempt = 0; attempt < 50; ++attempt) {
        QThread::msleep(100);
        QImage next = QImage::fromData(Picture(window), "PNG");
        // Two failed pictures are both null and would compare equal, so a null one must not pass
        // as settled.
        if (!next.isNull() && next == last) return next;
        last = std::move(next);
    }
    return QImage();
}

bool WaylandCompositor::Available()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    return !QStandardPaths::findExecutable("weston").isEmpty() && QFile::exists(plugin);
}

WaylandCompositor::WaylandCompositor(const QString& runtimeFolder) : display_("tamrivo-test-compositor")
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // weston creates its socket in this folder, so a client needs the same XDG_RUNTIME_DIR as well
    // as the display name.
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
    server_.setProcessEnvironment(environment);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    // The kiosk shell starts no helper programs of its own; no configuration file is read.
    server_.start("weston", {"--backend=headless-backend.so", "--shell=kiosk-shell.so", "--no-config", "--idle-time=0",
                             "--socket=" + display_});
    if (!server_.waitForStarted(5000)) return;
    const QString socket = runtimeFolder + "/" + display_;
    // The socket's appearance is the sign of readiness. The wait also ends when weston exits, so a
    // failed start does not use up the whole ten seconds.
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo(socket).exists() && server_.state() == QProcess::Running && timer.elapsed() < 10000) QThread::msleep(20);
    // Looked at once more because the loop can also end by the server's exit or by the time limit.
    started_ = QFileInfo(socket).exists();
}

WaylandCompositor::~WaylandCompositor()
{
    server_.terminate();
    server_.waitForFinished(5000);
}

void WaylandCompositor::Signal(int signal) const
{
    if (server_.state() == QProcess::Running) ::kill(static_cast<pid_t>(server_.processId()), signal);
}

namespace {

// The system call the main thread of `pid` waits in, as /proc shows it ("7 0x55... ..."); empty
// while it runs.
QByteArray WaitingCall(qint64 pid)
{
    QFile call(QString("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = call.readAll().trimmed();
    // The kernel writes "running" for a thread on a processor and -1 for one blocked outside a
    // system call. Neither begins with a digit, so both give an empty result.
    return line.isEmpty() || !std::isdigit(static_cast<unsigned char>(line[0])) ? QByteArray() : line;
}

bool IsPoll(const QByteArray& call)
{
    // The line begins with the call's number in decimal: "7 0x55..." gives 7, which is poll on
    // x86-64. Some architectures have only ppoll, hence the condition around SYS_poll.
    const long number = call.left(call.indexOf(' ')).toLong();
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

}  // namespace

bool WaitsInOneCall(qint64 pid, bool inEventLoop, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray last;
    int seen = 0;
    while (timer.elapsed() < timeoutMs) {
        const QByteArray call = WaitingCall(pid);
        const bool fits = !call.isEmpty() && (!inEventLoop || IsPoll(call));
        // The whole line is compared, arguments and stack pointer included, so the same call made
        // from another place starts a new count. Looks that give A, A, B, B, B count 1, 2, 1, 2, 3
        // and succeed at the last; a look that does not fit sets the count to 0.
        seen = fits && call == last ? seen + 1 : (fits ? 1 : 0);
        if (seen == 3) return true;
        last = call;
        QThread::msleep(30);
    }
    return false;
}

bool HasThread(qint64 pid, const QString& name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The list is read afresh in every round, as threads come and go. One that ends before its
        // name is read is passed over.
        for (const QString& task : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QString("/proc/%1/task/%2/comm").arg(pid).arg(task));
            if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name) return true;
        }
        if (timer.elapsed() >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

std::string ProcessesWithEnvironment(const QString& entry, qint64 except)
{
    std::string found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Names in /proc that are not numbers convert to 0 and are skipped here, so the default of
        // 0 for `except` leaves out no process.
        if (pid.toInt() <= 0 || pid.toInt() == except) continue;
        QFile environment("/proc/" + pid + "/environ");
        // Processes of other users, or ones that have just ended, cannot be read and are left out
        // of the result.
        if (!environment.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> entries = environment.readAll().split('\0');
        // Entries are compared whole, so "NAME=1" does not match "NAME=10".
        if (!entries.contains(entry.toLocal8Bit())) continue;
        QFile command("/proc/" + pid + "/cmdline");
        // The arguments are separated by null bytes, which become spaces for a readable line. If
        // the command cannot be read, the process is still listed by its number.
        const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll().replace('\0', ' ').trimmed() : QByteArray();
        found += pid.toStdString() + " " + line.toStdString() + "\n";
    }
    return found;
}

}  // namespace tamrivo::testing
