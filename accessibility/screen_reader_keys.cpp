// SPDX-License-Identifier: MIT
#include "accessibility/screen_reader_keys.h"

#include <QAccessible>
#include <QKeyEvent>

namespace tamrivo {

bool IsScreenReaderCopyOfMenuKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return false;
    if (event.spontaneous() || !QAccessible::isActive()) return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Alt || key == Qt::Key_Meta;
}

// The check comes before QApplication's own delivery, which for a copied press first offers it to
// the shortcuts, where the menu bar would take it for a new Alt.
bool GameApplication::notify(QObject* receiver, QEvent* event)
{
    if (event != nullptr && IsScreenReaderCopyOfMenuKey(*event)) return true;
    return QApplication::notify(receiver, event);
}

}  // namespace tamrivo
