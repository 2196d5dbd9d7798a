// SPDX-License-Identifier: MIT
// Vector shapes and their rasterisation into a grid of sub-samples, in integers only.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace tamrivo::maker {

// 16 x 16 sub-samples per pixel give 256 levels of coverage.
inline constexpr int SamplesPerPixel = 16;
inline constexpr int SamplesPerPixelSquared = SamplesPerPixel * SamplesPerPixel;
// Raster coordinates count in 1/32 pixel, so every sample centre sits on an odd value.
inline constexpr std::int64_t UnitsPerPixel = 2 * SamplesPerPixel;

struct Point {
    std::int64_t x;
    std::int64_t y;
};

// A closed chain of cubic Bézier pieces: the start point, then control, control, end per piece.
struct Outline {
    std::vector<Point> points;
};

// An axis-aligned ellipse.
struct Ellipse {
    Point centre;
    std::int64_t rx;
    std::int64_t ry;
};

// A round-ended band along an open cubic chain, its radius going from r0 to r1.
struct Stroke {
    std::vector<Point> points;
    std::int64_t r0;
    std::int64_t r1;
};

enum class Op { Add, Cut };

struct Shape {
    using Geometry = std::variant<Outline, Ellipse, Stroke>;
    Op op;
    Geometry geometry;
};

// A drawing is painted shape by shape, so a later cut can take back part of an earlier shape.
using Drawing = std::vector<Shape>;

// Maps a drawing's coordinates onto raster units: (p - origin) * num / den + offset.
struct Placement {
    std::int64_t num = 1;
    std::int64_t den = 1;
    Point origin{0, 0};
    Point offset{0, 0};
};

// Which sub-samples of a width x height pixel grid lie inside.
class SampleMask {
public:
    SampleMask(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool At(int sx, int sy) const { return bits_[Index(sx, sy)] != 0; }
    void Set(int sx, int sy, bool inside) { bits_[Index(sx, sy)] = inside ? 1 : 0; }

    void Paint(const Drawing& drawing, const Placement& placement);
    void Paint(const Shape& shape);  // shape already in raster units

    // Inside samples per pixel, 0..256, row by row from the top left.
    std::vector<int> PixelCoverage() const;

private:
    std::size_t Index(int sx, int sy) const { return static_cast<std::size_t>(sy) * samplesX_ + sx; }
    void PaintOutline(const Outline& outline, bool value);
    void PaintEllipse(const Ellipse& ellipse, bool value);
    void PaintStroke(const Stroke& stroke, bool value);

    int width_;
    int height_;
    int samplesX_;
    int samplesY_;
    std::vector<std::uint8_t> bits_;
};

Shape Placed(const Shape& shape, const Placement& placement);

// Rounded integer division that also rounds negative quotients to the nearest value.
std::int64_t DivRound(std::int64_t a, std::int64_t b);

}  // namespace tamrivo::maker
