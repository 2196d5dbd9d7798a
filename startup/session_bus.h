// SPDX-License-Identifier: MIT
// The session bus the toolkit may use: one that is there and answers (docs/design/startup.md).
#pragma once

namespace tamrivo {

// How long a session bus has to answer before the game starts without it.
constexpr int SessionBusAnswerMs = 400;

// Qt's D-Bus library waits for the session bus without a time limit, and would launch one of
// its own where the session has none. So with no bus in the environment or the runtime folder,
// or with one that does not answer the first words of a connection within SessionBusAnswerMs,
// the bus address becomes one that libdbus refuses at once ("disabled:"), and the game starts
// without a bus: no screen reader can reach it then, and one line says so for a bus that did
// not answer. A bus that answers is used as it is.
void ChooseTheSessionBus();

}  // namespace tamrivo
