// SPDX-License-Identifier: MIT
// Drives the real game window with mouse and key events.
#include "tests/support/scripted_random.h"
#include "ui/board_view.h"
#include "ui/cell_widget.h"
#include "ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace tamrivo {
namespace {

using test::ScriptedRandom;

// Records which cell widgets were hidden, which every repaint of a cell does.
class TouchedCells final : public QObject {
public:
    // The filter is installed on the cell widgets only, so it records from construction on; tests
    // create it after setting up a position, to keep the setup's own repaints out. Qt drops the
    // filters when this object is destroyed, so one can be made for each loop pass.
    explicit TouchedCells(const BoardView& board)
    {
        for (int k = 1; k <= CellCount; ++k) board.imgMap(k)->installEventFilter(this);
    }
    std::set<int> cells;

protected:
    // Runs before the cell sees the event; returning false passes the event on, so watching does
    // not change the game. The cast holds because only cell widgets are watched. A cell hidden
    // twice counts once in the set.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) cells.insert(static_cast<CellWidget*>(watched)->index());
        return false;
    }
};

struct Rect {
    int x, y, w, h;
};

class MainWindowTest : public ::testing::Test {
protected:
    // The key tests send events to windowHandle(), which exists only once the window has been
    // created natively, so each test starts from a window already on screen.
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    GameState& State() { return window.State(); }
    CellWidget* Cell(int k) { return window.View().imgMap(k); }
    void Click(int k) { QTest::mouseClick(Cell(k), Qt::LeftButton); }

    // A position as play could have left it: the given cells blocked, the cat on `cat`.
    void SetPosition(const std::vector<int>& blocked, int cat)
    {
        // Order matters: everything is freed first, then blocked, and the cat goes last, so its
        // cell wins if it is also listed as blocked. Board and CatCell must name the same cell.
        // Writing the state directly bypasses the rules and draws no random value.
        State().Board.Fill(Free);
        for (int k : blocked) State().Board[k] = Blocked;
        State().Board[cat] = CatDownLeft;
        State().CatCell = static_cast<Int16>(cat);
        window.View().RefreshBoard();
    }

    // The board a new game would deal with the generator's next values.
    CellArray NextNewGame()
    {
        GameState expected;
        // This is a copy of the generator, so dealing here leaves the window's own generator where
        // it was. Call it directly before the action that starts the game, with no scripted values
        // left: a draw in between, or one served from the script, would make the two boards
        // differ.
        TimeOfDayRandom replay = random.Fallback();
        GameRules(expected, replay, [] {}).NewGame();
        return expected.Board;
    }

    // For events sent to the window handle, which take window coordinates rather than the cell's
    // own.
    QPoint CentreInWindow(int k) { return Cell(k)->mapTo(&window, Cell(k)->rect().center()); }

    // The result follows the menu's order, so expected lists name the cat's behaviour first and
    // the picture size second.
    std::vector<QAction*> CheckedItems()
    {
        std::vector<QAction*> checked;
        for (QAction* item : window.mnuOptions->actions()) {
            if (item->isChecked()) checked.push_back(item);
        }
        return checked;
    }

    // Checks two links: the state's record of what is shown against the board, then the widget's
    // actual pixels against a picture set separate from the window's. An ASSERT here leaves only
    // this helper, so the calling test goes on after a mismatch.
    void ExpectShownMatchesBoard()
    {
        for (int k = 1; k <= CellCount; ++k) {
            ASSERT_EQ(State().Shown[k], State().Board[k]) << "cell " << k;
            ASSERT_EQ(Cell(k)->pixmap().toImage(), pictures.Picture(State().CellWidth, State().Board[k]).toImage())
                << "cell " << k << " does not show the picture of its code";
        }
    }

    // Must stay declared before the window, which is built with it and draws from it; members are
    // constructed in this order and destroyed in reverse.
    ScriptedRandom random;
    frmMain window{random};
    PictureSet pictures;
};

TEST_F(MainWindowTest, StartsWithANewGameSmartCatAnd42PixelPictures)
{
    EXPECT_EQ(window.windowTitle(), "Tamrivo");
    // The board at 42 pixels ends at 551 x 434, and a margin of 5 on the right and bottom gives
    // 556 x 439.
    EXPECT_EQ(window.centralWidget()->size(), QSize(556, 439));
    EXPECT_EQ(State().CellWidth, 42);
    EXPECT_EQ(State().CellHeight, 39);
    EXPECT_EQ(State().CatMode, SmartCat);
    EXPECT_EQ(State().CatCell, CentreCell);
    EXPECT_EQ(State().Board[CentreCell], CatDownLeft);
    // mnuDrelkB is the smart cat's item and mnuDrelkA the random cat's.
    EXPECT_EQ(CheckedItems(), (std::vector<QAction*>{window.mnuDrelkB, window.mnuSize42}));
    ExpectShownMatchesBoard();

    const QColor background = window.centralWidget()->palette().color(QPalette::Window);
    EXPECT_EQ(background, QColor(198, 199, 198));
    EXPECT_TRUE(window.centralWidget()->autoFillBackground());
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsInOrder)
{
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "Игра");
    EXPECT_EQ(menus[1]->text(), "Настройки");

    ASSERT_EQ(window.mnuMenu->actions().size(), 1);
    EXPECT_EQ(window.mnuNew->text(), "Заново");
    EXPECT_EQ(window.mnuNew->shortcut(), QKeySequence(Qt::Key_F2));

    const QList<QAction*> options = window.mnuOptions->actions();
    const std::vector<QString> captions{"Умный котик", "Глупый котик", "", "Картинки 56 pix", "Картинки 42 pix",
                                        "Картинки 28 pix"};
    ASSERT_EQ(options.size(), static_cast<qsizetype>(captions.size()));
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(options[i]->text(), captions[i]) << "item " << i;
        // Item 2 is the separator between the two groups, which is why its caption is empty.
        EXPECT_EQ(options[i]->isSeparator(), i == 2) << "item " << i;
        EXPECT_TRUE(options[i]->isEnabled() && options[i]->isVisible()) << "item " << i;
    }
}

// Literal positions at each size: left, top of cells 1, 11, 12, 22, 61 and 121, and the
// right and bottom edges of the whole board.
struct SizeCase {
    // A pointer to member, so the table can be built before any window exists; each test applies
    // it to its own window.
    QAction* frmMain::*item;
    int width, height;
    std::array<QPoint, 6> corners;
    QSize extent;
};

// The ends of rows 1 and 2, the middle of the board and its last cell. Rows hold 11 cells, so 12
// starts row 2, and 121 ends row 11.
const std::array<int, 6> namedCells{1, 11, 12, 22, 61, 121};
const SizeCase size28{&frmMain::mnuSize28, 28, 26, {{{5, 5}, {345, 5}, {22, 31}, {362, 31}, {192, 135}, {345, 265}}},
                      {390, 291}};
// Worked out for 42 pixels: cells are 42 + 6 = 48 apart, so cell 11 is at 5 + 10 * 48 = 485. Even
// rows are indented by half a step, so cell 12 is at 5 + 24 = 29, and rows are 39 apart, so its
// top is 44. Cell 22 ends at 509 + 42 = 551, the right edge.
const SizeCase size42{&frmMain::mnuSize42, 42, 39, {{{5, 5}, {485, 5}, {29, 44}, {509, 44}, {269, 200}, {485, 395}}},
                      {551, 434}};
const SizeCase size56{&frmMain::mnuSize56, 56, 52, {{{5, 5}, {625, 5}, {36, 57}, {656, 57}, {346, 265}, {625, 525}}},
                      {712, 577}};

TEST_F(MainWindowTest, SizeCommandsLayTheBoardOutAgainAndLeaveTheGameAlone)
{
    Click(1);
    Click(121);
    // A full copy taken after two clicks, so the comparison is with a game under way and not with
    // a fresh board.
    const GameState before = State();

    // Starts with the size already chosen and returns to it at the end, so both choosing it again
    // and coming back from another size are covered.
    for (const SizeCase& size : {size42, size28, size56, size42}) {
        (window.*size.item)->trigger();
        SCOPED_TRACE(size.width);
        EXPECT_EQ(State().CellWidth, size.width);
        EXPECT_EQ(State().CellHeight, size.height);
        for (std::size_t i = 0; i < namedCells.size(); ++i) {
            EXPECT_EQ(Cell(namedCells[i])->geometry(), QRect(size.corners[i], QSize(size.width, size.height)))
                << "cell " << namedCells[i];
        }
        QRect board;
        for (int k = 1; k <= CellCount; ++k) {
            EXPECT_TRUE(Cell(k)->isVisible()) << "cell " << k;
            board |= Cell(k)->geometry();
        }
        EXPECT_EQ(board.topLeft(), QPoint(5, 5));
        // QRect's right() and bottom() are the last pixel inside, hence the + 1. The union starts
        // from a null rectangle, which adds nothing to it.
        EXPECT_EQ(QSize(board.right() + 1, board.bottom() + 1), size.extent);
        EXPECT_EQ(CheckedItems(), (std::vector<QAction*>{window.mnuDrelkB, window.*size.item}));
        EXPECT_EQ(State().Board, before.Board);
        EXPECT_EQ(State().CatCell, before.CatCell);
        // This matters most at 56 pixels, where the board needs 712 x 577 and is larger than the
        // widget.
        EXPECT_EQ(window.centralWidget()->size(), QSize(556, 439)) << "the window must not resize itself";
        ExpectShownMatchesBoard();
    }
}

TEST_F(MainWindowTest, ATurnRepaintsOnlyTheCellsItChanged)
{
    struct Case {
        const char* name;
        std::vector<int> blocked;
        int cat;
        int click;
        std::set<int> repainted;
        std::vector<float> draws;
    };
    // In "move" the clicked cell, the cell the cat leaves and the one it enters change. In
    // "escape" no cell is entered, so two remain. In "capture" 62 is the last free neighbour of
    // 61: 60 is to its left, 50 and 51 above, 72 and 73 below.
    const std::vector<Case> cases{
        {"move", {}, 50, 121, {121, 50, 38}, {0.0f}},  // u = 0: the first of the two best steps
        {"escape", {}, 2, 100, {100, 2}, {}},          // the cat leaves the board
        {"capture", {50, 51, 60, 72, 73}, 61, 62, {62}, {}},  // the caught cat stays in its picture
        {"blocked cell", {30}, 61, 30, {}, {}},
        {"cat's cell", {}, 61, 61, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPosition(c.blocked, c.cat);
        const CellArray before = State().Board;
        random.Script(c.draws);
        TouchedCells touched(window.View());
        Click(c.click);
        // Shows that the scripted draw was used up by the turn; with an empty script it holds from
        // the start.
        EXPECT_TRUE(random.Exhausted());
        EXPECT_EQ(touched.cells, c.repainted);
        // No repaint is expected only for clicks the game must ignore, so there the board itself
        // must be untouched too.
        if (c.repainted.empty()) {
            EXPECT_EQ(State().Board, before);
        }
        ExpectShownMatchesBoard();
    }
}

TEST_F(MainWindowTest, ClicksOutsideTheCellsDoNothing)
{
    const CellArray before = State().Board;
    TouchedCells touched(window.View());
    // At 42 pixels cell 1 covers x 5 to 46 and cell 2 starts at 53, so 50 lies between them. Row 2
    // starts at x 29 and y 44, so (10, 60) is left of it.
    const std::vector<QPoint> outside{
        {2, 2},      // top-left margin
        {50, 20},    // gap between cells 1 and 2 in row 1
        {10, 60},    // the indent of an even row
        {554, 437},  // bottom-right margin
    };
    for (QPoint at : outside) QTest::mouseClick(window.centralWidget(), Qt::LeftButton, {}, at);
    EXPECT_EQ(State().Board, before);
    EXPECT_TRUE(touched.cells.empty());
}

TEST_F(MainWindowTest, APressReleasedOnAnotherCellIsNoClick)
{
    const CellArray before = State().Board;
    QTest::mousePress(Cell(1), Qt::LeftButton);
    // 48 pixels is one step between cells, so the release falls on cell 2, though the cell that
    // was pressed receives it, as with a real mouse grab.
    QTest::mouseRelease(Cell(1), Qt::LeftButton, {}, Cell(1)->rect().center() + QPoint(48, 0));
    QTest::mouseClick(Cell(2), Qt::RightButton);
    EXPECT_EQ(State().Board, before);
}

TEST_F(MainWindowTest, ADoubleClickAfterTheGameEndsOnlyStartsTheNextGame)
{
    SetPosition({}, 2);
    Click(100);  // the cat escapes
    // CatCell is 0 once a game is over, after an escape as after a capture; the next click then
    // starts a new game.
    ASSERT_EQ(State().CatCell, 0);

    // Taken after the escape and before the double click, whose first press deals exactly this
    // board.
    const CellArray next = NextNewGame();
    // Through the window, so that Qt itself turns the second press into a double click.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, CentreInWindow(5));
    EXPECT_EQ(State().Board, next) << "the second click of the double click was taken as a turn";
    EXPECT_EQ(State().CatCell, CentreCell);
    ExpectShownMatchesBoard();
}

TEST_F(MainWindowTest, F2StartsANewGameAtAnyTime)
{
    QWindow* handle = window.windowHandle();
    for (const char* moment : {"mid-game", "after capture"}) {
        SCOPED_TRACE(moment);
        if (std::string(moment) == "after capture") {
            SetPosition({50, 51, 60, 72, 73}, 61);
            Click(62);
            ASSERT_EQ(State().CatCell, 0);
        } else {
            Click(1);
        }
        // Has to follow the clicks above, since a move of the cat may draw a random value and
        // shift what the next game gets.
        const CellArray next = NextNewGame();
        QTest::keyClick(handle, Qt::Key_F2);
        EXPECT_EQ(State().Board, next);
        EXPECT_EQ(State().CatCell, CentreCell);
        ExpectShownMatchesBoard();
    }
}

TEST_F(MainWindowTest, EscClosesWhateverModifiersAreHeld)
{
    const Qt::KeyboardModifiers held[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier};
    for (Qt::KeyboardModifiers modifiers : held) {
        // The key closes the window on each pass, so it is shown and exposed again before the next
        // modifiers are tried.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape, modifiers);
        EXPECT_FALSE(window.isVisible()) << "modifiers " << modifiers.toInt();
    }
}

TEST_F(MainWindowTest, OtherKeysDoNothing)
{
    const GameState before = State();
    // F1 and F3 are the neighbours of F2, the one function key with a command here.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_F1, Qt::Key_F3, Qt::Key_Delete}) {
        QTest::keyClick(window.windowHandle(), key);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(State().Board, before.Board);
    EXPECT_EQ(State().CatCell, before.CatCell);
    EXPECT_EQ(State().CatMode, before.CatMode);
}

TEST_F(MainWindowTest, TheCatBehaviourChangesAtTheNextMove)
{
    // Open board, cat on 50: the smart cat's first choice is up-left to 38, the random cat's
    // first free neighbour is 49 to the left.
    SetPosition({}, 50);
    window.mnuDrelkA->trigger();
    EXPECT_EQ(State().CatCell, 50) << "switching must not move the cat";
    EXPECT_EQ(CheckedItems(), (std::vector<QAction*>{window.mnuDrelkA, window.mnuSize42}));
    // The same draw of 0 is used for both behaviours, so the different steps, 49 and 38, come from
    // the menu choice alone.
    random.Script({0.0f});
    Click(121);
    EXPECT_EQ(State().CatCell, 49);
    EXPECT_EQ(State().Board[49], CatLeft);

    // The first half left a blocked cell and moved the cat, so the position is set again to give
    // the second cat the same choice.
    SetPosition({}, 50);
    window.mnuDrelkB->trigger();
    random.Script({0.0f});
    Click(121);
    EXPECT_EQ(State().CatCell, 38);
    EXPECT_EQ(State().Board[38], CatUpLeft);
}

TEST_F(MainWindowTest, ChoosingTheCheckedItemKeepsItsMark)
{
    for (QAction* frmMain::*item : {&frmMain::mnuDrelkB, &frmMain::mnuSize42}) {
        TouchedCells touched(window.View());
        (window.*item)->trigger();
        (window.*item)->trigger();
        EXPECT_EQ(CheckedItems(), (std::vector<QAction*>{window.mnuDrelkB, window.mnuSize42}));
        if (item == &frmMain::mnuSize42) {
            // Laying the board out hides each cell, so all of them must be recorded; the set
            // counts a cell once although the item is triggered twice.
            EXPECT_EQ(touched.cells.size(), std::size_t{CellCount}) << "choosing the size again must lay out every cell";
        }
    }
}

TEST_F(MainWindowTest, PicturesSurviveSwitchingSizeAwayAndBack)
{
    // Held as an image of its own, so later changes to the cell's pixmap cannot alter it.
    const QImage before = Cell(CentreCell)->pixmap().toImage();
    window.mnuSize56->trigger();
    window.mnuSize42->trigger();
    EXPECT_EQ(Cell(CentreCell)->pixmap().toImage(), before);
    ExpectShownMatchesBoard();
}

}  // namespace
}  // namespace tamrivo
