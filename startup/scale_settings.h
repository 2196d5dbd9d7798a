// SPDX-License-Identifier: MIT
// The toolkit's scale variables, checked before it starts: a value that would have it draw the
// window at a ratio it cannot draw at is named on stderr and removed, so the game starts as if
// it were unset.
#pragma once

#include <QByteArrayView>

#include <optional>

namespace tamrivo {

// Whether scale variable `name` may be left to the toolkit holding `value`: a number it reads
// the way the toolkit reads it, giving a ratio from SmallestScreenRatio to LargestScreenRatio.
// An empty value is usable, since the toolkit takes it as unset; so is any value of a variable
// that gives no ratio.
bool IsUsableScaleSetting(const char* name, QByteArrayView value);

// Removes each of QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS and QT_FONT_DPI that is not usable,
// with one line on stderr for each, and then all three, with one line, where together they would
// scale by more than LargestScreenRatio. Silent when every one is usable or unset.
void DropUnusableScaleSettings();

// Once the toolkit has started: the ratio of a screen that is larger than LargestScreenRatio,
// where the screen's own resolution (such as the X resource Xft.dpi) makes it so.
std::optional<double> RatioBeyondReach();

}  // namespace tamrivo
