// SPDX-License-Identifier: MIT
#include "tests/support/sway_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <unistd.h>

namespace tamrivo::testing {

namespace {

// Under root both the folder's owner and the server's user and group; they have to agree, or sway
// could not create its sockets in the folder.
constexpr uid_t Nobody = 65534;

// Polls until `condition` holds; false if it does not within `timeoutMs`.
template <typename Condition>
bool Within(int timeoutMs, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock is read, so it runs at least once even with a
    // timeout of 0. A slow condition is not interrupted and can overrun the limit.
    for (;;) {
        if (condition()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

// Every window in a tree of get_tree's nodes, tiled or floating.
void CollectViews(const QJsonObject& node, std::vector<SwayDesktop::View>& views)
{
    // sway gives a pid only to nodes that are windows; outputs, workspaces and plain containers
    // are just walked through.
    if (node.contains(QLatin1String("pid"))) {
        views.push_back({node.value("pid").toInteger(), node.value("app_id").toString(), node.value("name").toString(),
                         node.value("shell").toString(), node.value("focused").toBool()});
    }
    // A missing key reads as an empty array, which ends the recursion at a leaf.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) CollectViews(child.toObject(), views);
    }
}

}  // namespace

bool SwayDesktop::Available()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    for (const char* tool : {"sway", "swaymsg", "grim"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
    }
    return QFile::exists(plugin);
}

// Every early return leaves started_ false, so a caller has to ask Started() before using the
// desktop.
SwayDesktop::SwayDesktop(TitleBars titleBars) : folder_("/tmp/tamrivo-sway-XXXXXX")
{
    if (!folder_.isValid()) return;
    const bool asNobody = ::geteuid() == 0;
    // QTemporaryDir gives access to its owner alone, so without the new owner sway could not enter
    // the folder once it has dropped root.
    if (asNobody && ::chown(QFile::encodeName(folder_.path()).constData(), Nobody, Nobody) != 0) return;
    QFile config(folder_.filePath("config"));
    if (!config.open(QIODevice::WriteOnly)) return;
    // No bar, wallpaper or Xwayland; "focus" lets an activation token move the focus, where
    // sway would only mark the window urgent. "border csd" leaves the title bar to the program,
    // as GNOME's compositor does.
    config.write("xwayland disable\n"
                 "output HEADLESS-1 resolution 1920x1200 scale 1\n"
                 "default_border none\n"
                 "focus_on_window_activation focus\n");
    if (titleBars == TitleBars::Program) config.write("for_window [app_id=\".*\"] border csd\n");
    config.close();
    // Under root the file still belongs to root, and sway reads it as another user.
    config.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);

    // Built from nothing rather than from the test's environment, so no display or sway socket of
    // a surrounding desktop reaches the server.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", folder_.path());
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    environment.insert("WLR_RENDERER", "pixman");
    server_.setProcessEnvironment(environment);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(folder_.filePath("sway.log"));
    if (asNobody) {
        // Runs in the child between fork and exec. The groups go first, since after setuid() the
        // process may no longer change them; a failure ends the child rather than starting sway as
        // root.
        server_.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(126);
        });
    }
    server_.start("sway", {"-c", config.fileName()});
    if (!server_.waitForStarted(5000)) return;
    const QDir folder(folder_.path());
    // Both sockets must be there before either path is kept. The pattern narrows the wide glob to
    // the display itself: "wayland-1" passes, "wayland-1.lock" does not.
    const bool ready = Within(10000, [&] {
        const QStringList displays = folder.entryList({"wayland-*"}, QDir::System).filter(QRegularExpression("^wayland-\\d+$"));
        const QStringList ipc = folder.entryList({"sway-ipc.*.sock"}, QDir::System);
        if (displays.isEmpty() || ipc.isEmpty() || server_.state() != QProcess::Running) return false;
        display_ = folder.filePath(displays.first());
        ipcSocket_ = folder.filePath(ipc.first());
        return true;
    });
    // A socket file can exist before sway answers on it, so a command that does nothing proves the
    // round trip. It needs ipcSocket_, set just above.
    started_ = ready && Command("nop");
}

SwayDesktop::~SwayDesktop()
{
    // sway has to be gone before folder_ is removed with its sockets and log, hence the second
    // wait after a kill.
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
}

QProcessEnvironment SwayDesktop::ClientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.insert("WAYLAND_DISPLAY", display_);
    environment.insert("SWAYSOCK", ipcSocket_);
    // Keeps a client from falling back to an X server outside this desktop.
    environment.remove("DISPLAY");
    return environment;
}

QByteArray SwayDesktop::Run(const QString& program, const QStringList& arguments, bool* succeeded) const
{
    QProcess tool;
    tool.setProcessEnvironment(ClientEnvironment());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    const bool ended = tool.waitForFinished(10000);
    if (!ended) tool.kill();
    // The exit code counts only if the tool ended by itself in time. Output is returned even after
    // a failure, so a caller that cares passes `succeeded`.
    if (succeeded != nullptr) *succeeded = ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return tool.readAllStandardOutput();
}

std::vector<SwayDesktop::View> SwayDesktop::Views() const
{
    std::vector<View> views;
    CollectViews(QJsonDocument::fromJson(Run("swaymsg", {"-r", "-t", "get_tree"})).object(), views);
    return views;
}

std::optional<SwayDesktop::View> SwayDesktop::ViewOf(qint64 pid, int timeoutMs) const
{
    std::optional<View> found;
    Within(timeoutMs, [&] {
        for (const View& view : Views()) {
            // If the process has several windows, the last one in tree order is kept.
            if (view.pid == pid) found = view;
        }
        return found.has_value();
    });
    return found;
}

bool SwayDesktop::Focuses(qint64 pid, int timeoutMs) const
{
    return Within(timeoutMs, [&] {
        for (const View& view : Views()) {
            if (view.pid == pid && view.focused) return true;
        }
        return false;
    });
}

bool SwayDesktop::Command(const QString& command) const
{
    bool succeeded = false;
    const QJsonArray replies = QJsonDocument::fromJson(Run("swaymsg", {"-r", command}, &succeeded)).array();
    for (const QJsonValue reply : replies) succeeded = succeeded && reply.toObject().value("success").toBool();
    // sway replies once per command in the string, so "a; b" needs two successes. An empty list
    // means no readable reply and counts as refusal.
    return succeeded && !replies.isEmpty();
}

QImage SwayDesktop::SettledPicture() const
{
    QImage last = QImage::fromData(Run("grim", {"-"}), "PNG");
    for (int attempt = 0; attempt < 50; ++attempt) {
        QThread::msleep(100);
        QImage next = QImage::fromData(Run("grim", {"-"}), "PNG");
        // A failed grim gives a null image, and two of those would compare equal. With 50 tries
        // the pauses alone add up to 5 seconds before giving up.
        if (!next.isNull() && next == last) return next;
        last = std::move(next);
    }
    return QImage();
}

// sway 1.8 and later hand what their exec starts a token of their own, the only kind that 1.9
// and later let move the focus (one from a launcher with the focus and an input event of it);
// sway 1.7 hands none, but gives the focus for a token that any client asks for.
QString SwayDesktop::ActivationToken(const QString& appId) const
{
    const QString given = folder_.filePath("token");
    // A token left by an earlier call would otherwise be taken for the new one.
    QFile::remove(given);
    // The rename makes the file appear only when it is complete, so its existence is enough to
    // wait for. Where sway sets no token the file is empty, and the tool below is asked instead.
    if (Command("exec printf %s \"$XDG_ACTIVATION_TOKEN\" >" + given + ".part && mv " + given + ".part " + given)) {
        Within(10000, [&] { return QFile::exists(given); });
        QFile token(given);
        if (token.open(QIODevice::ReadOnly)) {
            const QString exec = QString::fromLatin1(token.readAll()).trimmed();
            if (!exec.isEmpty()) return exec;
        }
    }
    const QString tool = QStringLiteral(TAMRIVO_ACTIVATION_TOKEN_TOOL);
    if (tool.isEmpty()) return {};
    // Only this way uses `appId`; a token from sway's exec is not tied to it.
    return QString::fromLatin1(Run(tool, {appId})).trimmed();
}

std::unique_ptr<QProcess> SwayDesktop::ClickRepeatedly(QPoint place) const
{
    const QString tool = QStringLiteral(TAMRIVO_POINTER_CLICKS_TOOL);
    if (tool.isEmpty()) return nullptr;
    auto clicks = std::make_unique<QProcess>();
    clicks->setProcessEnvironment(ClientEnvironment());
    clicks->setStandardOutputFile(QProcess::nullDevice());
    // The size has to match the output's resolution in the configuration, because the tool gives
    // the place as a share of it.
    clicks->start(tool, {QString::number(place.x()), QString::number(place.y()), "1920", "1200"});
    if (!clicks->waitForStarted(5000)) return nullptr;
    return clicks;
}

std::unique_ptr<QProcess> SwayDesktop::OpenOtherWindow() const
{
    auto other = std::make_unique<QProcess>();
    other->setProcessEnvironment(ClientEnvironment());
    other->setStandardOutputFile(QProcess::nullDevice());
    other->setStandardErrorFile(QProcess::nullDevice());
    other->start("weston-flower");
    // Waits for the focus and not just the process, so the caller's own window has lost it on
    // return. On failure the QProcess is destroyed, which kills the program.
    if (!other->waitForStarted(5000) || !Focuses(other->processId())) return nullptr;
    return other;
}

}  // namespace tamrivo::testing
