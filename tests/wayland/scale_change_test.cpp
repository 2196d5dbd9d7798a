// SPDX-License-Identifier: MIT
// A scale change while the game runs: afterwards every cell shows a picture of the set drawn for
// the new scale, pixel for pixel, as in a game started at that scale; enlarged or shrunk by the
// compositor it would show none.
#include "tests/support/game_process.h"
#include "tests/wayland/on_sway.h"
#include "window/board_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLibraryInfo>
#include <QPoint>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tamrivo::testing::OnSway;

// The game starts with cells of 42 x 39.
constexpr tamrivo::PictureSize StartSize = tamrivo::PictureSizes[1];

// The eight committed pictures of cells of `width` device pixels.
std::vector<QImage> CellPictures(int width)
{
    std::vector<QImage> pictures;
    const QDir folder(QString(TAMRIVO_CELL_PICTURES) + "/" + QString::number(width));
    for (const QString& file : folder.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
        pictures.push_back(QImage(folder.filePath(file)).convertToFormat(QImage::Format_RGB32));
    }
    return pictures;
}

// Where cell k's picture begins in `screen`, the board's top-left corner at `origin`.
QPoint CellCorner(QPoint origin, int k, double scale)
{
    const QRect cell = tamrivo::CellGeometry(k, StartSize.CellWidth, StartSize.CellHeight);
    return origin + QPoint(qRound(cell.x() * scale), qRound(cell.y() * scale));
}

// At a fractional scale a cell's place is a fraction of a pixel off the grid, and the next
// row's cells, whose pictures are rounded up, cover its last row of pixels: so a cell shows
// `picture` when all of it but a 2-pixel rim is there, pixel for pixel, within a pixel of
// `corner`. At whole scales the place is exact.
bool ShowsPicture(const QImage& screen, QPoint corner, const QImage& picture)
{
    constexpr int Rim = 2;
    const QRect inside = picture.rect().adjusted(Rim, Rim, -Rim, -Rim);
    const QImage expected = picture.copy(inside);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (screen.copy(inside.translated(corner + QPoint(dx, dy))) == expected) return true;
        }
    }
    return false;
}

bool ShowsOneOf(const QImage& screen, QPoint corner, const std::vector<QImage>& set)
{
    return std::any_of(set.begin(), set.end(), [&](const QImage& picture) { return ShowsPicture(screen, corner, picture); });
}

// The window fills the output from its top-left corner; the board begins below the menu bar, at
// the place where the first row's cells show pictures of the set. Nothing if none does.
std::optional<QPoint> BoardOrigin(const QImage& screen, const std::vector<QImage>& set, double scale)
{
    for (int y = 0; y < qRound(120 * scale); y += 2) {
        const QPoint origin(0, y);
        int matching = 0;
        for (int k = 1; k <= tamrivo::RowLength; ++k) matching += ShowsPicture(screen, CellCorner(origin, k, scale), set.front());
        if (matching >= 3) return origin;
    }
    return std::nullopt;
}

// The cells of `screen` that show no picture of `set`: every one when the set is not found.
int CellsOutsideTheSet(const QImage& screen, const std::vector<QImage>& set, double scale)
{
    const QImage pixels = screen.convertToFormat(QImage::Format_RGB32);
    const std::optional<QPoint> origin = BoardOrigin(pixels, set, scale);
    if (!origin) return tamrivo::CellCount;
    int outside = 0;
    for (int k = 1; k <= tamrivo::CellCount; ++k) outside += !ShowsOneOf(pixels, CellCorner(*origin, k, scale), set);
    return outside;
}

struct ScaleChange {
    const char* name;
    double from;
    double to;
    QVersionNumber needs;  // the Qt that draws at `to` itself
};

void PrintTo(const ScaleChange& row, std::ostream* out) { *out << row.name; }

// Qt 6.4 has no fractional scaling: it draws at 2 and the compositor shrinks that, so the case
// of 1.5 is one only where the Qt that the game runs with takes the compositor's fraction.
std::vector<ScaleChange> ScaleChanges()
{
    const ScaleChange all[] = {
        {"OneToTwo", 1, 2, QVersionNumber(6, 4)},
        {"TwoToOne", 2, 1, QVersionNumber(6, 4)},
        {"OneToOneAndAHalf", 1, 1.5, QVersionNumber(6, 8)},
    };
    std::vector<ScaleChange> available;
    for (const ScaleChange& change : all) {
        if (QLibraryInfo::version() >= change.needs) available.push_back(change);
    }
    return available;
}

class ScaleChangeOnWayland : public OnSway, public ::testing::WithParamInterface<ScaleChange> {
protected:
    bool SetScale(double scale) const { return Desktop().Command("output HEADLESS-1 scale " + QString::number(scale)); }

    // Polls the output until every cell shows a picture of the set for `scale`, and gives the
    // cells that do not at the last look.
    int CellsOutsideTheSetFor(double scale, int timeoutMs = 30000) const
    {
        const std::vector<QImage> set = CellPictures(qRound(StartSize.CellWidth * scale));
        EXPECT_EQ(set.size(), 8u) << "the pictures for " << scale << " are missing";
        QElapsedTimer timer;
        timer.start();
        int outside = tamrivo::CellCount;
        while (outside != 0 && timer.elapsed() < timeoutMs) {
            const QImage picture = Desktop().SettledPicture();
            EXPECT_FALSE(picture.isNull()) << "the output's picture never settled";
            outside = CellsOutsideTheSet(picture, set, scale);
        }
        return outside;
    }
};

TEST_P(ScaleChangeOnWayland, TheBoardShowsTheSetOfTheNewScaleAsAStartThereDoes)
{
    const ScaleChange& change = GetParam();
    ASSERT_TRUE(SetScale(change.from));
    auto game = session.Start();
    ASSERT_TRUE(Desktop().ViewOf(game->processId()).has_value()) << game->readAllStandardError().toStdString();
    ASSERT_EQ(CellsOutsideTheSetFor(change.from), 0) << "cells at the start scale without their pictures";

    ASSERT_TRUE(SetScale(change.to));
    EXPECT_EQ(CellsOutsideTheSetFor(change.to), 0) << "cells without the pictures of the new scale";
    ASSERT_TRUE(Desktop().ViewOf(game->processId(), 0).has_value()) << "the game's window went away";
    game->terminate();
    ASSERT_TRUE(tamrivo::testing::Ends(*game));
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");

    // The same measure holds for a game started at the new scale.
    auto fresh = session.Start();
    ASSERT_TRUE(Desktop().ViewOf(fresh->processId()).has_value());
    EXPECT_EQ(CellsOutsideTheSetFor(change.to), 0) << "a start at the new scale shows other pictures";
}

INSTANTIATE_TEST_SUITE_P(Wayland, ScaleChangeOnWayland, ::testing::ValuesIn(ScaleChanges()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
