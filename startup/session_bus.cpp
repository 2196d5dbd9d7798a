// SPDX-License-Identifier: MIT
#include "startup/session_bus.h"

#include "startup/quoted_text.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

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

// The address libdbus connects to for the session bus: the variable's, or else the user bus in
// the runtime folder if its test finds one there (_dbus_lookup_user_bus: a socket of this user).
std::optional<std::string> AddressLibdbusUses()
{
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return std::string(given);
    const std::string bus = RuntimeBus();
    struct stat info {};
    if (bus.empty() || ::lstat(bus.c_str(), &info) != 0 || info.st_uid != ::geteuid() || !S_ISSOCK(info.st_mode)) {
        return std::nullopt;
    }
    return "unix:runtime=yes";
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

// The socket one entry of an address names, as libdbus reads it: none for a transport it
// reaches some other way, or an entry it would not connect to.
struct Socket {
    sockaddr_un address{};
    socklen_t length = 0;
};

std::optional<Socket> SocketOf(std::string_view entry)
{
    constexpr std::string_view Unix = "unix:";
    if (!entry.starts_with(Unix)) return std::nullopt;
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

// The bus's first message call, Hello, which every connection makes before anything else: a
// bus that has answered the authentication can still leave it unanswered.
std::string HelloMessage()
{
    std::string message = {std::endian::native == std::endian::little ? 'l' : 'B', 1 /* method call */, 0, 1};
    const auto align = [&message](std::size_t to) { message.resize((message.size() + to - 1) / to * to, '\0'); };
    const auto number = [&](std::uint32_t value) {
        align(4);
        message.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const auto field = [&](char code, char type, std::string_view value) {
        align(8);
        message += {code, 1, type, '\0'};
        number(static_cast<std::uint32_t>(value.size()));
        message.append(value).push_back('\0');
    };
    number(0);  // the body's length
    number(1);  // the serial
    number(0);  // the header fields' length, filled in below
    const std::size_t fields = message.size();
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    const auto length = static_cast<std::uint32_t>(message.size() - fields);
    std::memcpy(message.data() + fields - sizeof length, &length, sizeof length);
    align(8);
    return message;
}

// What libdbus meets at a bus: it goes on at once (answered, refused or hung up), waits with no
// limit (silent), or reaches nothing there and tries the address's next entry.
enum class Answer { GoesOn, Silent, Unreached };

class Connection {
public:
    explicit Connection(Clock::time_point deadline) : deadline_(deadline) {}
    ~Connection()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Answer Open(const Socket& socket)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return Answer::Unreached;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&socket.address), socket.length) == 0) return Answer::GoesOn;
        // A full queue makes libdbus wait as a silent bus does; anything else it refuses at once.
        return errno == EAGAIN ? Answer::Silent : Answer::Unreached;
    }

    // Sends `words` and waits for an answer that holds `end` (a line's "\r\n"), or for any byte
    // when `end` is empty; `said` is what came. Silent once the deadline has passed.
    Answer Ask(std::string_view words, std::string_view end, std::string& said)
    {
        if (::send(fd_, words.data(), words.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(words.size())) {
            return Answer::GoesOn;  // the bus hung up, which libdbus meets at once too
        }
        said.clear();
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) return Answer::Silent;
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left)) != 1) continue;
            char bytes[256];
            const ssize_t got = ::recv(fd_, bytes, sizeof bytes, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got <= 0) return Answer::GoesOn;
            said.append(bytes, static_cast<std::size_t>(got));
            if (end.empty() || said.find(end) != std::string::npos) return Answer::GoesOn;
        }
    }

private:
    Clock::time_point deadline_;
    int fd_ = -1;
};

std::string HexDigitsOf(const std::string& text)
{
    std::string hex;
    for (const char c : text) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

// Whether the bus at `socket` takes a connection as libdbus makes one, before `deadline`: the
// authentication, the offer of passing descriptors, and the reply to Hello. A bus may answer
// part of that and then keep silent, and libdbus waits for each part with no time limit.
Answer AskTheBusAt(const Socket& socket, Clock::time_point deadline)
{
    Connection bus(deadline);
    if (const Answer opened = bus.Open(socket); opened != Answer::GoesOn) return opened;
    std::string said;
    const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + HexDigitsOf(std::to_string(::geteuid())) + "\r\n";
    if (const Answer answer = bus.Ask(auth, "\r\n", said); answer != Answer::GoesOn || !said.starts_with("OK ")) {
        return answer;  // refused or hung up, libdbus gives up at once
    }
    if (const Answer answer = bus.Ask("NEGOTIATE_UNIX_FD\r\n", "\r\n", said); answer != Answer::GoesOn) return answer;
    return bus.Ask("BEGIN\r\n" + HelloMessage(), {}, said);
}

// libdbus tries the entries of an address in turn and uses the first it reaches.
Answer AskTheBus(std::string_view address)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(SessionBusAnswerMs);
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::optional<Socket> socket = SocketOf(address.substr(0, semicolon));
        // A transport that is not a local socket is left to libdbus, as before.
        if (!socket) return Answer::GoesOn;
        if (const Answer answer = AskTheBusAt(*socket, deadline); answer != Answer::Unreached) return answer;
        if (semicolon == std::string_view::npos) break;
        address.remove_prefix(semicolon + 1);
    }
    return Answer::Unreached;
}

}  // namespace

void ChooseTheSessionBus()
{
    const std::optional<std::string> address = AddressLibdbusUses();
    if (!address) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        return;
    }
    if (AskTheBus(*address) != Answer::Silent) return;
    const std::string line = "tamrivo: the session bus " + Quoted(*address) + " did not answer within " +
                             std::to_string(SessionBusAnswerMs) + " ms; the game starts without it, out of reach of screen readers\n";
    std::fputs(line.c_str(), stderr);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace tamrivo
