// SPDX-License-Identifier: MIT
// The game's two menus as a screen reader meets them: each item says its caption, its key and,
// for the items with a check mark, whether it is checked, also when it is not.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tamrivo {

// The interface for one of the game's menus (objects named "mnu…") or one of their items, or
// none for anything else.
QAccessibleInterface* MenuInterface(const QString& className, QObject* object);

}  // namespace tamrivo
