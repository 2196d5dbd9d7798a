// SPDX-License-Identifier: MIT
// The cell pictures and the window icon, compiled into the program and looked up by size and cell code.
#pragma once

#include "assets/picture_table.h"

#include <QIcon>
#include <QPixmap>

#include <array>

namespace tamrivo {

using Pictures = std::array<QPixmap, PictureCount>;

// The cell pictures compiled into the program: the three sizes read once at the start, the
// sets for denser screens read on first use.
class PictureSet {
public:
    PictureSet();  // needs a QGuiApplication
    // Picture `code` of the set chosen by CellWidth, compared with each size in PictureSizes' order.
    const QPixmap& Picture(int CellWidth, int code) const;

    // The eight pictures for cells of CellWidth on a screen of `screenRatio` device pixels per
    // pixel: each the cell's size times the ratio, rounded, and carrying that ratio, so that
    // painting one scales nothing. A drawn ratio gives its stored set as it is; any other ratio
    // gives the next larger drawn one (the largest, above them all) resized once, here. A ratio
    // outside SmallestScreenRatio..LargestScreenRatio, or none at all, gets the pictures of the
    // nearest end of that range.
    Pictures ForScreen(int CellWidth, qreal screenRatio) const;

    // One holder per entry of PictureSizes, named by its width.
    Pictures imgShow28, imgShow42, imgShow56;

private:
    const Pictures* Holder(int CellWidth) const;
    const Pictures& Stored(std::size_t set) const;

    // Read on first use, by StoredSets index; the sets of the cell sizes are the holders instead.
    mutable std::array<Pictures, StoredSets.size()> denser_;
};

QIcon WindowIcon();  // the window icon, read from the compiled-in .ico

}  // namespace tamrivo
