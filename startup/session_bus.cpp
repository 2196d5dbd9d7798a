// SPDX-License-Identifier: MIT
#include "startup/session_bus.h"

#include "startup/quoted_text.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tamrivo {

namespace {

using Clock = std::chrono::steady_clock;

std::string RuntimeBus()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' ? std::string(runtime) + "/bus" : std::string();
}

// libdbus's own test for the user bus (_dbus_lookup_user_bus): a socket of this user.
bool HasUserBus()
{
    const std::string bus = RuntimeBus();
    struct stat info {};
    return !bus.empty() && ::lstat(bus.c_str(), &info) == 0 && info.st_uid == ::getuid() && S_ISSOCK(info.st_mode);
}

// A D-Bus address value with its %XX escapes undone.
std::string Unescaped(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            text += static_cast<char>(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The value of `key` in one address entry's "key=value,key=value" list.
std::optional<std::string> Value(std::string_view pairs, std::string_view key)
{
    while (!pairs.empty()) {
        const std::size_t comma = pairs.find(',');
        const std::string_view pair = pairs.substr(0, comma);
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
            return Unescaped(pair.substr(key.size() + 1));
        }
        if (comma == std::string_view::npos) break;
        pairs.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

// The socket one entry of an address names, as libdbus reads it: empty for a transport it
// reaches some other way, or an entry it would not connect to.
struct Socket {
    sockaddr_un address{};
    socklen_t length = 0;
};

std::optional<Socket> SocketOf(std::string_view entry)
{
    constexpr std::string_view Unix = "unix:";
    if (entry.substr(0, Unix.size()) != Unix) return std::nullopt;
    const std::string_view pairs = entry.substr(Unix.size());
    Socket socket;
    socket.address.sun_family = AF_UNIX;
    std::string name;
    std::size_t skip = 0;
    if (const auto path = Value(pairs, "path")) {
        name = *path;
    } else if (const auto abstract = Value(pairs, "abstract")) {
        name = *abstract;
        skip = 1;  // a leading zero byte marks the abstract name space
    } else if (Value(pairs, "runtime") == "yes") {
        name = RuntimeBus();
    } else {
        return std::nullopt;
    }
    if (name.empty() || skip + name.size() > sizeof socket.address.sun_path) return std::nullopt;
    std::memcpy(socket.address.sun_path + skip, name.data(), name.size());
    socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip + name.size());
    return socket;
}

enum class Answer { Answered, Silent, Unreached };

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whether the bus at `socket` answers the first words of a connection, its authentication,
// before `deadline`. A bus that cannot be reached at all is libdbus's to refuse at once.
Answer Ask(const Socket& socket, Clock::time_point deadline)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::Unreached;
    Answer answer = Answer::Silent;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&socket.address), socket.length) != 0) {
        // A full queue makes libdbus wait as a silent bus does; anything else it refuses at once.
        answer = errno == EAGAIN ? Answer::Silent : Answer::Unreached;
    } else {
        std::string hexUid;
        for (const char digit : std::to_string(::geteuid())) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(digit));
            hexUid += pair;
        }
        const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid + "\r\n";
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
            std::string said;
            for (int left = MillisecondsLeft(deadline); left > 0; left = MillisecondsLeft(deadline)) {
                pollfd readable{fd, POLLIN, 0};
                if (::poll(&readable, 1, left) != 1) continue;
                char bytes[256];
                const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
                if (got < 0 && errno == EAGAIN) continue;
                if (got <= 0) {
                    // A bus that hangs up at once is refused by libdbus at once too.
                    answer = Answer::Unreached;
                    break;
                }
                said.append(bytes, static_cast<std::size_t>(got));
                if (said.find("\r\n") != std::string::npos) {
                    answer = Answer::Answered;
                    break;
                }
            }
        } else {
            answer = Answer::Unreached;
        }
    }
    ::close(fd);
    return answer;
}

// libdbus tries the entries of an address in turn and uses the first it reaches.
Answer AskTheBus(std::string_view address)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(SessionBusAnswerMs);
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::optional<Socket> socket = SocketOf(address.substr(0, semicolon));
        // A transport that is not a local socket is left to libdbus, as before.
        if (!socket) return Answer::Answered;
        if (const Answer answer = Ask(*socket, deadline); answer != Answer::Unreached) return answer;
        if (semicolon == std::string_view::npos) break;
        address.remove_prefix(semicolon + 1);
    }
    return Answer::Unreached;
}

}  // namespace

void ChooseTheSessionBus()
{
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without the variable, libdbus finds the user bus in the runtime folder.
    const std::string address = given != nullptr ? given : "unix:runtime=yes";
    if (given == nullptr && !HasUserBus()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        return;
    }
    if (AskTheBus(address) != Answer::Silent) return;
    const std::string line = "tamrivo: the session bus " + Quoted(address) + " did not answer within " +
                             std::to_string(SessionBusAnswerMs) + " ms; the game starts without it, out of reach of screen readers\n";
    std::fputs(line.c_str(), stderr);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace tamrivo
