// SPDX-License-Identifier: MIT
// Playing with the keyboard alone: the cursor's moves, the keys that play its cell, the mouse
// taking over again, what the cursor repaints and that, hidden, it leaves no pixel changed.
#include "tests/support/painted_cells.h"
#include "tests/support/window_fixture.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tamrivo {
namespace {

class KeyboardCursorTest : public test::WindowTest {
protected:
    int Cursor() const { return window.View().CursorCell(); }

    std::set<int> CellsShowingTheCursor() const
    {
        std::set<int> cells;
        for (int k = 1; k <= CellCount; ++k) {
            if (Cell(k)->cursorShown()) cells.insert(k);
        }
        return cells;
    }

    void Keys(const std::vector<Qt::Key>& keys)
    {
        for (Qt::Key key : keys) Press(key);
    }

    // A key held down: the toolkit marks every press after the first as a repeat.
    void Repeat(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }

    // What the board looks like without a cursor: the window's grey with every cell's picture.
    QImage BoardAsDrawn() const
    {
        const QWidget& board = *window.centralWidget();
        QImage expected(board.size(), QImage::Format_RGB32);
        expected.fill(QColor(198, 199, 198));
        QPainter painter(&expected);
        for (int k = 1; k <= CellCount; ++k) {
            painter.drawPixmap(CellGeometry(k, State().CellWidth, State().CellHeight).topLeft(),
                               pictures.Picture(State().CellWidth, State().Board[k]));
        }
        return expected;
    }
    QImage BoardNow() const { return window.centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    PictureSet pictures;
};

TEST_F(KeyboardCursorTest, ArrowsShowTheCursorOnTheCatThenMoveItAndStopAtTheEdges)
{
    using K = Qt::Key;
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        int cursor;
    };
    const std::vector<Case> cases{
        {"left shows it without moving", {K::Key_Left}, 61},
        {"right shows it without moving", {K::Key_Right}, 61},
        {"up shows it without moving", {K::Key_Up}, 61},
        {"down shows it without moving", {K::Key_Down}, 61},
        {"along the row", {K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Left}, 62},
        // Rows 5 and 7 are not shifted, row 6 is: the same column zig-zags down the board.
        {"up and down keep the column", {K::Key_Up, K::Key_Up, K::Key_Up, K::Key_Down}, 50},
        {"stops at the top", {K::Key_Up, K::Key_Up, K::Key_Up, K::Key_Up, K::Key_Up, K::Key_Up, K::Key_Up}, 6},
        {"stops at the bottom", {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down}, 116},
        {"stops at the left, never wrapping to the row above",
         {K::Key_Left, K::Key_Left, K::Key_Left, K::Key_Left, K::Key_Left, K::Key_Left, K::Key_Left}, 56},
        {"stops at the right, never wrapping to the row below",
         {K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right}, 66},
        {"into a corner",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right, K::Key_Right,
          K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right}, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
        Click(112);  // a blocked cell: hides the cursor, plays nothing
        ASSERT_EQ(Cursor(), 0);
        Keys(c.keys);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_EQ(CellsShowingTheCursor(), std::set<int>{c.cursor});
    }
    EXPECT_EQ(State().CatCell, CentreCell) << "moving the cursor played a turn";
}

TEST_F(KeyboardCursorTest, TheFirstArrowFindsTheCatWhereverItIsAndTheCentreWhenItIsGone)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat({50, 38}));
    Press(Qt::Key_Down);
    EXPECT_EQ(Cursor(), 38);

    ASSERT_NO_FATAL_FAILURE(WalkCat({27, 15, 4}));  // the clicks hide the cursor
    Click(100);                                      // and the cat escapes from 4
    ASSERT_EQ(State().CatCell, 0);
    Press(Qt::Key_Down);
    EXPECT_EQ(Cursor(), CentreCell);
}

// Return, Enter and Space each play the cursor's cell as a click on it does.
TEST_F(KeyboardCursorTest, PlayKeysChooseTheCursorsCellAsAClickDoes)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
        Click(72);                            // hides the cursor left by the last round
        Keys({Qt::Key_Right, Qt::Key_Down});  // on the cat, then onto blocked 72
        CellArray before = State().Board;
        Press(key);
        EXPECT_EQ(State().Board, before) << "a blocked cell was played";
        Keys({Qt::Key_Up});  // the cat's own cell
        Press(key);
        EXPECT_EQ(State().Board, before) << "the cat's cell was played";

        Keys({Qt::Key_Right});  // 62, the cat's last way out
        Press(key);
        EXPECT_EQ(State().Board[62], Blocked);
        EXPECT_EQ(State().CatCell, 0) << "blocking the last way out must catch the cat";
        EXPECT_EQ(State().Board[CentreCell], CatDownLeft);

        const CellArray next = NextNewGame();
        Press(key);
        EXPECT_EQ(State().Board, next) << "after the end of a game the key must start the next one";
        EXPECT_EQ(Cursor(), 62) << "the cursor stays where it was";
    }
}

// Records the keys that reach the window itself, past the board.
class KeysAtTheWindow final : public QObject {
public:
    explicit KeysAtTheWindow(QObject& window) { window.installEventFilter(this); }
    std::vector<QKeyCombination> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->keyCombination());
        return false;
    }
};

// Keys held with Ctrl, Alt or Meta are the window's (its own commands), never the board's: the
// cursor stays, hidden or shown, and its cell is not played.
TEST_F(KeyboardCursorTest, ArrowsAndPlayKeysWithCtrlAltOrMetaGoToTheWindowAndLeaveTheBoardAlone)
{
    const std::vector<Qt::Key> keys{Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,   Qt::Key_Down,
                                    Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    const std::vector<Qt::KeyboardModifiers> held{
        Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier, Qt::ControlModifier | Qt::ShiftModifier,
        Qt::AltModifier | Qt::KeypadModifier,
    };
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    for (const bool shown : {false, true}) {
        Click(72);  // a blocked cell: hides the cursor, plays nothing
        if (shown) Keys({Qt::Key_Right, Qt::Key_Right});  // 62, the cat's last way out
        const int cursor = Cursor();
        ASSERT_EQ(cursor, shown ? 62 : 0);
        const CellArray before = State().Board;
        for (Qt::KeyboardModifiers modifiers : held) {
            for (Qt::Key key : keys) {
                SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString() +
                             (shown ? ", cursor shown" : ", cursor hidden"));
                KeysAtTheWindow window(this->window);
                Press(key, modifiers);
                EXPECT_EQ(Cursor(), cursor);
                EXPECT_EQ(State().Board, before) << "the key played a turn";
                const QKeyCombination pressed(modifiers, key);
                EXPECT_EQ(std::count(window.keys.begin(), window.keys.end(), pressed), 1) << "the window did not get it";
            }
        }
    }
    // Without them the same keys are the board's and stop there.
    KeysAtTheWindow window(this->window);
    Keys({Qt::Key_Right, Qt::Key_Return});
    EXPECT_EQ(Cursor(), 63);
    EXPECT_EQ(State().Board[63], Blocked) << "Return played no turn";
    EXPECT_TRUE(window.keys.empty()) << "a key the board used went on to the window";
}

TEST_F(KeyboardCursorTest, HoldingAPlayKeyDownStartsTheNextGameAndNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Return});  // catches the cat
    ASSERT_EQ(State().CatCell, 0);
    const CellArray next = NextNewGame();
    Press(Qt::Key_Return);
    ASSERT_EQ(State().Board, next);
    ASSERT_EQ(State().Board[62], Free) << "the dealt game must leave the cursor's cell free for this test";
    for (int repeats = 0; repeats < 3; ++repeats) Repeat(Qt::Key_Return);
    EXPECT_EQ(State().Board, next) << "a repeat of the key played the new game's first turn";
}

TEST_F(KeyboardCursorTest, PlayKeysDoNothingWhileTheCursorIsHidden)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    Press(Qt::Key_Left);
    Click(112);  // back to the mouse
    const CellArray before = State().Board;
    Keys({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space});
    EXPECT_EQ(State().Board, before);
    EXPECT_EQ(Cursor(), 0);
}

TEST_F(KeyboardCursorTest, AClickHidesTheCursorAndStillPlays)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    Keys({Qt::Key_Left, Qt::Key_Left});
    ASSERT_EQ(Cursor(), 60);
    random.Script({0.0f});
    Click(121);
    EXPECT_EQ(State().Board[121], Blocked) << "the click played no turn";
    EXPECT_NE(State().CatCell, CentreCell);
    EXPECT_EQ(Cursor(), 0);
    EXPECT_TRUE(CellsShowingTheCursor().empty());
}

TEST_F(KeyboardCursorTest, MovingTheCursorRepaintsOnlyTheTwoCellsConcerned)
{
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    test::PaintedCells painted(window.View());
    Press(Qt::Key_Up);
    EXPECT_EQ(painted.Take(), std::set<int>{61}) << "showing the cursor";
    Press(Qt::Key_Up);
    EXPECT_EQ(painted.Take(), (std::set<int>{61, 50})) << "moving it";
    Keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up});
    ASSERT_EQ(Cursor(), 6);
    painted.Take();
    Press(Qt::Key_Up);
    EXPECT_EQ(painted.Take(), std::set<int>{}) << "against the edge nothing moves";
    Click(51);  // a blocked cell: the cursor goes and nothing is played
    EXPECT_EQ(painted.Take(), std::set<int>{6}) << "hiding the cursor";

    Keys({Qt::Key_Right, Qt::Key_Right});
    ASSERT_EQ(Cursor(), 62);
    painted.Take();
    Press(Qt::Key_Return);  // the cat is caught on its cell: only the played cell changes
    EXPECT_EQ(painted.Take(), std::set<int>{62}) << "a turn played with the cursor";
}

TEST_F(KeyboardCursorTest, TheHiddenCursorLeavesEveryPixelAsTheBoardIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_TRUE(BoardNow() == BoardAsDrawn()) << "before the cursor was ever shown";

    Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Left});
    const QImage shown = BoardNow();
    const QRect cursorCell = Cell(Cursor())->geometry();
    const QImage drawn = BoardAsDrawn();
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (shown.pixel(x, y) == drawn.pixel(x, y)) continue;
            ++changed;
            ASSERT_TRUE(cursorCell.contains(x, y)) << "the cursor changed pixel " << x << ", " << y << " outside its cell";
        }
    }
    EXPECT_GT(changed, 0) << "the cursor shows nowhere";

    Click(112);
    EXPECT_TRUE(BoardNow() == BoardAsDrawn()) << "the hidden cursor left a trace";
    for (int k = 1; k <= CellCount; ++k) {
        ASSERT_EQ(Cell(k)->pixmap().toImage(), pictures.Picture(State().CellWidth, State().Board[k]).toImage())
            << "cell " << k << " no longer holds its own picture";
    }
}

}  // namespace
}  // namespace tamrivo
