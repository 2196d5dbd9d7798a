// SPDX-License-Identifier: MIT
// A monkey player: tens of thousands of random real events against one window, checking
// after every one that the board, the view and the menus still agree.
#include "tests/support/named_child.h"
#include "tests/support/reference_board.h"
#include "window/board_view.h"
#include "window/cell_widget.h"
#include "window/main_window.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include <unistd.h>

namespace tamrivo {
namespace {

// Sends seeded random mouse, key and menu events to one live window and tests the game's rules
// after each. The test loop copies the state, lets Act send one event, then hands the copy and
// Act's result to Check, which compares it with the live state. Check also counts finished games,
// so that the test can require both kinds of ending. ResidentKiB is sampled once after a warm-up
// and again at the end to bound memory growth.
long ResidentKiB()
{
    // The first two fields of statm are total and resident size in pages. With 4096-byte pages the
    // factor is 4, so 500 resident pages give 2000 KiB. If the file cannot be opened the result is
    // 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

class Monkey {
public:
    explicit Monkey(unsigned seed) : pick_(seed), random_(seed), window_(random_)
    {
        window_.show();
        // EXPECT, because the ASSERT macros return from the function and so cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // One random event; returns whether it was a new-game command.
    bool Act()
    {
        QWindow* handle = window_.windowHandle();
        const QWidget* client = window_.centralWidget();
        // The roll splits into bands: below 35 a click beside the cat, to 71 a random click, to 79
        // a double click, to 83 F2, to 91 another key, and the rest a menu item. A chase that
        // cannot be made falls through to the random click.
        const int roll = Uniform(0, 99);
        const int cat = window_.State().CatCell;
        if (roll < 35 && cat != 0 && !IsBorderCell(cat)) {
            // Like a player closing in: a cell next to the cat, so that games also end in captures.
            const int next = cat + Neighbours[Uniform(0, 5)].Delta(RowOf(cat));
            const CellWidget* cell = window_.View().imgMap(next);
            const QPoint centre = cell->geometry().center();
            // A neighbour's centre can lie outside the client area, where a click would not reach
            // the cell.
            if (client->rect().contains(centre)) {
                QTest::mouseClick(handle, Qt::LeftButton, {}, client->mapTo(&window_, centre));
                return false;
            }
        }
        if (roll < 80) {
            const QPoint at = client->mapTo(&window_, QPoint(Uniform(0, client->width() - 1), Uniform(0, client->height() - 1)));
            if (roll < 72) {
                QTest::mouseClick(handle, Qt::LeftButton, {}, at);
            } else {
                QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
            }
            return false;
        }
        if (roll < 84) {
            QTest::keyClick(handle, Qt::Key_F2);
            return true;
        }
        if (roll < 92) {
            // Down is listed twice, so it comes up in 2 of 12 draws. A key that starts a new game
            // does not belong here, since this branch returns false.
            static const Qt::Key keys[] = {Qt::Key_A,    Qt::Key_Space, Qt::Key_Return, Qt::Key_F1,   Qt::Key_F3,
                                           Qt::Key_Tab,  Qt::Key_Left,  Qt::Key_Right,  Qt::Key_Up,   Qt::Key_Down,
                                           Qt::Key_Down, Qt::Key_Enter};
            QTest::keyClick(handle, keys[Uniform(0, 11)], Uniform(0, 1) ? Qt::ShiftModifier : Qt::NoModifier);
            return false;
        }
        static const char* const items[] = {"mnuNew", "mnuDrelkB", "mnuDrelkA", "mnuSize56", "mnuSize42", "mnuSize28"};
        // The view spans a whole literal, so data() is null-terminated, and the comparison below
        // is by content, not by pointer.
        const std::string_view item = items[Uniform(0, 5)];
        Item(item.data())->trigger();
        return item == "mnuNew";
    }

    // Everything that must hold whenever the player can click.
    void Check(const GameState& before, bool startedNewGame)
    {
        const GameState& now = window_.State();
        ASSERT_EQ(now.Shown, now.Board) << "the view shows something other than the board";

        int cats = 0;
        for (int k = 1; k <= CellCount; ++k) {
            ASSERT_TRUE(now.Board[k] >= Free && now.Board[k] <= CatUpLeft) << "cell " << k << " holds " << now.Board[k];
            if (IsCatCode(now.Board[k])) ++cats;
        }
        // CatCell is 0 once a game is over: a captured cat is still on the board, an escaped one
        // is not.
        if (now.CatCell != 0) {
            ASSERT_TRUE(IsCatCode(now.Board[now.CatCell]));
            ASSERT_EQ(cats, 1);
        } else {
            ASSERT_LE(cats, 1);
        }

        // A cat appearing where there was none also counts as a new game, whatever event caused
        // it.
        const bool freshGame = now.CatCell != 0 && (startedNewGame || before.CatCell == 0);
        if (freshGame) {
            const auto blocked = std::count(now.Board.begin(), now.Board.end(), Blocked);
            ASSERT_EQ(now.CatCell, CentreCell) << "a new game's first event moved the cat";
            ASSERT_EQ(now.Board[CentreCell], CatDownLeft);
            ASSERT_TRUE(blocked >= 3 && blocked <= 14) << blocked << " cells blocked in a new game";
        } else if (before.CatCell != 0) {
            int newlyBlocked = 0;
            for (int k = 1; k <= CellCount; ++k) {
                if (before.Board[k] == Blocked) {
                    ASSERT_EQ(now.Board[k], Blocked) << "cell " << k << " was unblocked";
                }
                if (before.Board[k] != Blocked && now.Board[k] == Blocked) ++newlyBlocked;
            }
            ASSERT_LE(newlyBlocked, 1) << "one event blocked more than one cell";
            if (now.CatCell != 0 && now.CatCell != before.CatCell) {
                ASSERT_TRUE(test::AreNeighbours(before.CatCell, now.CatCell))
                    << "the cat jumped from " << before.CatCell << " to " << now.CatCell;
            }
            // Reached only if the cat was in play before the event, so each ending is counted
            // once.
            if (now.CatCell == 0) ++(cats == 0 ? escapes : captures);
        }

        const int cursor = window_.View().CursorCell();
        for (int k = 1; k <= CellCount; ++k) {
            const CellWidget* cell = window_.View().imgMap(k);
            ASSERT_EQ(cell->geometry(), CellGeometry(k, now.CellWidth, now.CellHeight)) << "cell " << k;
            ASSERT_TRUE(cell->isVisible()) << "cell " << k;
            // If the cursor is on no cell from 1 to CellCount, no cell may show it.
            ASSERT_EQ(cell->cursorShown(), k == cursor) << "cell " << k << " with the cursor on " << cursor;
        }
        ASSERT_NE(Item("mnuDrelkA")->isChecked(), Item("mnuDrelkB")->isChecked());
        ASSERT_EQ(Item("mnuDrelkB")->isChecked(), now.CatMode == SmartCat);
        for (QAction* item : {Item("mnuSize28"), Item("mnuSize42"), Item("mnuSize56")}) {
            // At a CellWidth of 42, exactly the items whose text contains 42 must be checked.
            ASSERT_EQ(item->isChecked(), item->text().contains(QString::number(now.CellWidth)));
        }
    }

    frmMain& Window() { return window_; }

    int escapes = 0;
    int captures = 0;

private:
    QAction* Item(const char* name) { return &test::Named(window_, name); }

    // Both bounds are inclusive, so a six-entry table needs 0 and 5.
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(pick_); }

    std::mt19937 pick_;
    // Must stay declared before window_, which is constructed from it.
    TimeOfDayRandom random_;
    frmMain window_;
};

TEST(MonkeyPlayer, RandomEventsKeepBoardViewAndMenusInStep)
{
    const char* fromEnvironment = std::getenv("TAMRIVO_MONKEY_SEED");
    // Text that does not start with a number gives seed 0.
    const unsigned seed = fromEnvironment ? static_cast<unsigned>(std::strtoul(fromEnvironment, nullptr, 10)) : 20261218u;
    std::cout << "monkey seed " << seed << " (set TAMRIVO_MONKEY_SEED to replay another)\n";
    RecordProperty("seed", static_cast<int>(seed));

    constexpr int Events = 30000;
    constexpr int WarmUp = 1000;

    Monkey monkey(seed);
    long residentAfterWarmUp = 0;
    for (int event = 1; event <= Events; ++event) {
        // Must be a copy: a reference would make Check compare the live state with itself.
        const GameState before = monkey.Window().State();
        const bool newGame = monkey.Act();
        monkey.Check(before, newGame);
        // A failed ASSERT in Check leaves only Check, so the loop has to stop here itself.
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "at event " << event << " of seed " << seed;
        }
        if (event == WarmUp) residentAfterWarmUp = ResidentKiB();
    }
    std::cout << monkey.escapes << " escapes, " << monkey.captures << " captures\n";
    EXPECT_GT(monkey.escapes, 0) << "the monkey never finished a game by escape";
    EXPECT_GT(monkey.captures, 0) << "the monkey never caught the cat";

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back, so resident size says nothing; its leak check
    // covers this build instead.
    std::cout << "memory growth is not judged under AddressSanitizer\n";
    static_cast<void>(residentAfterWarmUp);
#else
    // Spread over the 29000 events after the warm-up, this allows about 72 bytes per event.
    constexpr long AllowedGrowthKiB = 2048;
    const long growth = ResidentKiB() - residentAfterWarmUp;
    std::cout << "resident memory grew by " << growth << " KiB after the first " << WarmUp << " events\n";
    EXPECT_LT(growth, AllowedGrowthKiB) << "memory keeps growing";
#endif
}

}  // namespace
}  // namespace tamrivo
