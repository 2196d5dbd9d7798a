// SPDX-License-Identifier: MIT
// Reads the compiled-in pictures once; the lookup only hands out what was read.
#include "assets/picture_set.h"

#include "assets/picture_names.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cassert>

namespace tamrivo {

namespace {

// The picture maker writes one kind of BMP: a 54-byte header, then 24-bit BGR rows, bottom-up,
// each padded to 4 bytes. Reading that here skips QImageReader, whose image-plugin scan and
// per-file set-up cost more start-up time than the 24 pictures themselves.
QPixmap ReadBmp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bmp = file.readAll();
    const auto byte = [&bmp](qsizetype at) { return at < bmp.size() ? static_cast<quint8>(bmp[at]) : quint8{0}; };
    const auto u16 = [&byte](qsizetype at) { return quint32(byte(at)) | quint32(byte(at + 1)) << 8; };
    const auto u32 = [&u16](qsizetype at) { return u16(at) | u16(at + 2) << 16; };

    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    const qsizetype start = u32(10);
    const qsizetype row = (3 * qsizetype(width) + 3) / 4 * 4;
    const bool plain = byte(0) == 'B' && byte(1) == 'M' && u16(28) == 24 && u32(30) == 0;
    if (!plain || width <= 0 || height <= 0 || start + row * height > bmp.size()) return QPixmap(path, "BMP");
    const QImage bottomUp(reinterpret_cast<const uchar*>(bmp.constData() + start), width, height, row,
                          QImage::Format_BGR888);
    return QPixmap::fromImage(bottomUp.mirrored(false, true));
}

std::array<QPixmap, 8> ReadSet(int width)
{
    std::array<QPixmap, 8> set;
    for (std::size_t code = 0; code < set.size(); ++code) {
        set[code] = ReadBmp(QStringLiteral(":/cells/%1/%2.bmp").arg(width).arg(QLatin1String(PictureNames[code])));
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

// Qt's ico reader keeps 24-bit images opaque and drops their mask, so the images are taken
// apart here: each directory entry points at a 40-byte header, bottom-up BGR rows, then the
// 1-bit mask rows (1 = see-through), every row padded to 4 bytes.
QIcon WindowIcon()
{
    QFile file(QStringLiteral(":/icon/tamrivo.ico"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray ico = file.readAll();
    const auto byte = [&ico](qsizetype at) { return at < ico.size() ? static_cast<quint8>(ico[at]) : quint8{0}; };
    const auto u16 = [&byte](qsizetype at) { return quint32(byte(at)) | quint32(byte(at + 1)) << 8; };
    const auto u32 = [&u16](qsizetype at) { return u16(at) | u16(at + 2) << 16; };

    QIcon icon;
    for (quint32 entry = 0; entry < u16(4); ++entry) {
        const qsizetype start = u32(6 + 16 * entry + 12);
        const int width = static_cast<int>(u32(start + 4));
        const int height = static_cast<int>(u32(start + 8)) / 2;
        if (u16(start + 14) != 24 || width <= 0 || height <= 0) continue;
        const qsizetype colourRow = (3 * width + 3) / 4 * 4;
        const qsizetype maskRow = (width + 31) / 32 * 4;
        const qsizetype colour = start + 40;
        const qsizetype mask = colour + colourRow * height;
        if (mask + maskRow * height > ico.size()) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            const qsizetype row = height - 1 - y;
            for (int x = 0; x < width; ++x) {
                const qsizetype p = colour + row * colourRow + 3 * x;
                const bool clear = (byte(mask + row * maskRow + x / 8) & (0x80 >> (x % 8))) != 0;
                image.setPixel(x, y, qRgba(byte(p + 2), byte(p + 1), byte(p), clear ? 0 : 255));
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tamrivo
