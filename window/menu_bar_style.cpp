// SPDX-License-Identifier: MIT
#include "window/menu_bar_style.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

namespace tamrivo {

// The menu bar has the focus only while the keyboard walks it; its selected title is then drawn
// like the title of an open menu, the one highlight that every style has.
void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget && widget->hasFocus()) {
        QStyleOptionMenuItem selected = *item;
        selected.state |= State_Sunken;
        QProxyStyle::drawControl(element, &selected, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tamrivo
