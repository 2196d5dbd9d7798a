// SPDX-License-Identifier: MIT
// Byte layouts of the files the maker writes: 24-bit BMP, the icon file, and PNG with transparency.
#pragma once

#include "rgb_image.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tamrivo::maker {

using Bytes = std::vector<std::uint8_t>;

// An icon image: colour plus which pixels are see-through.
struct IconImage {
    RgbImage colour;
    std::vector<bool> transparent;  // row by row from the top left
};

// Uncompressed, bottom-up, rows padded with zeros to 4 bytes, no colour table.
Bytes BmpFile(const RgbImage& image);

// One icon file holding the images in the given order, each 24-bit with a 1-bit mask.
Bytes IcoFile(const std::vector<IconImage>& images);

// RGBA PNG, see-through pixels with alpha 0; the data go in stored deflate blocks.
Bytes PngFile(const IconImage& image);

// Writes the bytes, creating the folders on the way; false if that failed.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace tamrivo::maker
