// SPDX-License-Identifier: MIT
// The menu bar's look: a title selected from the keyboard is drawn as selected.
#pragma once

#include <QProxyStyle>

namespace tamrivo {

// Some styles, Fusion among them, highlight a title only while its menu is open, so after Alt
// the player could not tell that the menu bar has taken the keyboard.
class MenuBarStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace tamrivo
