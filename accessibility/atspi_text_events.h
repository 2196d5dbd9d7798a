// SPDX-License-Identifier: MIT
// Name and description changes sent again over AT-SPI, this time carrying the new text, where
// Qt's own event lacks it.
#pragma once

#include <QAccessible>

namespace tamrivo {

// Qt 6.4's AT-SPI bridge sends a name or description change with a reference to the object
// where the new text belongs, and Orca, which speaks what the event carries, then says nothing;
// Qt 6.8's bridge sends the text. Which one this Qt is, is learnt from the first such event
// Qt sends: until then each change waits, and then goes out with its text only where Qt's
// lacked it. Where there is no AT-SPI connection (no screen reader, or not Linux), nothing is sent.
void SendChangeWithText(QAccessibleInterface& changed, QAccessible::Event type);

// To be called before Qt is given a change of name or description, so that its event is heard.
void ListenForQtTextEvents();

// Whether Qt's events are known to lack the text: Qt's own event is then better not sent at all.
bool QtTextEventsLackText();

}  // namespace tamrivo
