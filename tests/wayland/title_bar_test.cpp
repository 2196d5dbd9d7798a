// SPDX-License-Identifier: MIT
// Where the desktop draws no title bar (GNOME's compositor; sway told so), Qt draws its own: it
// reads "Tamrivo", and its close button ends the game as Esc does, at once, with status 0 and
// without a word.
#include "tests/support/game_process.h"
#include "tests/wayland/on_sway.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using tamrivo::testing::OnSway;
using tamrivo::testing::SwayDesktop;

// The rows at the top of the window where a title bar is, above the menu bar.
constexpr int TitleBarRows = 30;

// The close button is the title bar's rightmost drawing: the middle of the dark pixels nearest
// the right edge. Nothing if the top rows hold none.
std::optional<QPoint> CloseButton(const QImage& screen)
{
    int right = -1;
    for (int y = 0; y < TitleBarRows; ++y) {
        for (int x = screen.width() - 1; x > right; --x) {
            if (qGray(screen.pixel(x, y)) < 80) right = x;
        }
    }
    if (right < 0) return std::nullopt;
    int top = TitleBarRows;
    int bottom = -1;
    int left = right;
    for (int y = 0; y < TitleBarRows; ++y) {
        for (int x = right; x > right - 20 && x >= 0; --x) {
            if (qGray(screen.pixel(x, y)) >= 80) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
        }
    }
    return QPoint((left + right) / 2, (top + bottom) / 2);
}

class TitleBarOnWayland : public OnSway {
protected:
    TitleBarOnWayland() : OnSway(SwayDesktop::TitleBars::Program) {}
};

TEST_F(TitleBarOnWayland, ReadsTamrivoAndItsCloseButtonEndsTheGameAsEscDoes)
{
    auto game = session.Start();
    const auto view = Desktop().ViewOf(game->processId());
    ASSERT_TRUE(view.has_value()) << game->readAllStandardError().toStdString();
    EXPECT_EQ(view->title.toStdString(), "Tamrivo");
    const QImage screen = Desktop().SettledPicture();
    ASSERT_FALSE(screen.isNull());
    const std::optional<QPoint> close = CloseButton(screen);
    ASSERT_TRUE(close.has_value()) << "Qt drew no title bar";
    EXPECT_GT(close->x(), screen.width() - 100) << "the title bar's last button is not at its right end";

    const auto clicks = Desktop().ClickRepeatedly(*close);
    tamrivo::testing::NeedOrSkip(clicks != nullptr, "a mouse for sway (tamrivo_pointer_clicks)");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(tamrivo::testing::Ends(*game, 10000)) << "a click on the close button did not end the game";
    clicks->kill();
    clicks->waitForFinished(5000);
    EXPECT_EQ(game->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game->exitCode(), 0);
    EXPECT_EQ(game->readAllStandardError().toStdString(), "");
}

}  // namespace
