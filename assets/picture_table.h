// SPDX-License-Identifier: MIT
// The picture table: cell sizes, picture names and the stored sets. Standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrivo {

// The file name of each cell picture, by cell code. CMake lists the files from these strings.
inline constexpr std::array<const char*, 8> PictureNames{
    "0-free", "1-blocked", "2-cat-up-right", "3-cat-right", "4-cat-down-right", "5-cat-down-left", "6-cat-left", "7-cat-up-left",
};
inline constexpr std::size_t PictureCount = PictureNames.size();

// The three cell sizes in logical pixels, smallest first; the size menu items follow this order.
struct PictureSize {
    std::int16_t CellWidth;
    std::int16_t CellHeight;
};
inline constexpr std::array<PictureSize, 3> PictureSizes{{{28, 26}, {42, 39}, {56, 52}}};

// A screen's device pixels per logical pixel, as a fraction.
struct PixelRatio {
    int num;
    int den;
};

// The ratios the pictures are drawn for, smallest first; 1 is the cell sizes themselves.
inline constexpr std::array<PixelRatio, 4> DrawnRatios{{{1, 1}, {3, 2}, {2, 1}, {3, 1}}};

// The screen ratios the window is drawn at; any other is brought into this range first. Below 1
// Qt's widgets draw cut off; 8 still fits the start window on an 8K screen (docs/design/pictures.md).
inline constexpr double SmallestScreenRatio = 1;
inline constexpr double LargestScreenRatio = 8;

struct DeviceSize {
    int width;
    int height;
    friend constexpr bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// length × ratio in device pixels, halves rounded up as the toolkit rounds a widget's size.
constexpr int DeviceLength(int length, PixelRatio ratio) { return (2 * length * ratio.num + ratio.den) / (2 * ratio.den); }

constexpr DeviceSize DeviceSizeOf(PictureSize size, PixelRatio ratio)
{
    return {DeviceLength(size.CellWidth, ratio), DeviceLength(size.CellHeight, ratio)};
}

// Every set of eight pictures stored under cells/<width>/, in device pixels. A size at a drawn
// ratio uses the set of its device size, so sizes that meet at the same pixels share one set.
// CMake reads these rows to list the files: keep them as {width, height} pairs.
// The last is the largest: the picture maker draws the denser sets reduced from it.
inline constexpr std::array<DeviceSize, 8> StoredSets{{
    {28, 26},    // 28 at 1
    {42, 39},    // 42 at 1, 28 at 1.5
    {56, 52},    // 56 at 1, 28 at 2
    {63, 59},    // 42 at 1.5
    {84, 78},    // 28 at 3, 42 at 2, 56 at 1.5
    {112, 104},  // 56 at 2
    {126, 117},  // 42 at 3
    {168, 156},  // 56 at 3
}};

// The stored set that serves `size` at `ratio`, or StoredSets.size() if there is none.
constexpr std::size_t StoredSetOf(PictureSize size, PixelRatio ratio)
{
    std::size_t set = 0;
    while (set < StoredSets.size() && !(StoredSets[set] == DeviceSizeOf(size, ratio))) ++set;
    return set;
}

namespace picture_table_checks {

constexpr bool EverySizeHasItsSets()
{
    for (const PictureSize& size : PictureSizes) {
        for (const PixelRatio& ratio : DrawnRatios) {
            if (StoredSetOf(size, ratio) == StoredSets.size()) return false;
        }
    }
    return true;
}

constexpr bool EverySetIsUsedAndNamedByItsOwnWidth()
{
    for (std::size_t set = 0; set < StoredSets.size(); ++set) {
        bool used = false;
        for (const PictureSize& size : PictureSizes) {
            for (const PixelRatio& ratio : DrawnRatios) used = used || StoredSetOf(size, ratio) == set;
        }
        for (std::size_t other = 0; other < set; ++other) {
            if (StoredSets[other].width == StoredSets[set].width) return false;
        }
        if (!used) return false;
    }
    return true;
}

constexpr bool RatiosAscendFromOne()
{
    if (DrawnRatios[0].num != DrawnRatios[0].den) return false;
    for (std::size_t i = 1; i < DrawnRatios.size(); ++i) {
        if (DrawnRatios[i - 1].num * DrawnRatios[i].den >= DrawnRatios[i].num * DrawnRatios[i - 1].den) return false;
    }
    return true;
}

static_assert(RatiosAscendFromOne(), "the drawn ratios start at 1 and ascend");
static_assert(EverySizeHasItsSets(), "a cell size at a drawn ratio has no stored set of its device size");
static_assert(EverySetIsUsedAndNamedByItsOwnWidth(), "a stored set serves nothing, or two share a folder");

}  // namespace picture_table_checks

}  // namespace tamrivo
