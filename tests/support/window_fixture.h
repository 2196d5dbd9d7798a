// SPDX-License-Identifier: MIT
// A shown game window with a scripted generator, and ways to bring its game into a known
// position by playing it: a dealt new game, then the cat led along a path. The dealt games and
// the kinds of turn that several suites play are here too.
#pragma once

#include "accessibility/board_accessible.h"
#include "tests/support/named_child.h"
#include "tests/support/scripted_random.h"
#include "window/board_view.h"
#include "window/cell_widget.h"
#include "window/main_window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace tamrivo::test {

// The game's window as the program makes it, screen-reader interfaces included.
class WindowTest : public ::testing::Test {
public:
    // Games to deal: a few cells of the bottom-left corner, out of the way of everything the
    // tests play; the centre's neighbours but 62, which leaves the cat one way out; and a path
    // from the centre straight up-left to cell 4 on the ring.
    static inline const std::vector<int> CornerBlocked{111, 112, 113};
    static inline const std::vector<int> OneWayOut{50, 51, 60, 72, 73};
    static inline const std::vector<int> PathToTheRing{50, 38, 27, 15, 4};

    enum class TurnEnd { CatMoved, CatEscaped, CatCaught, NothingPlayed };

    // One click on a dealt game, after the cat has been led along `path`.
    struct TurnCase {
        const char* name;
        std::vector<int> dealt;
        std::vector<int> path;
        int click;
        std::vector<float> draws;  // what the turn draws
        std::set<int> changed;     // the cells that show another picture afterwards
        TurnEnd end;
        int catShown;  // the cell that shows the cat afterwards, 0 for none
    };

    // Every kind of turn a click makes: at most three cells change, and those only.
    static inline const std::vector<TurnCase> TurnCases{
        {"move", OneWayOut, {}, 121, {0.0f}, {121, 61, 62}, TurnEnd::CatMoved, 62},
        {"escape", CornerBlocked, PathToTheRing, 100, {}, {100, 4}, TurnEnd::CatEscaped, 0},  // it leaves the board
        {"capture", OneWayOut, {}, 62, {}, {62}, TurnEnd::CatCaught, 61},  // the caught cat stays in its picture
        {"blocked cell", CornerBlocked, {}, 112, {}, {}, TurnEnd::NothingPlayed, 61},
        {"cat's cell", CornerBlocked, {}, CentreCell, {}, {}, TurnEnd::NothingPlayed, 61},
    };

protected:
    WindowTest() { AttachBoardAccessibility(window); }

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowWindow()); }

    // Shows the window, also again after a close, and makes it the one that gets the keys.
    void ShowWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // With no window manager nobody else would activate it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    const GameState& State() const { return window.State(); }
    CellWidget* Cell(int k) const { return window.View().imgMap(k); }
    QAction& Item(const char* name) { return Named(window, name); }
    QPoint CentreInWindow(int k) const { return Cell(k)->mapTo(&window, Cell(k)->rect().center()); }

    // A left click on cell k, delivered to the window at the cell's centre as the mouse would.
    void Click(int k) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, CentreInWindow(k)); }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // Starts a new game through "Заново" with exactly `blocked` (3 to 14 cells, not the centre)
    // blocked, by scripting the draws that the deal takes.
    void Deal(const std::vector<int>& blocked)
    {
        random.Script({(static_cast<float>(blocked.size()) - 3 + 0.5f) / 12});
        for (int k : blocked) random.Script({(static_cast<float>(k) - 0.5f) / CellCount});
        Item("mnuNew").trigger();
        ASSERT_TRUE(random.Exhausted());
        for (int k = 1; k <= CellCount; ++k) {
            const bool wanted = std::find(blocked.begin(), blocked.end(), k) != blocked.end();
            ASSERT_EQ(State().Board[k] == Blocked, wanted) << "cell " << k << " of the dealt game";
        }
    }

    // A free cell of the bottom row well away from the cat, where a click only blocks it.
    int FarFreeCell() const
    {
        for (int k = CellCount; k > CellCount - RowLength; --k) {
            if (State().Board[k] == Free && std::abs(RowOf(k) - RowOf(State().CatCell)) > 2) return k;
        }
        ADD_FAILURE() << "no free cell far from the cat";
        return CellCount;
    }

    // Leads the cat along `path`, one turn per cell, by blocking far cells while the random cat
    // is scripted to pick the next cell of the path; the cat behaviour is restored afterwards.
    void WalkCat(const std::vector<int>& path)
    {
        const bool wasSmart = Item("mnuDrelkB").isChecked();
        Item("mnuDrelkA").trigger();
        for (int next : path) {
            const int cat = State().CatCell;
            const int click = FarFreeCell();
            int freeCount = 0;
            int pick = 0;
            for (const NeighbourStep& step : Neighbours) {
                const int neighbour = cat + step.Delta(RowOf(cat));
                if (State().Board[neighbour] != Free) continue;
                ++freeCount;
                if (neighbour == next) pick = freeCount;
            }
            ASSERT_NE(pick, 0) << next << " is not a free neighbour of the cat on " << cat;
            random.Script({(static_cast<float>(pick) - 0.5f) / static_cast<float>(freeCount)});
            Click(click);
            ASSERT_EQ(State().CatCell, next) << "the cat did not follow the path";
        }
        if (wasSmart) Item("mnuDrelkB").trigger();
    }

    // The board a new game would deal with the generator's next values.
    CellArray NextNewGame()
    {
        GameState expected;
        TimeOfDayRandom replay = random.Fallback();
        GameRules(expected, replay, [] {}).NewGame();
        return expected.Board;
    }

    ScriptedRandom random;
    frmMain window{random};
};

}  // namespace tamrivo::test
