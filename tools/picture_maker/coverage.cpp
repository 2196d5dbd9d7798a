// SPDX-License-Identifier: MIT
// Rasterisation of outlines, ellipses and strokes into sub-samples, integers only.
#include "coverage.h"

#include <algorithm>
#include <utility>

namespace tamrivo::maker {

namespace {

// C++ division truncates toward zero, so the quotient is lowered by one when a remainder is left
// and the signs differ: -7 / 2 gives -4, not -3. The divisor must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Negating before and after turns the floor into a ceiling: 7 / 2 becomes -FloorDiv(-7, 2) = 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Every cubic piece becomes this many straight segments; at these sizes that is finer than a sample.
constexpr std::int64_t PieceSegments = 16;

// The cubic chain as a polyline, evaluated with the Bernstein weights over a common denominator.
std::vector<Point> Flatten(const std::vector<Point>& points)
{
    std::vector<Point> line;
    if (points.empty()) return line;
    line.push_back(points[0]);
    constexpr std::int64_t n = PieceSegments;
    // Neighbouring pieces share an end point, hence the step of 3, and each piece adds only its
    // points for k = 1..16. A chain of 3m + 1 points becomes 16m + 1; trailing points that don't
    // complete a piece are ignored.
    for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
        const Point& p0 = points[i];
        const Point& p1 = points[i + 1];
        const Point& p2 = points[i + 2];
        const Point& p3 = points[i + 3];
        for (std::int64_t k = 1; k <= n; ++k) {
            const std::int64_t a = n - k;
            // The four weights sum to n * n * n = 4096; at k = 8 they are 512, 1536, 1536, 512. At
            // k = n only w3 is left, so a piece ends exactly on p3 and the next one joins it
            // without a gap.
            const std::int64_t w0 = a * a * a;
            const std::int64_t w1 = 3 * a * a * k;
            const std::int64_t w2 = 3 * a * k * k;
            const std::int64_t w3 = k * k * k;
            line.push_back({DivRound(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, n * n * n),
                            DivRound(w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y, n * n * n)});
        }
    }
    return line;
}

// The offset is already in raster units, so it is added after scaling and rounding. With num 32,
// den 10 and zero origin and offset, 15 becomes 48.
Point PlacedPoint(Point p, const Placement& pl)
{
    return {DivRound((p.x - pl.origin.x) * pl.num, pl.den) + pl.offset.x,
            DivRound((p.y - pl.origin.y) * pl.num, pl.den) + pl.offset.y};
}

// A length has no position, so only the scale applies.
std::int64_t PlacedLength(std::int64_t length, const Placement& pl) { return DivRound(length * pl.num, pl.den); }

std::vector<Point> PlacedPoints(const std::vector<Point>& points, const Placement& pl)
{
    std::vector<Point> placed;
    placed.reserve(points.size());
    for (const Point& p : points) placed.push_back(PlacedPoint(p, pl));
    return placed;
}

// Sample column or row j has its centre at 2j + 1 raster units.
std::int64_t FirstSampleAtOrAfter(std::int64_t coordinate) { return CeilDiv(coordinate - 1, 2); }

}  // namespace

// Adds one half before the floor, so ties go up: 5 / 2 gives 3 and -5 / 2 gives -2.
std::int64_t DivRound(std::int64_t a, std::int64_t b) { return FloorDiv(2 * a + b, 2 * b); }

// Returns a scaled copy with the same op. Control points are placed before any flattening, so the
// curve is later subdivided in the finer raster units. Each overload returns Shape::Geometry
// because std::visit needs one common result type.
Shape Placed(const Shape& shape, const Placement& pl)
{
    struct Visitor {
        const Placement& pl;
        Shape::Geometry operator()(const Outline& o) const { return Outline{PlacedPoints(o.points, pl)}; }
        Shape::Geometry operator()(const Ellipse& e) const
        {
            return Ellipse{PlacedPoint(e.centre, pl), PlacedLength(e.rx, pl), PlacedLength(e.ry, pl)};
        }
        Shape::Geometry operator()(const Stroke& s) const
        {
            return Stroke{PlacedPoints(s.points, pl), PlacedLength(s.r0, pl), PlacedLength(s.r1, pl)};
        }
    };
    return Shape{shape.op, std::visit(Visitor{pl}, shape.geometry)};
}

// bits_ is sized from samplesX_ and samplesY_, so it must stay declared after them in the class. A
// 56 x 52 mask holds 896 x 832 samples, one byte each, all starting outside.
SampleMask::SampleMask(int width, int height)
    : width_(width),
      height_(height),
      samplesX_(width * SamplesPerPixel),
      samplesY_(height * SamplesPerPixel),
      bits_(static_cast<std::size_t>(samplesX_) * samplesY_, 0)
{
}

void SampleMask::Paint(const Drawing& drawing, const Placement& placement)
{
    for (const Shape& shape : drawing) Paint(Placed(shape, placement));
}

// A cut runs the same routine as an add but writes false. Samples beyond the shape keep their
// value, which is why the order of shapes matters.
void SampleMask::Paint(const Shape& shape)
{
    const bool value = shape.op == Op::Add;
    if (const auto* outline = std::get_if<Outline>(&shape.geometry)) PaintOutline(*outline, value);
    if (const auto* ellipse = std::get_if<Ellipse>(&shape.geometry)) PaintEllipse(*ellipse, value);
    if (const auto* stroke = std::get_if<Stroke>(&shape.geometry)) PaintStroke(*stroke, value);
}

// Non-zero winding, one scan line per sample row; an edge counts for rows in [its lower y, its upper y).
void SampleMask::PaintOutline(const Outline& outline, bool value)
{
    const std::vector<Point> line = Flatten(outline.points);
    std::vector<std::pair<std::int64_t, int>> crossings;
    for (int row = 0; row < samplesY_; ++row) {
        const std::int64_t y = 2 * row + 1;
        crossings.clear();
        for (std::size_t i = 0; i < line.size(); ++i) {
            const Point& a = line[i];
            // The modulo joins the last point back to the first. If the two coincide, that edge
            // has equal y values and is skipped below.
            const Point& b = line[(i + 1) % line.size()];
            // A horizontal edge crosses no scan line, and its zero height would be the divisor
            // further down.
            if (a.y == b.y) continue;
            const bool down = a.y < b.y;
            const Point& top = down ? a : b;
            const Point& bottom = down ? b : a;
            // The half-open range counts a vertex shared by two descending edges once: for edges
            // 1..5 and 5..9, the scan line y = 5 meets only the second.
            if (y < top.y || y >= bottom.y) continue;
            // Measuring from the top end gives an edge the same x whichever way it is walked.
            const std::int64_t x = top.x + FloorDiv((y - top.y) * (bottom.x - top.x), bottom.y - top.y);
            crossings.emplace_back(x, down ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            // The sum holds from this crossing to the next. Directions +1, +1, -1, -1 give 1, 2,
            // 1, so an overlap stays filled.
            winding += crossings[i].second;
            if (winding == 0) continue;
            // Clamping lets an outline reach beyond the raster. Crossings at 4 and 9 give columns
            // 2 and 3, with centres 5 and 7; centre 9 is left to the span that starts there.
            const std::int64_t first = std::max<std::int64_t>(FirstSampleAtOrAfter(crossings[i].first), 0);
            const std::int64_t last = std::min<std::int64_t>(FirstSampleAtOrAfter(crossings[i + 1].first), samplesX_);
            for (std::int64_t column = first; column < last; ++column) Set(static_cast<int>(column), row, value);
        }
    }
}

void SampleMask::PaintEllipse(const Ellipse& e, bool value)
{
    // The ellipse equation multiplied through by (rx * ry) squared, which avoids division. For rx
    // 10 and ry 5 the limit is 2500; a sample 8 across and 3 down gives 1600 + 900, exactly on the
    // edge and inside. These fourth-power products must fit in 64 bits.
    const std::int64_t limit = (e.rx * e.ry) * (e.rx * e.ry);
    for (int row = 0; row < samplesY_; ++row) {
        const std::int64_t dy = (2 * row + 1 - e.centre.y) * e.rx;
        if (dy * dy > limit) continue;
        for (int column = 0; column < samplesX_; ++column) {
            const std::int64_t dx = (2 * column + 1 - e.centre.x) * e.ry;
            if (dx * dx + dy * dy <= limit) Set(column, row, value);
        }
    }
}

void SampleMask::PaintStroke(const Stroke& stroke, bool value)
{
    const std::vector<Point> line = Flatten(stroke.points);
    // Without a complete cubic piece there is no segment, and the radius steps below would divide
    // by zero.
    if (line.size() < 2) return;
    const std::int64_t segments = static_cast<std::int64_t>(line.size()) - 1;
    const std::int64_t rMax = std::max(stroke.r0, stroke.r1);
    std::int64_t minX = line[0].x, maxX = line[0].x, minY = line[0].y, maxY = line[0].y;
    for (const Point& p : line) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const auto clampColumn = [&](std::int64_t c) { return std::clamp<std::int64_t>(c, 0, samplesX_); };
    const auto clampRow = [&](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, samplesY_); };
    const std::int64_t firstColumn = clampColumn(FirstSampleAtOrAfter(minX - rMax));
    // The end is exclusive, so the + 1 keeps a centre lying exactly on the far edge: for an edge
    // at 7 the end is column 4, and column 3 with centre 7 is still tested.
    const std::int64_t lastColumn = clampColumn(FirstSampleAtOrAfter(maxX + rMax + 1));
    const std::int64_t firstRow = clampRow(FirstSampleAtOrAfter(minY - rMax));
    const std::int64_t lastRow = clampRow(FirstSampleAtOrAfter(maxY + rMax + 1));
    constexpr std::int64_t tOne = 1024;  // the position along a segment, in 1/1024 of its length
    for (std::int64_t row = firstRow; row < lastRow; ++row) {
        for (std::int64_t column = firstColumn; column < lastColumn; ++column) {
            const Point p{2 * column + 1, 2 * row + 1};
            bool inside = false;
            for (std::int64_t i = 0; i < segments && !inside; ++i) {
                const Point& a = line[i];
                const Point& b = line[i + 1];
                // The radius changes evenly per segment, not per distance travelled. One segment's
                // rB equals the next one's rA, so the band has no steps.
                const std::int64_t rA = stroke.r0 + DivRound((stroke.r1 - stroke.r0) * i, segments);
                const std::int64_t rB = stroke.r0 + DivRound((stroke.r1 - stroke.r0) * (i + 1), segments);
                const std::int64_t dx = b.x - a.x;
                const std::int64_t dy = b.y - a.y;
                const std::int64_t length2 = dx * dx + dy * dy;
                std::int64_t t = 0;
                // Projects the sample onto the segment. Clamping to the ends makes the caps and
                // joints round, and a segment of zero length keeps t = 0 and acts as a disc.
                if (length2 > 0) t = std::clamp<std::int64_t>(FloorDiv(((p.x - a.x) * dx + (p.y - a.y) * dy) * tOne, length2), 0, tOne);
                const std::int64_t cx = a.x + DivRound(dx * t, tOne);
                const std::int64_t cy = a.y + DivRound(dy * t, tOne);
                const std::int64_t r = rA + DivRound((rB - rA) * t, tOne);
                // Compares squares, so no root is needed. For a segment from (0, 0) to (100, 0)
                // and a sample at (25, 3), t is 256 and the nearest point (25, 0), so a radius of
                // 3 or more contains it.
                inside = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
            }
            if (inside) Set(static_cast<int>(column), static_cast<int>(row), value);
        }
    }
}

std::vector<int> SampleMask::PixelCoverage() const
{
    std::vector<int> coverage(static_cast<std::size_t>(width_) * height_, 0);
    for (int row = 0; row < samplesY_; ++row) {
        for (int column = 0; column < samplesX_; ++column) {
            // Integer division finds the pixel: in a mask 56 pixels wide, sample (35, 17) counts
            // for column 2 of row 1, index 58.
            if (At(column, row)) ++coverage[static_cast<std::size_t>(row / SamplesPerPixel) * width_ + column / SamplesPerPixel];
        }
    }
    return coverage;
}

}  // namespace tamrivo::maker
