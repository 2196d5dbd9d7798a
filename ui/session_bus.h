// SPDX-License-Identifier: MIT
// Keeps the toolkit's D-Bus library from launching a session bus of its own.
#pragma once

namespace tamrivo {

// With no session bus in the environment (DBUS_SESSION_BUS_ADDRESS) and none at the runtime
// folder's "bus" (where systemd's user bus is found without the variable), libdbus "autolaunches"
// one through dbus-launch on an X display: a bus daemon that outlives the game, files under
// ~/.dbus, and seconds of waiting where the home folder cannot be written. The game needs no bus
// of its own: the only thing it could find on a new one is a screen reader's, and that one
// already runs on the session's bus. So in that case the bus address becomes one that libdbus
// refuses at once ("disabled:" names no transport that it knows); a bus the session has is used
// as before.
void KeepTheSessionBusFromLaunching();

}  // namespace tamrivo
