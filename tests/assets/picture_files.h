// SPDX-License-Identifier: MIT
// Reads the committed BMP and ICO bytes for the tests, with no help from the code that made them.
#pragma once

#include "assets/picture_table.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tamrivo::test {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    int r;
    int g;
    int b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Surround{198, 195, 198};
inline constexpr Rgb FreeGreen{90, 166, 0};
inline constexpr Rgb BlockedGreen{33, 48, 0};
inline constexpr Rgb Black{0, 0, 0};

struct PictureSize {
    int width;
    int height;
    int fileBytes;
};
// Every stored set: the three cell sizes first, then the sets drawn for denser screens.
inline constexpr std::array<PictureSize, 8> PictureSizes{{
    {28, 26, 2238}, {42, 39, 5046}, {56, 52, 8790},
    {63, 59, 11382}, {84, 78, 19710}, {112, 104, 34998}, {126, 117, 44514}, {168, 156, 78678},
}};
inline constexpr int CellSizeCount = 3;
inline constexpr int StoredSetCount = static_cast<int>(PictureSizes.size());

// The set a set is reduced from: the cell sizes come from the 56-pixel set as they always
// have, the denser sets from the 168-pixel set, each master drawn directly.
inline constexpr int MasterWidthOf(int width) { return width <= 56 ? 56 : 168; }

inline std::string AssetPath(const std::string& relative) { return std::string(TAMRIVO_ASSETS_DIR) + "/" + relative; }

inline std::string PicturePath(int width, int code)
{
    return AssetPath("cells/" + std::to_string(width) + "/" + PictureNames[static_cast<std::size_t>(code)] + ".bmp");
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
inline std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
inline std::int32_t I32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top left

    const Rgb& At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// Pixels of a bottom-up 24-bit bitmap whose rows start at `offset`, padded to 4 bytes.
inline Bitmap BottomUpPixels(const Bytes& b, std::size_t offset, int width, int height)
{
    Bitmap bitmap{width, height, {}};
    const std::size_t row = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        const std::size_t start = offset + static_cast<std::size_t>(height - 1 - y) * row;
        for (int x = 0; x < width; ++x) {
            const std::size_t p = start + 3 * static_cast<std::size_t>(x);
            bitmap.pixels.push_back({b.at(p + 2), b.at(p + 1), b.at(p)});
        }
    }
    return bitmap;
}

inline Bitmap ReadPicture(int width, int code)
{
    const Bytes b = ReadBytes(PicturePath(width, code));
    if (b.size() < 54) return {};
    return BottomUpPixels(b, U32(b, 10), I32(b, 18), I32(b, 22));
}

// One image of an icon file: colour and the 1-bit mask (true = see-through).
struct IconImage {
    Bitmap colour;
    std::vector<bool> transparent;

    bool Clear(int x, int y) const { return transparent.at(static_cast<std::size_t>(y) * colour.width + x); }
};

inline IconImage DecodeIconImage(const Bytes& b, std::size_t offset)
{
    const int width = I32(b, offset + 4);
    const int height = I32(b, offset + 8) / 2;
    IconImage image{BottomUpPixels(b, offset + 40, width, height), {}};
    const std::size_t colourBytes = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4 * height;
    const std::size_t maskRow = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t mask = offset + 40 + colourBytes;
    image.transparent.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t byte = b.at(mask + static_cast<std::size_t>(height - 1 - y) * maskRow + x / 8);
            image.transparent[static_cast<std::size_t>(y) * width + x] = (byte & (0x80 >> (x % 8))) != 0;
        }
    }
    return image;
}

}  // namespace tamrivo::test
