// SPDX-License-Identifier: MIT
// Drives the real game window with mouse and key events and with its menu items.
#include "tests/support/painted_cells.h"
#include "tests/support/window_fixture.h"

#include <QMenu>
#include <QMenuBar>

#include <set>
#include <string>
#include <vector>

namespace tamrivo {
namespace {

using test::Named;

// Tests the main window from the player's side: mouse and key events or menu actions go in, and
// the game state, the cells' pictures, the repainted cells and the menu marks are read back. A
// typical test deals a known board, walks the cat into position, notes the state, sends one event
// and compares. The helpers below use fatal assertions, which leave only the helper itself, so
// set-up calls are wrapped in ASSERT_NO_FATAL_FAILURE to stop the test as well. Random draws are
// scripted before the click that uses them, and the expected board of a new game is fetched before
// the event that deals it.
class MainWindowTest : public test::WindowTest {
protected:
    // Names come back in menu order, so the expected lists must put the behaviour item before the
    // size item. A separator is an action too, but it is never checked and drops out.
    std::vector<QString> CheckedItems()
    {
        std::vector<QString> checked;
        for (QAction* item : Named<QMenu>(window, "mnuOptions").actions()) {
            if (item->isChecked()) checked.push_back(item->objectName());
        }
        return checked;
    }

    // A click on a cell the test knows to be free, which must play a turn.
    void PlayMove(int k)
    {
        ASSERT_EQ(State().Board[k], Free) << "cell " << k;
        // Remembered before the click, because the cat answers within the same turn. A game that
        // ends also passes the last check, since CatCell then becomes 0.
        const int cat = State().CatCell;
        Click(k);
        ASSERT_EQ(State().Board[k], Blocked) << "the click on free cell " << k << " played no turn";
        ASSERT_NE(State().CatCell, cat) << "the cat did not move";
    }

    // The cells whose picture shows the cat.
    std::set<int> CellsShowingTheCat() const
    {
        std::set<int> cells;
        for (int k = 1; k <= CellCount; ++k) {
            // Relies on the codes of the cat's poses starting at CatUpRight and lying above Free
            // and Blocked. The codes are read from Board; that the pictures follow them is checked
            // by ExpectShownMatchesBoard.
            if (State().Board[k] >= CatUpRight) cells.insert(k);
        }
        return cells;
    }

    // Checks two links for each cell: the code the view believes it shows, and the pixels really
    // on the cell. Pixmaps have no equality operator, so both sides are turned into images. It
    // stops at the first wrong cell, but a caller that doesn't wrap it carries on.
    void ExpectShownMatchesBoard()
    {
        for (int k = 1; k <= CellCount; ++k) {
            ASSERT_EQ(State().Shown[k], State().Board[k]) << "cell " << k;
            ASSERT_EQ(Cell(k)->pixmap().toImage(), pictures.Picture(State().CellWidth, State().Board[k]).toImage())
                << "cell " << k << " does not show the picture of its code";
        }
    }

    // Source of the expected pictures, looked up by the current cell width and the board code.
    PictureSet pictures;
};

TEST_F(MainWindowTest, StartsWithANewGameSmartCatAnd42PixelPictures)
{
    EXPECT_EQ(window.windowTitle(), "Tamrivo");
    // The 42 pixel board ends at 551 by 434, and a margin of 5 on the right and bottom gives 556
    // by 439.
    EXPECT_EQ(window.centralWidget()->size(), QSize(556, 439));
    EXPECT_EQ(State().CellWidth, 42);
    EXPECT_EQ(State().CellHeight, 39);
    EXPECT_EQ(State().CatMode, SmartCat);
    EXPECT_EQ(State().CatCell, CentreCell);
    EXPECT_EQ(State().Board[CentreCell], CatDownLeft);
    EXPECT_EQ(CheckedItems(), (std::vector<QString>{"mnuDrelkB", "mnuSize42"}));
    ExpectShownMatchesBoard();

    const QColor background = window.centralWidget()->palette().color(QPalette::Window);
    EXPECT_EQ(background, QColor(198, 199, 198));
    EXPECT_TRUE(window.centralWidget()->autoFillBackground());
    EXPECT_FALSE(window.windowIcon().isNull());
}

// The menu bar as a player must find it, in display order: each menu, then its
// items, by name and caption, with the one shortcut; "-" is the separator line.
struct MenuEntry {
    // Holds the object name, which the code uses to find menus and items, apart from the caption
    // the player reads.
    std::string name;
    std::string caption;
    // Empty by default, so entries without a shortcut can leave it out, and Lines then prints
    // nothing for it.
    QKeySequence shortcut = {};
};
struct MenuOfTheBar {
    MenuEntry menu;
    std::vector<MenuEntry> items;
};
// The order matters, because the lists are compared position by position. Captions are UTF-8,
// which is also what toStdString gives for the shown texts.
const std::vector<MenuOfTheBar> ExpectedMenuBar{
    {{"mnuMenu", "Игра"}, {{"mnuNew", "Заново", QKeySequence(Qt::Key_F2)}}},
    {{"mnuOptions", "Настройки"},
     {{"mnuDrelkB", "Умный котик"},
      {"mnuDrelkA", "Глупый котик"},
      {"r1", "-"},
      {"mnuSize56", "Картинки 56 pix"},
      {"mnuSize42", "Картинки 42 pix"},
      {"mnuSize28", "Картинки 28 pix"}}},
};

// One line per entry, items indented under their menu, so that a difference shows where it is.
std::vector<std::string> Lines(const std::vector<MenuOfTheBar>& bar)
{
    // Builds a line such as mnuNew, its caption in quotes, then F2. Comparing strings spares
    // MenuEntry an equality operator and makes a failure readable.
    const auto line = [](const MenuEntry& entry, const char* indent) {
        std::string text = indent + entry.name + " \"" + entry.caption + "\"";
        // By default toString gives the portable form, so the text doesn't depend on the system's
        // language.
        if (!entry.shortcut.isEmpty()) text += " " + entry.shortcut.toString().toStdString();
        return text;
    };
    std::vector<std::string> lines;
    for (const MenuOfTheBar& menu : bar) {
        lines.push_back(line(menu.menu, ""));
        for (const MenuEntry& item : menu.items) lines.push_back(line(item, "    "));
    }
    return lines;
}

TEST_F(MainWindowTest, TheMenuBarHoldsTheGamesMenusAndItemsInOrder)
{
    // Takes two objects because a menu keeps its object name on the QMenu but its caption on the
    // action in the bar. For an item both arguments are the same action. The check inside must be
    // an EXPECT, since a fatal assertion can't be used in a function that returns a value.
    const auto entryOf = [](const QAction& action, const QObject& named) {
        EXPECT_TRUE(action.isEnabled() && action.isVisible()) << named.objectName().toStdString() << " is not shown";
        return MenuEntry{named.objectName().toStdString(),
                         action.isSeparator() ? "-" : action.text().toStdString(), action.shortcut()};
    };
    std::vector<MenuOfTheBar> shown;
    for (const QAction* title : window.menuBar()->actions()) {
        // Must come before the next line, which dereferences the menu.
        ASSERT_NE(title->menu(), nullptr) << "the menu bar holds an item outside the menus";
        MenuOfTheBar menu{entryOf(*title, *title->menu()), {}};
        for (const QAction* item : title->menu()->actions()) menu.items.push_back(entryOf(*item, *item));
        shown.push_back(menu);
    }
    EXPECT_EQ(Lines(shown), Lines(ExpectedMenuBar));
}

// Literal positions at each size: left, top of cells 1, 11, 12, 22, 61 and 121, and the
// right and bottom edges of the whole board.
struct SizeCase {
    // Object name of the menu item that chooses this size.
    const char* item;
    int width, height;
    // In the same order as namedCells, which the layout test walks with the same index.
    std::array<QPoint, 6> corners;
    QSize extent;
};

// Both ends of the first two rows, the centre and the last cell: enough to fix the column step,
// the row step and the indent of even rows.
const std::array<int, 6> namedCells{1, 11, 12, 22, 61, 121};
// Columns are 28 + 6 = 34 apart, rows 26, and even rows start half a step, 17, further right. Cell
// 61 is the sixth in row 6, so its left is 5 + 17 + 5 * 34 = 192 and its top 5 + 5 * 26 = 135. The
// right edge comes from an even row: 362 + 28 = 390.
const SizeCase size28{"mnuSize28", 28, 26, {{{5, 5}, {345, 5}, {22, 31}, {362, 31}, {192, 135}, {345, 265}}},
                      {390, 291}};
const SizeCase size42{"mnuSize42", 42, 39, {{{5, 5}, {485, 5}, {29, 44}, {509, 44}, {269, 200}, {485, 395}}},
                      {551, 434}};
// This board is larger than the 556 by 439 client area, so part of it lies outside the window.
const SizeCase size56{"mnuSize56", 56, 52, {{{5, 5}, {625, 5}, {36, 57}, {656, 57}, {346, 265}, {625, 525}}},
                      {712, 577}};

TEST_F(MainWindowTest, SizeCommandsLayTheBoardOutAgainAndLeaveTheGameAlone)
{
    // A game under way, with the cat turned away from its starting pose.
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(PlayMove(1));
    // One step to the right gives the cat a pose other than CatDownLeft, so a layout that redrew
    // the starting pose would be noticed.
    ASSERT_NO_FATAL_FAILURE(WalkCat({State().CatCell + 1}));
    ASSERT_EQ(State().Board[State().CatCell], CatRight);
    // A copy, kept to compare with after each size change.
    const GameState before = State();

    // Starts with the size already in use, then goes down, up and back, so that both growing and
    // shrinking are covered.
    for (const SizeCase& size : {size42, size28, size56, size42}) {
        Item(size.item).trigger();
        SCOPED_TRACE(size.width);
        EXPECT_EQ(State().CellWidth, size.width);
        EXPECT_EQ(State().CellHeight, size.height);
        for (std::size_t i = 0; i < namedCells.size(); ++i) {
            EXPECT_EQ(Cell(namedCells[i])->geometry(), QRect(size.corners[i], QSize(size.width, size.height)))
                << "cell " << namedCells[i];
        }
        // A null rectangle united with another gives the other, so the first cell sets the
        // starting bounds.
        QRect board;
        for (int k = 1; k <= CellCount; ++k) {
            // Visible here means not hidden; cells beyond the window's edge at 56 pixels still
            // count.
            EXPECT_TRUE(Cell(k)->isVisible()) << "cell " << k;
            board |= Cell(k)->geometry();
        }
        EXPECT_EQ(board.topLeft(), QPoint(5, 5));
        // QRect's right and bottom are the last pixels inside, hence the + 1: at 28 pixels 389
        // becomes 390.
        EXPECT_EQ(QSize(board.right() + 1, board.bottom() + 1), size.extent);
        EXPECT_EQ(CheckedItems(), (std::vector<QString>{"mnuDrelkB", size.item}));
        EXPECT_EQ(State().Board, before.Board);
        EXPECT_EQ(State().CatCell, before.CatCell);
        EXPECT_EQ(window.centralWidget()->size(), QSize(556, 439)) << "the window must not resize itself";
        ExpectShownMatchesBoard();
    }
    // The game goes on at the new size: a click lands on the cell under the mouse.
    Item("mnuSize28").trigger();
    // Cell 120 moves from left 437, top 395 at 42 pixels to left 311, top 265 at 28, so a click
    // there finds it only if the cells really moved.
    ASSERT_NO_FATAL_FAILURE(PlayMove(120));
}

TEST_F(MainWindowTest, ATurnRepaintsOnlyTheCellsItChanged)
{
    for (const TurnCase& c : TurnCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(c.dealt));
        ASSERT_NO_FATAL_FAILURE(WalkCat(c.path));
        // Taken after the walk, so it holds the board exactly as the click finds it.
        const CellArray before = State().Board;
        random.Script(c.draws);
        // Created after the set-up, so that the repaints of dealing and walking don't count.
        test::PaintedCells painted(window.View());
        Click(c.click);
        // The turn must use up the scripted draws; one left over would mean the cat chose in
        // another way than the case expects.
        EXPECT_TRUE(random.Exhausted());
        EXPECT_EQ(painted.Take(), c.changed);
        // A catShown of 0 means that no cell shows the cat, as after an escape.
        EXPECT_EQ(CellsShowingTheCat(), c.catShown == 0 ? std::set<int>{} : std::set<int>{c.catShown});
        const bool over = c.end == TurnEnd::CatEscaped || c.end == TurnEnd::CatCaught;
        // CatCell is 0 once the game is over, even where a caught cat is still shown on its cell.
        EXPECT_EQ(State().CatCell, over ? 0 : c.catShown) << "whether the game goes on";
        if (c.end == TurnEnd::NothingPlayed) {
            EXPECT_EQ(State().Board, before);
        }
        ExpectShownMatchesBoard();
    }
}

TEST_F(MainWindowTest, ClicksOutsideTheCellsDoNothing)
{
    const CellArray before = State().Board;
    test::PaintedCells painted(window.View());
    // Positions for the 42 pixel layout: cell 1 covers x from 5 to 46 and cell 2 starts at 53, so
    // 50 lies between them. Row 2 starts at x = 29, and the board's last pixel is 550, 433.
    const std::vector<QPoint> outside{
        {2, 2},      // top-left margin
        {50, 20},    // gap between cells 1 and 2 in row 1
        {10, 60},    // the indent of an even row
        {554, 437},  // bottom-right margin
    };
    for (QPoint at : outside) QTest::mouseClick(window.centralWidget(), Qt::LeftButton, {}, at);
    EXPECT_EQ(State().Board, before);
    // A refused click mustn't even repaint a cell with the same picture.
    EXPECT_EQ(painted.Take(), std::set<int>{});
}

TEST_F(MainWindowTest, APressReleasedOffItsCellIsNoClick)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    // Both cells must be free, or a wrongly accepted click could leave the board unchanged and go
    // unnoticed.
    ASSERT_EQ(State().Board[1], Free);
    ASSERT_EQ(State().Board[2], Free);
    const CellArray before = State().Board;
    test::PaintedCells painted(window.View());
    // Events go to the native window, so Qt itself decides which widget gets the release after a
    // press.
    QWindow* handle = window.windowHandle();

    QTest::mousePress(handle, Qt::LeftButton, {}, CentreInWindow(1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, CentreInWindow(2));  // onto another free cell
    QTest::mousePress(handle, Qt::LeftButton, {}, CentreInWindow(1));
    // Cell centres are 48 apart, so 24 to the right is the middle of the gap, 3 pixels past the
    // cell's edge.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, CentreInWindow(1) + QPoint(24, 0));  // into the gap
    QTest::mouseClick(handle, Qt::RightButton, {}, CentreInWindow(2));

    EXPECT_EQ(State().Board, before);
    EXPECT_EQ(painted.Take(), std::set<int>{});
    // Also shows that the abandoned presses left nothing behind that would swallow the next click.
    ASSERT_NO_FATAL_FAILURE(PlayMove(1)) << "an ordinary click on the same cell must still play";
}

TEST_F(MainWindowTest, ADoubleClickAfterTheGameEndsOnlyStartsTheNextGame)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat(PathToTheRing));
    Click(100);  // the cat escapes
    ASSERT_EQ(State().CatCell, 0);

    // Fetched before the double click, whose first click already deals this board.
    const CellArray next = NextNewGame();
    // Through the window, so that Qt itself turns the second press into a double click.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, CentreInWindow(5));
    EXPECT_EQ(State().Board, next) << "the second click of the double click was taken as a turn";
    EXPECT_EQ(State().CatCell, CentreCell);
    ExpectShownMatchesBoard();
}

TEST_F(MainWindowTest, F2StartsANewGameAtAnyTime)
{
    for (const char* moment : {"mid-game", "after capture"}) {
        SCOPED_TRACE(moment);
        if (std::string(moment) == "after capture") {
            ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
            // Blocking cell 62 on this deal ends the game, so F2 is tried with no game running.
            Click(62);
            ASSERT_EQ(State().CatCell, 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
            // A turn makes the board differ from its deal, so F2 must really replace a game under
            // way.
            ASSERT_NO_FATAL_FAILURE(PlayMove(121));
        }
        const CellArray next = NextNewGame();
        Press(Qt::Key_F2);
        EXPECT_EQ(State().Board, next);
        EXPECT_EQ(State().CatCell, CentreCell);
        ExpectShownMatchesBoard();
    }
}

TEST_F(MainWindowTest, EscClosesWhateverModifiersAreHeld)
{
    const Qt::KeyboardModifiers held[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier};
    for (Qt::KeyboardModifiers modifiers : held) {
        // The Esc of the previous round closed the window, so it has to be shown again.
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        Press(Qt::Key_Escape, modifiers);
        EXPECT_FALSE(window.isVisible()) << "modifiers " << modifiers.toInt();
    }
}

TEST_F(MainWindowTest, OtherKeysDoNothing)
{
    const GameState before = State();
    // Down isn't in the list because it brings up the keyboard cursor. Space and Return are tried
    // here with no cursor shown.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_F1, Qt::Key_F3, Qt::Key_Delete, Qt::Key_Tab}) {
        Press(key);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(State().Board, before.Board);
    EXPECT_EQ(State().CatCell, before.CatCell);
    EXPECT_EQ(State().CatMode, before.CatMode);
}

TEST_F(MainWindowTest, TheCatBehaviourChangesAtTheNextMove)
{
    // On an open board with the cat on 50, u = 0 picks 38 up-left for the smart cat (the first
    // of its two shortest ways) and 49 to the left for the random cat (its first free neighbour).
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    // From the centre, 61, cell 50 is one step up-left, because row 6 is indented and row 5 is
    // not.
    ASSERT_NO_FATAL_FAILURE(WalkCat({50}));
    Item("mnuDrelkA").trigger();
    EXPECT_EQ(State().CatCell, 50) << "switching must not move the cat";
    EXPECT_EQ(CheckedItems(), (std::vector<QString>{"mnuDrelkA", "mnuSize42"}));
    // One draw is enough: the cat chooses once per turn.
    random.Script({0.0f});
    // A cell far from the cat, so that the block itself doesn't change the choice being tested.
    Click(FarFreeCell());
    EXPECT_EQ(State().CatCell, 49);
    EXPECT_EQ(State().Board[49], CatLeft);

    // The cat is on 49 now and goes back to 50, so both behaviours choose from the same cell.
    ASSERT_NO_FATAL_FAILURE(WalkCat({50}));
    Item("mnuDrelkB").trigger();
    EXPECT_EQ(CheckedItems(), (std::vector<QString>{"mnuDrelkB", "mnuSize42"}));
    random.Script({0.0f});
    Click(FarFreeCell());
    EXPECT_EQ(State().CatCell, 38);
    EXPECT_EQ(State().Board[38], CatUpLeft);
}

TEST_F(MainWindowTest, ChoosingTheCheckedItemKeepsItsMark)
{
    for (const char* item : {"mnuDrelkB", "mnuSize42"}) {
        // Made anew for each item, so the counts don't add up across the two rounds.
        test::PaintedCells painted(window.View());
        Item(item).trigger();
        // Chosen twice, because a checkable item that simply toggled would lose its mark on one of
        // the two.
        Item(item).trigger();
        EXPECT_EQ(CheckedItems(), (std::vector<QString>{"mnuDrelkB", "mnuSize42"}));
        // Take gives a set of cells, so a cell painted twice counts once and the full board is
        // CellCount.
        const std::size_t repainted = painted.Take().size();
        if (std::string(item) == "mnuSize42") {
            EXPECT_EQ(repainted, std::size_t{CellCount}) << "choosing the size again must lay out every cell";
        } else {
            EXPECT_EQ(repainted, 0u) << "choosing the cat's behaviour again must leave the board as it is";
        }
    }
}

TEST_F(MainWindowTest, PicturesSurviveSwitchingSizeAwayAndBack)
{
    // Compared pixel by pixel at the end, so any loss of quality on the way to 56 pixels and back
    // would show.
    const QImage before = Cell(CentreCell)->pixmap().toImage();
    Item("mnuSize56").trigger();
    Item("mnuSize42").trigger();
    EXPECT_EQ(Cell(CentreCell)->pixmap().toImage(), before);
    ExpectShownMatchesBoard();
}

}  // namespace
}  // namespace tamrivo
