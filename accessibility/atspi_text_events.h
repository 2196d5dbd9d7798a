// SPDX-License-Identifier: MIT
// Name and description changes sent again over AT-SPI, this time carrying the new text.
#pragma once

#include <QAccessible>

namespace tamrivo {

// Qt 6.4's AT-SPI bridge sends a name or description change with a reference to the object
// where the new text belongs, and Orca, which speaks what the event carries, then says nothing.
// This sends the same change from the same object with the text itself, on Qt's own connection
// to the accessibility bus; where there is none (no screen reader, or not Linux), it does nothing.
void SendChangeWithText(QAccessibleInterface& changed, QAccessible::Event type);

}  // namespace tamrivo
