// SPDX-License-Identifier: MIT
#include "single_instance/unix_socket_address.h"

#include <cstddef>
#include <cstring>

namespace tamrivo {

std::optional<UnixSocketAddress> UnixSocketAddressOf(std::string_view name, UnixNameSpace space)
{
    UnixSocketAddress socket;
    socket.address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is as long as the length says; a path ends
    // with one.
    const std::size_t lead = space == UnixNameSpace::Abstract ? 1 : 0;
    const std::size_t end = space == UnixNameSpace::Files ? 1 : 0;
    if (name.empty() || lead + name.size() + end > sizeof socket.address.sun_path) return std::nullopt;
    std::memcpy(socket.address.sun_path + lead, name.data(), name.size());
    socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + lead + name.size() + end);
    return socket;
}

}  // namespace tamrivo
