// SPDX-License-Identifier: MIT
// Writers for BMP, ICO and PNG, byte by byte, little- or big-endian as each format wants.
#include "file_writers.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace tamrivo::maker {

namespace {

// Low byte first, and only the low 16 bits are written: 0x1234 goes out as 34 12.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// PNG lengths and checksums, and the checksum that ends a zlib stream, are stored high byte first.
void Put32BigEndian(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Rounds up to a multiple of 4: 9 becomes 12, and 12 stays 12.
std::uint32_t PaddedRow(std::uint32_t bytes) { return (bytes + 3) / 4 * 4; }

constexpr std::uint32_t InfoHeaderSize = 40;

// The 40-byte information header; in an icon the height counts the colour rows and the mask rows.
void PutInfoHeader(Bytes& out, const RgbImage& image, std::uint32_t heightRows, std::uint32_t imageBytes)
{
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.width));
    Put32(out, heightRows);
    Put16(out, 1);   // planes
    Put16(out, 24);  // bits per pixel
    Put32(out, 0);   // no compression
    Put32(out, imageBytes);
    Put32(out, 0);  // horizontal resolution
    Put32(out, 0);  // vertical resolution
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
}

// Bottom row first, blue-green-red, each row zero-padded to 4 bytes.
void PutPixels(Bytes& out, const RgbImage& image)
{
    const std::uint32_t row = 3 * static_cast<std::uint32_t>(image.width);
    // A positive height in the header means the bottom row comes first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        // Adds 0 to 3 zeros; a row of 10 pixels has 30 bytes and gets 2.
        out.insert(out.end(), PaddedRow(row) - row, 0);
    }
}

// Must match what PutPixels writes, since header sizes are computed from it: 16 x 16 pixels take
// 48 * 16 = 768 bytes.
std::uint32_t PixelBytes(const RgbImage& image) { return PaddedRow(3 * static_cast<std::uint32_t>(image.width)) * image.height; }
// One bit per pixel, rounded up to whole bytes and then to 4: a row of 48 pixels needs 6 bytes and
// takes 8.
std::uint32_t MaskBytes(const RgbImage& image) { return PaddedRow((static_cast<std::uint32_t>(image.width) + 7) / 8) * image.height; }

// An icon body has no BMP file header: it is the information header, the colour rows, then the
// mask rows. For 16 x 16 the header says 32 rows and 768 + 64 image bytes, and the body is 872
// bytes long.
Bytes IconImageBytes(const IconImage& icon)
{
    const RgbImage& image = icon.colour;
    Bytes out;
    PutInfoHeader(out, image, 2 * static_cast<std::uint32_t>(image.height), PixelBytes(image) + MaskBytes(image));
    PutPixels(out, image);
    const std::uint32_t maskRow = PaddedRow((static_cast<std::uint32_t>(image.width) + 7) / 8);
    // Each mask row is set in place: for a row built apart and copied in, GCC 14 warns (wrongly)
    // of a delete at an offset into the buffer, in the vector code it inlines.
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t row = out.size();
        out.resize(row + maskRow, 0);
        for (int x = 0; x < image.width; ++x) {
            // The leftmost pixel is the highest bit, and a set bit means see-through: x = 10 sets
            // 0x20 in the row's second byte.
            if (icon.transparent[static_cast<std::size_t>(y) * image.width + x]) out[row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return out;
}

// Covers the bytes from begin to the end of the buffer, so a chunk can be summed in place within
// the growing file.
std::uint32_t Crc32(const Bytes& data, std::size_t begin)
{
    // Built once, on the first call. Each entry is the result of eight single-bit steps, so the
    // loop below can take a whole byte at a time.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = begin; i < data.size(); ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const Bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        // Reducing after every byte keeps both sums below 65521, so they can't overflow and each
        // fits its half of the result. The single byte 97 gives a = b = 98, and empty input gives
        // 1.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The type must be four characters. The length counts the data alone while the checksum covers
// type and data, so start is taken after the length has been written.
void PutChunk(Bytes& out, std::string_view type, const Bytes& data)
{
    Put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    Put32BigEndian(out, Crc32(out, start));
}

// A zlib stream of stored blocks: small icons need no compression to stay small.
Bytes StoredZlib(const Bytes& raw)
{
    // Read as one big-endian number, the two header bytes must be a multiple of 31: 0x7801 is
    // 30721 = 31 * 991.
    Bytes out{0x78, 0x01};
    // The length field of a stored block has 16 bits.
    constexpr std::size_t maxBlock = 65535;
    std::size_t pos = 0;
    // The body runs at least once, so empty input still yields the final block that the stream
    // requires.
    do {
        const std::size_t length = std::min(maxBlock, raw.size() - pos);
        const bool last = pos + length == raw.size();
        // Bit 0 marks the last block and the two zero bits above it mean stored. The rest pads to
        // the byte boundary where the length must start.
        out.push_back(last ? 1 : 0);
        Put16(out, static_cast<std::uint32_t>(length));
        // The length is repeated with its bits inverted as a check: 10 is followed by 0xFFF5.
        Put16(out, static_cast<std::uint32_t>(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    } while (pos < raw.size());
    // The checksum is taken over the raw bytes, not over the block headers.
    Put32BigEndian(out, Adler32(raw));
    return out;
}

}  // namespace

Bytes BmpFile(const RgbImage& image)
{
    // The pixels follow the 14-byte file header and the information header, at byte 54.
    constexpr std::uint32_t dataOffset = 14 + InfoHeaderSize;
    Bytes out{'B', 'M'};
    Put32(out, dataOffset + PixelBytes(image));
    Put32(out, 0);  // reserved
    Put32(out, dataOffset);
    PutInfoHeader(out, image, static_cast<std::uint32_t>(image.height), PixelBytes(image));
    PutPixels(out, image);
    return out;
}

Bytes IcoFile(const std::vector<IconImage>& images)
{
    Bytes out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, static_cast<std::uint32_t>(images.size()));
    // The directory comes before the images but needs their sizes and offsets, so the bodies are
    // built first.
    std::vector<Bytes> bodies;
    for (const IconImage& image : images) bodies.push_back(IconImageBytes(image));
    // The first image follows the 6-byte header and one 16-byte entry per image: with three images
    // it starts at 54.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A size of 256 wraps to 0, which is how the icon format writes 256.
        out.push_back(static_cast<std::uint8_t>(images[i].colour.width));
        out.push_back(static_cast<std::uint8_t>(images[i].colour.height));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        Put16(out, 1);     // planes
        Put16(out, 24);    // bits per pixel
        Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    // The order must be that of the entries, as their offsets were added up in it.
    for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes PngFile(const IconImage& icon)
{
    const RgbImage& image = icon.colour;
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32BigEndian(header, static_cast<std::uint32_t>(image.width));
    Put32BigEndian(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);
    // Top row first, unlike BMP. Each row is a filter byte plus 4 bytes per pixel, so 16 x 16
    // pixels make 16 * 65 = 1040 bytes.
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.At(x, y);
            const bool clear = icon.transparent[static_cast<std::size_t>(y) * image.width + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, static_cast<std::uint8_t>(clear ? 0 : 255)});
        }
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::error_code error;
    // This overload reports failure through error instead of throwing, and folders that already
    // exist are no failure.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    // Binary mode stops Windows from turning each 0x0A byte into two.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that write doesn't clear, so this one test
    // also reports a file that could not be opened.
    return static_cast<bool>(file);
}

}  // namespace tamrivo::maker
