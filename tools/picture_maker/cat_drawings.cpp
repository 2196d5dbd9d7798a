// SPDX-License-Identifier: MIT
// The cat seen from the back, in profile and from the front, all facing right; the rest are mirror images.
#include "cat_drawings.h"

#include <cassert>
#include <utility>

namespace tamrivo::maker {

namespace {

// Points are written in tenths of a pixel of the 56 x 52 frame: P(395, 135) is (39.5, 13.5).
constexpr Point P(std::int64_t x, std::int64_t y) { return {x, y}; }

// Builds a chain of cubic pieces; a straight piece gets its control points on the line.
class Path {
public:
    explicit Path(Point start) { points_.push_back(start); }
    Path& Curve(Point c1, Point c2, Point end)
    {
        points_.insert(points_.end(), {c1, c2, end});
        return *this;
    }
    Path& Line(Point end)
    {
        const Point a = points_.back();
        return Curve({a.x + (end.x - a.x) / 3, a.y + (end.y - a.y) / 3},
                     {a.x + 2 * (end.x - a.x) / 3, a.y + 2 * (end.y - a.y) / 3}, end);
    }
    Shape Closed(Op op = Op::Add) const { return Shape{op, Outline{points_}}; }
    Shape Band(std::int64_t r0, std::int64_t r1) const { return Shape{Op::Add, Stroke{points_, r0, r1}}; }

private:
    std::vector<Point> points_;
};

Shape Oval(Point centre, std::int64_t rx, std::int64_t ry, Op op = Op::Add) { return Shape{op, Ellipse{centre, rx, ry}}; }

// Seated with its back to the viewer: head a little right, both ears up, a broad back whose base
// just meets the disc's rim at the bottom, the tail up the left side to a hook.
Drawing BackView()
{
    return {
        // the body starts inside the head so that the neck sweeps out to the shoulders without a corner
        Path(P(235, 160))
            .Curve(P(225, 195), P(190, 215), P(175, 255))
            .Curve(P(160, 300), P(162, 400), P(180, 448))
            .Curve(P(196, 490), P(245, 519), P(275, 519))
            .Curve(P(305, 519), P(354, 490), P(372, 448))
            .Curve(P(390, 400), P(412, 310), P(403, 255))
            .Curve(P(395, 215), P(385, 195), P(375, 160))
            .Line(P(235, 160))
            .Closed(),
        Oval(P(305, 128), 92, 78),  // head
        Path(P(224, 112)).Curve(P(224, 80), P(228, 40), P(238, 12)).Curve(P(258, 30), P(276, 48), P(290, 60)).Line(P(224, 112)).Closed(),
        Path(P(322, 60)).Curve(P(334, 45), P(345, 20), P(352, 2)).Curve(P(360, 0), P(365, 4), P(367, 10))
            .Curve(P(382, 45), P(390, 80), P(388, 112)).Line(P(322, 60)).Closed(),
        // tail: out of the left haunch, up the side, its tip hooked outwards (the front view's curls in)
        Path(P(205, 485))
            .Curve(P(140, 475), P(110, 430), P(105, 360))
            .Curve(P(100, 280), P(102, 190), P(115, 145))
            .Curve(P(124, 112), P(100, 98), P(84, 125))
            .Band(21, 22),
    };
}

// Seated in profile facing right: head and ears upper right, chest and front paws on the right,
// the back curving down to the haunch on the left, the tail up the left side curled over at the top.
Drawing Profile()
{
    return {
        Path(P(340, 125))
            .Curve(P(288, 152), P(236, 205), P(213, 270))
            .Curve(P(188, 330), P(162, 380), P(164, 425))
            .Curve(P(166, 462), P(180, 468), P(205, 468))
            .Line(P(390, 468))
            .Curve(P(420, 469), P(450, 466), P(453, 450))
            .Curve(P(455, 435), P(440, 432), P(425, 430))
            .Curve(P(413, 400), P(411, 360), P(415, 330))
            .Curve(P(427, 280), P(446, 230), P(432, 185))
            .Line(P(340, 125))
            .Closed(),
        Oval(P(390, 130), 73, 65),  // head
        Oval(P(447, 155), 36, 30),  // muzzle
        Path(P(330, 95)).Curve(P(335, 72), P(347, 50), P(358, 32)).Curve(P(372, 55), P(385, 65), P(395, 72)).Line(P(330, 95)).Closed(),
        Path(P(395, 72)).Curve(P(405, 62), P(414, 50), P(424, 38)).Curve(P(435, 62), P(442, 80), P(445, 100)).Line(P(395, 72)).Closed(),
        Path(P(178, 448))
            .Curve(P(115, 440), P(88, 390), P(86, 320))
            .Curve(P(84, 250), P(90, 160), P(107, 115))
            .Curve(P(120, 85), P(152, 78), P(162, 100))
            .Band(19, 19),
    };
}

// Seated and facing the viewer: head right of centre with both ears up, two front paws at the bottom
// with a gap between them, the tail up the left side curled over near the top.
Drawing FrontView()
{
    return {
        Path(P(242, 160))
            .Curve(P(235, 195), P(215, 220), P(205, 260))
            .Curve(P(192, 310), P(188, 360), P(192, 410))
            .Curve(P(195, 455), P(205, 482), P(235, 485))
            .Line(P(385, 485))
            .Curve(P(415, 482), P(425, 455), P(428, 410))
            .Curve(P(432, 360), P(428, 310), P(415, 260))
            .Curve(P(408, 222), P(405, 195), P(398, 160))
            .Line(P(242, 160))
            .Closed(),
        Oval(P(282, 492), 31, 20),  // front paws
        Oval(P(350, 490), 31, 20),
        Path(P(305, 525)).Line(P(308, 465)).Line(P(324, 465)).Line(P(327, 525)).Closed(Op::Cut),
        Oval(P(320, 130), 97, 77),  // head
        Path(P(232, 115)).Curve(P(232, 80), P(236, 40), P(245, 10)).Curve(P(263, 30), P(280, 50), P(292, 62)).Line(P(232, 115)).Closed(),
        Path(P(348, 62)).Curve(P(362, 48), P(380, 28), P(395, 2)).Curve(P(410, 38), P(412, 80), P(408, 115)).Line(P(348, 62)).Closed(),
        Path(P(210, 470))
            .Curve(P(160, 462), P(125, 420), P(121, 340))
            .Curve(P(118, 270), P(120, 190), P(135, 145))
            .Curve(P(145, 112), P(178, 105), P(190, 130))
            .Band(21, 21),
    };
}

Point Mirrored(Point p) { return {DrawingWidth * DrawingUnitsPerPixel - p.x, p.y}; }

// The drawing mirrored left to right and moved dx to the right.
Drawing Mirrored(Drawing drawing, std::int64_t dx)
{
    const auto move = [dx](Point p) { return Point{Mirrored(p).x + dx, p.y}; };
    for (Shape& shape : drawing) {
        if (auto* o = std::get_if<Outline>(&shape.geometry)) {
            for (Point& p : o->points) p = move(p);
        }
        if (auto* e = std::get_if<Ellipse>(&shape.geometry)) e->centre = move(e->centre);
        if (auto* s = std::get_if<Stroke>(&shape.geometry)) {
            for (Point& p : s->points) p = move(p);
        }
    }
    return drawing;
}

}  // namespace

Drawing CatDrawing(int code)
{
    // Turning round to face up-left also moves the cat a fourteenth of the width to the left.
    constexpr std::int64_t upLeftShift = -DrawingWidth * DrawingUnitsPerPixel / 14;
    switch (code) {
    case 2: return BackView();
    case 3: return Profile();
    case 4: return FrontView();
    case 5: return Mirrored(FrontView(), 0);
    case 6: return Mirrored(Profile(), 0);
    case 7: return Mirrored(BackView(), upLeftShift);
    default: assert(false && "not a cat code"); return {};
    }
}

Placement DrawingPlacement(int scale) { return Placement{UnitsPerPixel * scale, DrawingUnitsPerPixel, {0, 0}, {0, 0}}; }

std::vector<int> CatCoverage(int code, int scale)
{
    SampleMask mask(DrawingWidth * scale, DrawingHeight * scale);
    mask.Paint(CatDrawing(code), DrawingPlacement(scale));
    return mask.PixelCoverage();
}

}  // namespace tamrivo::maker
