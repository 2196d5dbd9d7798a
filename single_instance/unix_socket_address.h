// SPDX-License-Identifier: MIT
// The address of a Unix socket by its name, for bind() and connect().
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string_view>

namespace tamrivo {

struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

// A file's path, or in Linux's abstract name space a name that no file carries; none when the
// name is empty or does not fit.
enum class UnixNameSpace { Files, Abstract };
std::optional<UnixSocketAddress> UnixSocketAddressOf(std::string_view name, UnixNameSpace space = UnixNameSpace::Files);

}  // namespace tamrivo
