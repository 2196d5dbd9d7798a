// SPDX-License-Identifier: MIT
#include "startup/session_bus.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace tamrivo {

namespace {

// libdbus's own test for the user bus (_dbus_lookup_user_bus): a socket of this user.
bool HasUserBus()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    const std::string bus = std::string(runtime) + "/bus";
    struct stat info {};
    return ::lstat(bus.c_str(), &info) == 0 && info.st_uid == ::getuid() && S_ISSOCK(info.st_mode);
}

}  // namespace

void KeepTheSessionBusFromLaunching()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr || HasUserBus()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace tamrivo
