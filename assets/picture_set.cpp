// SPDX-License-Identifier: MIT
// Reads the compiled-in pictures once; the lookup only hands out what was read.
#include "assets/picture_set.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cassert>

namespace tamrivo {

namespace {

static_assert(PictureSizes[0].CellWidth == 28 && PictureSizes[1].CellWidth == 42 && PictureSizes[2].CellWidth == 56,
              "the holders are named by the widths of PictureSizes");

// Little-endian fields of a file read whole; reading past the end gives zeros, so a short or
// damaged file fails the checks on its header instead of reading out of bounds.
class LittleEndianBytes {
public:
    explicit LittleEndianBytes(const QString& path)
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) bytes_ = file.readAll();
    }
    qsizetype size() const { return bytes_.size(); }
    const char* data() const { return bytes_.constData(); }
    quint32 u8(qsizetype at) const { return at >= 0 && at < bytes_.size() ? static_cast<quint8>(bytes_[at]) : 0u; }
    quint32 u16(qsizetype at) const { return u8(at) | u8(at + 1) << 8; }
    quint32 u32(qsizetype at) const { return u16(at) | u16(at + 2) << 16; }

private:
    QByteArray bytes_;
};

// The picture maker writes one kind of BMP: a 54-byte header, then 24-bit BGR rows, bottom-up,
// each padded to 4 bytes. Reading that here skips QImageReader, whose image-plugin scan and
// per-file set-up cost more start-up time than the pictures themselves.
QPixmap ReadBmp(const QString& path)
{
    const LittleEndianBytes bmp(path);
    const int width = static_cast<int>(bmp.u32(18));
    const int height = static_cast<int>(bmp.u32(22));
    const qsizetype start = bmp.u32(10);
    const qsizetype row = (3 * qsizetype(width) + 3) / 4 * 4;
    const bool plain = bmp.u8(0) == 'B' && bmp.u8(1) == 'M' && bmp.u16(28) == 24 && bmp.u32(30) == 0;
    if (!plain || width <= 0 || height <= 0 || start + row * height > bmp.size()) return QPixmap(path, "BMP");
    const QImage bottomUp(reinterpret_cast<const uchar*>(bmp.data() + start), width, height, row, QImage::Format_BGR888);
    return QPixmap::fromImage(bottomUp.mirrored(false, true));
}

Pictures ReadSet(DeviceSize size)
{
    Pictures set;
    for (std::size_t code = 0; code < set.size(); ++code) {
        set[code] = ReadBmp(QStringLiteral(":/cells/%1/%2.bmp").arg(size.width).arg(QLatin1String(PictureNames[code])));
    }
    return set;
}

Pictures ReadSet(PictureSize size) { return ReadSet(DeviceSizeOf(size, {1, 1})); }

}  // namespace

PictureSet::PictureSet() : imgShow28(ReadSet(PictureSizes[0])), imgShow42(ReadSet(PictureSizes[1])), imgShow56(ReadSet(PictureSizes[2]))
{
}

const Pictures* PictureSet::Holder(int CellWidth) const
{
    const std::array<const Pictures*, PictureSizes.size()> holders{&imgShow28, &imgShow42, &imgShow56};
    for (std::size_t size = 0; size < PictureSizes.size(); ++size) {
        if (CellWidth == PictureSizes[size].CellWidth) return holders[size];
    }
    return nullptr;
}

const QPixmap& PictureSet::Picture(int CellWidth, int code) const
{
    assert(code >= 0 && code < static_cast<int>(PictureCount));
    if (const Pictures* holder = Holder(CellWidth)) return (*holder)[static_cast<std::size_t>(code)];
    // Only the three sizes exist; any other width has no picture.
    assert(false && "no pictures of this width");
    static const QPixmap none;
    return none;
}

const Pictures& PictureSet::Stored(std::size_t set) const
{
    // A set of a cell size's own pixels is that size's holder, even when a denser screen asks.
    for (const PictureSize& size : PictureSizes) {
        if (StoredSetOf(size, {1, 1}) == set) return *Holder(size.CellWidth);
    }
    if (denser_[set][0].isNull()) denser_[set] = ReadSet(StoredSets[set]);
    return denser_[set];
}

Pictures PictureSet::ForScreen(int CellWidth, qreal screenRatio) const
{
    const auto size = std::find_if(PictureSizes.begin(), PictureSizes.end(),
                                   [CellWidth](const PictureSize& s) { return s.CellWidth == CellWidth; });
    assert(size != PictureSizes.end());
    // Written so that a ratio that is not a number gets the smallest.
    const qreal ratio = screenRatio >= SmallestScreenRatio ? std::min<qreal>(screenRatio, LargestScreenRatio) : SmallestScreenRatio;
    const auto drawn = std::find_if(DrawnRatios.begin(), DrawnRatios.end() - 1,
                                    [ratio](PixelRatio r) { return ratio <= qreal(r.num) / r.den; });
    const QSize device(qRound(size->CellWidth * ratio), qRound(size->CellHeight * ratio));

    Pictures pictures = Stored(StoredSetOf(*size, *drawn));
    for (QPixmap& picture : pictures) {
        // Between two drawn ratios the larger set is reduced by area averaging, so every cell
        // still gets its own device pixels; past the largest it is enlarged smoothly.
        if (picture.size() != device) {
            picture = QPixmap::fromImage(picture.toImage().scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        picture.setDevicePixelRatio(ratio);
    }
    return pictures;
}

// Qt's ico reader keeps 24-bit images opaque and drops their mask, so the images are taken
// apart here: each directory entry points at a 40-byte header, bottom-up BGR rows, then the
// 1-bit mask rows (1 = see-through), every row padded to 4 bytes.
QIcon WindowIcon()
{
    const LittleEndianBytes ico(QStringLiteral(":/icon/tamrivo.ico"));
    QIcon icon;
    for (quint32 entry = 0; entry < ico.u16(4); ++entry) {
        const qsizetype start = ico.u32(6 + 16 * entry + 12);
        const int width = static_cast<int>(ico.u32(start + 4));
        const int height = static_cast<int>(ico.u32(start + 8)) / 2;
        if (ico.u16(start + 14) != 24 || width <= 0 || height <= 0) continue;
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
                const bool clear = (ico.u8(mask + row * maskRow + x / 8) & (0x80u >> (x % 8))) != 0;
                image.setPixel(x, y, qRgba(ico.u8(p + 2), ico.u8(p + 1), ico.u8(p), clear ? 0 : 255));
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tamrivo
