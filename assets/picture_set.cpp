// SPDX-License-Identifier: MIT
// Reads the compiled-in pictures once; the lookup only hands out what was read.
#include "assets/picture_set.h"

#include <QImageReader>
#include <QString>

#include <cassert>

namespace tamrivo {

namespace {

// File names by cell code, as the picture maker writes them.
constexpr std::array<const char*, 8> PictureNames{
    "0-free", "1-blocked", "2-cat-up-right", "3-cat-right", "4-cat-down-right", "5-cat-down-left", "6-cat-left", "7-cat-up-left",
};

std::array<QPixmap, 8> ReadSet(int width)
{
    std::array<QPixmap, 8> set;
    for (std::size_t code = 0; code < set.size(); ++code) {
        set[code] = QPixmap(QStringLiteral(":/cells/%1/%2.bmp").arg(width).arg(QLatin1String(PictureNames[code])), "BMP");
    }
    return set;
}

}  // namespace

PictureSet::PictureSet() : imgShow28(ReadSet(28)), imgShow42(ReadSet(42)), imgShow56(ReadSet(56)) {}

const QPixmap& PictureSet::Picture(int CellWidth, int code) const
{
    assert(code >= 0 && code < 8);
    const auto index = static_cast<std::size_t>(code);
    if (CellWidth == 28) return imgShow28[index];
    if (CellWidth == 42) return imgShow42[index];
    if (CellWidth == 56) return imgShow56[index];
    // Only the three sizes exist; any other width has no picture.
    assert(false && "no pictures of this width");
    static const QPixmap none;
    return none;
}

QIcon WindowIcon()
{
    // Every image of the .ico goes in, so each place the icon is shown can pick its own size.
    QIcon icon;
    QImageReader reader(QStringLiteral(":/icon/tamrivo.ico"), "ICO");
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tamrivo
