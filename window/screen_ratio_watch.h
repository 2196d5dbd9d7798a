// SPDX-License-Identifier: MIT
// Gives a shown window its screen's new ratio where Qt leaves the old one.
#pragma once

class QWidget;

namespace tamrivo {

// Qt's Wayland plugin before 6.6 takes a new scale for a screen but keeps the windows on it at
// the old one, which the compositor then enlarges, blurred. Once `window` is shown, a change of
// its screen's ratio that its own ratio does not follow makes its platform window anew, which
// takes the screen's ratio; the widgets and what they show stay. Later Qt changes the window's
// ratio itself and tells of it, so there this does nothing. Calling it again changes nothing.
void FollowScreenRatioChanges(QWidget& window);

}  // namespace tamrivo
