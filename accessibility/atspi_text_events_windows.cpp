// SPDX-License-Identifier: MIT
// Without AT-SPI, the toolkit's own events are all a screen reader gets.
#include "accessibility/atspi_text_events.h"

namespace tamrivo {

void SendChangeWithText(QAccessibleInterface&, QAccessible::Event) {}

bool QtTextEventsLackText() { return false; }

void ListenForQtTextEvents() {}

}  // namespace tamrivo
