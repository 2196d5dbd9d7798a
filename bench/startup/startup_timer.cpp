// SPDX-License-Identifier: MIT
// Starts a program once on the X server in $DISPLAY and prints how long it took from exec to
// the mapping of its top-level window, and its peak memory (max RSS) when it ends.
//
//   tamrivo_startup_timer [--settle-ms N] [--timeout-ms N] [--] program [arguments...]
//
// prints one line: startup_ms=<ms> maxrss_kb=<kB> end=<exit:N|signal:N>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Options {
    int settleMs = 200;
    int timeoutMs = 20000;
    std::vector<char*> command;  // null-terminated for execvp
};

// Thrown rather than exited on, so that the child is cleaned up.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& message)
{
    throw Failure(message);
}

std::optional<Options> ParseOptions(int argc, char* argv[])
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if ((arg == "--settle-ms" || arg == "--timeout-ms") && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0) return std::nullopt;
            (arg == "--settle-ms" ? options.settleMs : options.timeoutMs) = static_cast<int>(value);
            continue;
        }
        if (arg.starts_with("--")) return std::nullopt;
        break;
    }
    for (; i < argc; ++i) options.command.push_back(argv[i]);
    if (options.command.empty()) return std::nullopt;
    options.command.push_back(nullptr);
    return options;
}

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The X connection, watching the root window for its children being mapped. With no window
// manager running, a program's top-level window is one of those children.
class RootWatch {
public:
    RootWatch()
    {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) Fail("cannot connect to the X server in $DISPLAY");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int s = 0; s < screenNumber; ++s) xcb_screen_next(&screens);
        root_ = screens.data->root;

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t selected = xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        if (xcb_generic_error_t* error = xcb_request_check(connection_, selected)) {
            std::free(error);
            Fail("cannot watch the root window");
        }
        pidAtom_ = InternAtom("_NET_WM_PID");
    }
    ~RootWatch() { xcb_disconnect(connection_); }
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

    int FileDescriptor() const { return xcb_get_file_descriptor(connection_); }

    // The next top-level window that is mapped and does not belong to another process,
    // or nothing if no event is waiting.
    std::optional<xcb_window_t> NextMappedTopLevel(pid_t owner)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            // Popups (menus, tooltips) bypass the window manager and are not the window.
            if (map->event != root_ || map->override_redirect) continue;
            const std::optional<pid_t> pid = WindowPid(map->window);
            if (pid && *pid != owner) continue;
            return map->window;
        }
        if (xcb_connection_has_error(connection_)) Fail("lost the X server");
        return std::nullopt;
    }

private:
    xcb_atom_t InternAtom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (reply == nullptr) Fail("cannot intern an atom");
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    // The process that says it owns `window`, if it says so.
    std::optional<pid_t> WindowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (reply == nullptr) return std::nullopt;
        std::optional<pid_t> pid;
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
        }
        std::free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
};

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// The game's one-copy mark is an abstract socket name, and those are per network namespace. In
// one of its own each run meets neither a game that someone plays on this machine nor a test's
// copies, so every run starts alike. Without root a user namespace comes with it, mapping this
// user's ids onto themselves. The X connection still works: the client falls back from the
// server's abstract socket to its socket file in /tmp/.X11-unix.
bool EnterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) == 0) return true;
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && WriteProcFile("/proc/self/setgroups", "deny") &&
           WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") &&
           WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1");
}

// The moment just before exec, written by the child into a page it shares with the parent.
double* SharedStartTime()
{
    void* page = ::mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) Fail("cannot map a shared page");
    return static_cast<double*>(page);
}

pid_t Launch(const Options& options, int xFileDescriptor, double* startMs)
{
    const pid_t pid = ::fork();
    if (pid < 0) Fail("cannot fork");
    if (pid > 0) return pid;

    ::close(xFileDescriptor);  // our X connection is the watcher's, not the program's
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr, "tamrivo_startup_timer: cannot enter a network namespace of its own: %s\n",
                     std::strerror(errno));
        ::_exit(126);
    }
    if (const int devNull = ::open("/dev/null", O_WRONLY); devNull >= 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    *startMs = NowMs();
    ::execvp(options.command[0], options.command.data());
    std::fprintf(stderr, "tamrivo_startup_timer: cannot run %s: %s\n", options.command[0], std::strerror(errno));
    ::_exit(127);
}

// The launched program; one that is still running when a measure fails is killed and reaped.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    void Reaped() { pid_ = 0; }

private:
    pid_t pid_;
};

std::string DescribeEnd(int status)
{
    if (WIFEXITED(status)) return "exit:" + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal:" + std::to_string(WTERMSIG(status));
    return "unknown";
}

// Ends the program with SIGTERM (SIGKILL if it hangs) and returns its wait status and usage.
std::pair<int, rusage> Stop(Child& child, const char* name)
{
    const pid_t pid = child.Pid();
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    const double deadline = NowMs() + 5000;
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            child.Reaped();
            return {status, usage};
        }
        if (done < 0) Fail("lost the child process");
        if (NowMs() > deadline) {
            ::kill(pid, SIGKILL);
            if (::wait4(pid, &status, 0, &usage) != pid) Fail("lost the child process");
            child.Reaped();
            std::fprintf(stderr, "tamrivo_startup_timer: %s ignored SIGTERM and was killed\n", name);
            return {status, usage};
        }
        ::usleep(1000);
    }
}

void Measure(const Options& options)
{
    RootWatch watch;
    double* startMs = SharedStartTime();
    Child child(Launch(options, watch.FileDescriptor(), startMs));
    const pid_t pid = child.Pid();

    std::optional<double> mappedMs;
    const double deadline = NowMs() + options.timeoutMs;
    while (!mappedMs) {
        if (watch.NextMappedTopLevel(pid)) {
            mappedMs = NowMs();
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            child.Reaped();
            Fail(std::string("the program ended (") + DescribeEnd(status) + ") before showing a window");
        }
        if (NowMs() > deadline) Fail("no window was shown in time");
        pollfd x{watch.FileDescriptor(), POLLIN, 0};
        ::poll(&x, 1, 10);
    }

    // Peak memory should include the first paint, which follows the mapping closely; the
    // program is left alone that long before it is told to end.
    ::usleep(static_cast<useconds_t>(options.settleMs) * 1000);
    const auto [status, usage] = Stop(child, options.command[0]);

    std::printf("startup_ms=%.2f maxrss_kb=%ld end=%s\n", *mappedMs - *startMs, usage.ru_maxrss,
                DescribeEnd(status).c_str());
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--settle-ms N] [--timeout-ms N] [--] program [arguments...]\n", argv[0]);
        return 2;
    }
    try {
        Measure(*options);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "tamrivo_startup_timer: %s\n", failure.what());
        return 2;
    }
    return 0;
}
