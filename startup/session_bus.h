// SPDX-License-Identifier: MIT
// Keeps the toolkit's D-Bus library from launching a session bus of its own.
#pragma once

namespace tamrivo {

// With no session bus in the environment (DBUS_SESSION_BUS_ADDRESS) and none at the runtime
// folder's "bus" (where systemd's user bus is found without the variable), libdbus "autolaunches"
// one through dbus-launch on an X display: a bus daemon that outlives the game, files under
// ~/.dbus, and seconds of waiting where the home folder cannot be written. The game asks a session
// bus only for a screen reader's bus and a desktop's menu service, and a bus launched for the game
// has neither. So in that case the bus address becomes one that libdbus refuses at once
// ("disabled:" names no transport that it knows); a bus the session has is used as before.
// One case loses: Qt reads a screen reader's bus from the X root window too (for a program run as
// another user, such as root, who has no bus of this session), but only once it has a session
// bus, so a game started that way without a bus no longer finds the screen reader.
void KeepTheSessionBusFromLaunching();

}  // namespace tamrivo
