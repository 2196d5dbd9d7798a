// SPDX-License-Identifier: MIT
// The cell pictures and the window icon, compiled into the program and looked up by size and cell code.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <array>

namespace tamrivo {

// The 24 cell pictures, read once from the pictures compiled into the program.
class PictureSet {
public:
    PictureSet();  // needs a QGuiApplication
    // Picture `code` (0..7) of the set chosen by CellWidth: compared with 28, then 42, then 56.
    const QPixmap& Picture(int CellWidth, int code) const;
    std::array<QPixmap, 8> imgShow28, imgShow42, imgShow56;
};

QIcon WindowIcon();  // the window icon, read from the compiled-in .ico

}  // namespace tamrivo
