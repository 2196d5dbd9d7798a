// SPDX-License-Identifier: MIT
// The cell pictures and the window icon, compiled into the program and looked up by size and cell code.
#pragma once

#include "assets/picture_table.h"

#include <QIcon>
#include <QPixmap>

#include <array>

namespace tamrivo {

using Pictures = std::array<QPixmap, PictureCount>;

// The cell pictures of the three sizes, read once from the pictures compiled into the program.
class PictureSet {
public:
    PictureSet();  // needs a QGuiApplication
    // Picture `code` of the set chosen by CellWidth, compared with each size in PictureSizes' order.
    const QPixmap& Picture(int CellWidth, int code) const;
    // One holder per entry of PictureSizes, named by its width.
    Pictures imgShow28, imgShow42, imgShow56;
};

QIcon WindowIcon();  // the window icon, read from the compiled-in .ico

}  // namespace tamrivo
