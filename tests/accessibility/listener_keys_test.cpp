// SPDX-License-Identifier: MIT
// What a listener asks for and hears, in process: the cat's surroundings, next step and ways
// out, the whole board and what is new on it, the cursor sent to the cat or to a typed place, the
// short word for a key that does nothing, a new game said to be new, cells beyond the window, and
// the table's answers off the board.
#include "tests/accessibility/accessibility_recorder.h"
#include "tests/support/window_fixture.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include <climits>

#include <string>

namespace tamrivo {
namespace {

const std::vector<int> CornerBlocked{111, 112, 113};
// The centre's neighbours all blocked but the one on its right (62).
const std::vector<int> OneWayOut{50, 51, 60, 72, 73};

class ListenerKeysTest : public test::WindowTest {
protected:
    // The board tells what it has to say once the focus it got with the window is told.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
        QCoreApplication::processEvents();
    }
    QAccessibleInterface& Board() const { return *QAccessible::queryAccessibleInterface(window.centralWidget()); }
    // The message last told, on whatever it was told.
    std::string LastMessage() const
    {
        const auto described = told.Messages();
        return described.empty() ? std::string() : described.back().description.toStdString();
    }
    void Keys(const std::vector<Qt::Key>& keys)
    {
        for (Qt::Key key : keys) Press(key);
    }
    // A key of the Russian layout, which the test library cannot type: sent as the window
    // system would, to the widget with the keyboard.
    void PressCyrillic(char16_t letter)
    {
        QKeyEvent press(QEvent::KeyPress, letter, Qt::NoModifier, QString(QChar(letter)));
        QKeyEvent release(QEvent::KeyRelease, letter, Qt::NoModifier, QString(QChar(letter)));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    test::AccessibilityRecorder told;
};

TEST_F(ListenerKeysTest, TheCatKeySaysItsSurroundingsInOneUtterance)
{
    struct Case {
        const char* name;
        std::vector<int> dealt;
        char16_t key;
        std::string said;
    };
    const std::vector<Case> cases{
        {"open board, Latin key", CornerBlocked, u'C',
         "Котик: ряд 6, место 6. Свободно: слева, место 5; справа, место 7; вверху слева, ряд 5, место 6; "
         "вверху справа, ряд 5, место 7; внизу слева, ряд 7, место 6; внизу справа, ряд 7, место 7. "
         "На край через 5 ходов, убежит через 6 ходов"},
        {"one way out, Cyrillic key", OneWayOut, u'\u0421',
         "Котик: ряд 6, место 6. Свободно: справа, место 7. Занято: слева, место 5; вверху слева, ряд 5, место 6; "
         "вверху справа, ряд 5, место 7; внизу слева, ряд 7, место 6; внизу справа, ряд 7, место 7. "
         "На край через 5 ходов, убежит через 6 ходов"},
        {"walled in but for a hole", {49, 50, 51, 59, 60, 62, 63, 71, 72, 73, 38, 39, 40, 28}, u'C',
         "Котик: ряд 6, место 6. Занято: слева, место 5; справа, место 7; вверху слева, ряд 5, место 6; "
         "вверху справа, ряд 5, место 7; внизу слева, ряд 7, место 6; внизу справа, ряд 7, место 7. "
         "Пути к краю нет"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(c.dealt));
        Press(Qt::Key_Home);  // the cursor, on the cat
        told.events.clear();
        const CellArray before = State().Board;
        if (c.key == u'C') {
            Press(Qt::Key_C);
        } else {
            PressCyrillic(c.key);
        }
        EXPECT_EQ(LastMessage(), c.said);
        ASSERT_EQ(told.Messages().size(), 1u);
        EXPECT_EQ(told.Messages()[0].object, Cell(CentreCell)) << "told to the focused cell";
        EXPECT_TRUE(told.Of(QAccessible::NameChanged).empty());
        EXPECT_EQ(State().Board, before) << "a question plays nothing";
    }
}

TEST_F(ListenerKeysTest, TheCatOnTheEdgeIsSaidToBeOneMoveFromEscaping)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat({50, 38, 27, 15, 4}));
    told.events.clear();
    Press(Qt::Key_C);
    EXPECT_EQ(LastMessage(), "Котик: ряд 1, место 4, на краю: убежит следующим ходом");
}

TEST_F(ListenerKeysTest, TheBoardKeySaysEveryRowByWhatIsNotFree)
{
    ASSERT_NO_FATAL_FAILURE(Deal({1, 11, 61 + 1, 121}));
    told.events.clear();
    Press(Qt::Key_G);
    const std::string rows =
        "ряд 1: занято 1, 11. ряд 2: свободен. ряд 3: свободен. ряд 4: свободен. ряд 5: свободен. "
        "ряд 6: занято 7; котик на месте 6. ряд 7: свободен. ряд 8: свободен. ряд 9: свободен. ряд 10: свободен. "
        "ряд 11: занято 11";
    EXPECT_EQ(LastMessage(), "Чётные ряды сдвинуты вправо на полклетки. " + rows) << "the first time in a game";
    told.events.clear();
    PressCyrillic(u'\u041f');  // П on the Russian layout
    EXPECT_EQ(LastMessage(), rows) << "the same key on the Russian layout; nothing new, so the board again";
}

// Pressed again, the board key says only what became blocked since, and where the cat is; at
// the end of a game it says that the game is over before the rows.
TEST_F(ListenerKeysTest, TheBoardKeySaysWhatIsNewSinceItWasLastPressed)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    Press(Qt::Key_G);
    random.Script({0.0f});
    Click(121);
    random.Script({0.0f});
    Click(120);
    const int cat = State().CatCell;
    told.events.clear();
    Press(Qt::Key_G);
    EXPECT_EQ(LastMessage(), "Новое занятое: ряд 11, место 10; ряд 11, место 11. Игра идёт, котик: ряд " +
                                 std::to_string(RowOf(cat)) + ", место " + std::to_string(ColumnOf(cat)));

    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Click(62);  // caught
    told.events.clear();
    Press(Qt::Key_G);
    EXPECT_TRUE(LastMessage().starts_with("Котик пойман, игра окончена. Новая игра: F2 или Ввод. Чётные ряды"))
        << LastMessage();
}

// The smart cat's next step, by its own rule: the cells the rules draw among are the cells said,
// and playing the turn with each draw puts the cat on the one said in that place.
TEST_F(ListenerKeysTest, TheNextStepKeyNamesTheCellsTheSmartCatDrawsAmong)
{
    struct Case {
        const char* name;
        std::vector<int> dealt;
        std::vector<int> path;
        std::string said;
        std::vector<int> steps;  // the cells said, in the order said
    };
    const std::vector<Case> cases{
        {"one way out", OneWayOut, {}, "Котик пойдёт: справа, место 7", {62}},
        {"two equally near", CornerBlocked, {50},
         "Котик пойдёт на одну из клеток: вверху слева, ряд 4, место 5; вверху справа, ряд 4, место 6", {38, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t draw = 0; draw < c.steps.size(); ++draw) {
            ASSERT_NO_FATAL_FAILURE(Deal(c.dealt));
            ASSERT_NO_FATAL_FAILURE(WalkCat(c.path));
            told.events.clear();
            PressCyrillic(draw == 0 ? u'\u0422' : u'N');  // Т on the Russian layout, N on the Latin one
            EXPECT_EQ(LastMessage(), c.said);
            random.Script({(static_cast<float>(draw) + 0.5f) / static_cast<float>(c.steps.size())});
            Click(FarFreeCell());
            EXPECT_EQ(State().CatCell, c.steps[draw]) << "draw " << draw;
        }
    }
    Item("mnuDrelkA").trigger();
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Press(Qt::Key_N);
    EXPECT_EQ(LastMessage(), "Котик ходит наугад. Ближе всего к краю: справа, место 7");
}

TEST_F(ListenerKeysTest, TheWaysOutKeyCountsTheEdgeCellsAndTheShortestRoutes)
{
    struct Case {
        const char* name;
        std::vector<int> dealt;
        std::vector<int> path;
        std::string said;
    };
    const std::vector<Case> cases{
        // Out only through 62: five moves to the right edge, to rows 5, 6 and 7 by 4 + 1 + 4 routes.
        // Two corners of the odd rows touch no inner cell: the cat would be out before reaching them.
        {"one way out", OneWayOut, {}, "Выходы. Клеток края: 38. Ближайших: 3, ходов до них: 5. Кратчайших путей: 9"},
        // Row 2, place 4: the two cells above it are on the edge.
        {"beside the edge", {}, {50, 38, 27, 15}, ""},
        {"walled in", {49, 50, 51, 59, 60, 62, 63, 71, 72, 73, 38, 39, 40, 28}, {}, "Выходов нет: котик заперт"},
        {"on the edge", CornerBlocked, PathToTheRing, "Котик на краю: убежит следующим ходом"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(c.dealt.empty() ? CornerBlocked : c.dealt));
        ASSERT_NO_FATAL_FAILURE(WalkCat(c.path));
        told.events.clear();
        PressCyrillic(u'\u0426');  // Ц, where W is
        if (c.said.empty()) {
            EXPECT_TRUE(LastMessage().ends_with("Ближайших: 2, ходов до них: 1. Кратчайших путей: 2")) << LastMessage();
        } else {
            EXPECT_EQ(LastMessage(), c.said);
        }
    }
}

// A jump is typed as the row, Enter, the place, Enter; the cursor goes there, shown or not, and
// nothing is played. A number off the board or Esc ends the jump with a word, and Esc then does
// not close the window.
TEST_F(ListenerKeysTest, TypingARowAndAPlaceTakesTheCursorThere)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        std::string said;
        int cursor;  // afterwards; 0 for where it was, -1 for the cat's cell
    };
    const std::vector<Case> cases{
        {"row 7, place 5", {Qt::Key_7, Qt::Key_Return, Qt::Key_5, Qt::Key_Return}, "", CellIndex(7, 5)},
        {"row 11 by Space", {Qt::Key_1, Qt::Key_1, Qt::Key_Space, Qt::Key_1, Qt::Key_0, Qt::Key_Enter}, "", CellIndex(11, 10)},
        {"the row asks for the place", {Qt::Key_3, Qt::Key_Return}, "ряд 3, место?", 0},
        {"no such row", {Qt::Key_1, Qt::Key_2, Qt::Key_Return}, "нет ряда 12", 0},
        {"no such place", {Qt::Key_3, Qt::Key_Return, Qt::Key_0, Qt::Key_Return}, "нет места 0", 0},
        {"given up", {Qt::Key_3, Qt::Key_Return, Qt::Key_Escape}, "переход отменён", 0},
        {"an arrow ends it", {Qt::Key_3, Qt::Key_Down}, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
        Click(FarFreeCell());  // hides the cursor
        const CellArray before = State().Board;
        told.events.clear();
        Keys(c.keys);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(State().Board, before) << "a jump plays nothing";
        if (!c.said.empty()) {
            EXPECT_EQ(LastMessage(), c.said);
        }
        if (c.cursor == 0) continue;
        const int cursor = c.cursor == -1 ? State().CatCell : c.cursor;
        EXPECT_EQ(window.View().CursorCell(), cursor);
        ASSERT_FALSE(told.Of(QAccessible::Focus).empty());
        EXPECT_EQ(told.Of(QAccessible::Focus).back().object, Cell(cursor));
    }
    // Onto the cell the cursor is on already: the cell is said again.
    Keys({Qt::Key_1, Qt::Key_Return, Qt::Key_2, Qt::Key_Return});
    told.events.clear();
    Keys({Qt::Key_1, Qt::Key_Return, Qt::Key_2, Qt::Key_Return});
    EXPECT_EQ(LastMessage(), "ряд 1, место 2: свободно");
}

TEST_F(ListenerKeysTest, HomeTakesTheCursorToTheCat)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat({50}));
    Press(Qt::Key_Home);
    EXPECT_EQ(window.View().CursorCell(), 50) << "from a hidden cursor";
    Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Left});
    ASSERT_NE(window.View().CursorCell(), 50);
    told.events.clear();
    Press(Qt::Key_Home);
    EXPECT_EQ(window.View().CursorCell(), 50) << "from elsewhere";
    ASSERT_FALSE(told.Of(QAccessible::Focus).empty());
    EXPECT_EQ(told.Of(QAccessible::Focus).back().object, Cell(50));
    told.events.clear();
    Press(Qt::Key_Home);
    EXPECT_EQ(LastMessage(), "ряд 5, место 6: котик, пришёл снизу справа") << "on the cat already";
}

// A key that does nothing is not silent; a key that moves says the cell alone.
TEST_F(ListenerKeysTest, AKeyThatDoesNothingGetsAShortWord)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> to;
        Qt::Key key;
        std::string said;
    };
    const std::vector<Case> cases{
        {"Return on the cat", {}, Qt::Key_Return, "котик"},
        {"Space on a blocked cell", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, Qt::Key_Space,
         "занято"},
        {"an arrow at the edge", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, Qt::Key_Down, "край"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal({111, 112, 113, 116}));
        Press(Qt::Key_Home);
        Keys(c.to);
        const int cursor = window.View().CursorCell();
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(Cell(cursor))->text(QAccessible::Description).isEmpty())
            << "an arrow says the cell alone, without the state of play";
        told.events.clear();
        const CellArray before = State().Board;
        Press(c.key);
        EXPECT_EQ(LastMessage(), c.said);
        EXPECT_EQ(State().Board, before);
        EXPECT_EQ(window.View().CursorCell(), cursor);
    }
}

TEST_F(ListenerKeysTest, ANewGameIsSaidToBeNew)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    Press(Qt::Key_Up);
    Press(Qt::Key_F2);
    EXPECT_EQ(LastMessage(), "Новая игра. Игра идёт, котик: ряд 6, место 6");
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Return});  // caught
    EXPECT_EQ(LastMessage(), "Котик пойман, игра окончена. Новая игра: F2 или Ввод");
    Press(Qt::Key_Return);
    EXPECT_TRUE(LastMessage().starts_with("Новая игра. Игра идёт")) << LastMessage();
}

// Chosen from the menus, a new game waits for the focus to come back to the board and is read
// with it, once: nothing is told while the keyboard is in the menus, where a reader drops it.
TEST_F(ListenerKeysTest, ANewGameFromTheMenusIsReadWhenTheFocusIsBack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    };
    const std::vector<Case> cases{
        {"Alt, then F2", {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_F2, {}}}},
        {"F2 in the open menu", {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Down, {}}, {Qt::Key_F2, {}}}},
        {"Return on Заново", {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Down, {}}, {Qt::Key_Return, {}}}},
    };
    for (const bool cursorShown : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cursorShown ? ", cursor shown" : ", cursor hidden"));
            ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
            if (cursorShown) {
                Press(Qt::Key_Home);
            } else {
                Click(FarFreeCell());
            }
            QCoreApplication::processEvents();
            const CellArray next = NextNewGame();
            told.events.clear();
            for (const auto& [key, modifiers] : c.keys) Press(key, modifiers);
            QCoreApplication::processEvents();
            EXPECT_EQ(State().Board, next) << "no new game";
            EXPECT_TRUE(window.centralWidget()->hasFocus()) << "the keyboard stayed in the menus";
            EXPECT_TRUE(told.Messages().empty()) << "told while the focus was away: " << LastMessage();
            const auto focus = told.Of(QAccessible::Focus);
            ASSERT_FALSE(focus.empty());
            QObject* reader = cursorShown ? static_cast<QObject*>(Cell(CentreCell)) : window.centralWidget();
            EXPECT_EQ(focus.back().object, reader);
            EXPECT_EQ(focus.back().description.toStdString(), "Новая игра. Игра идёт, котик: ряд 6, место 6");
            Press(Qt::Key_Alt, Qt::AltModifier);
            EXPECT_TRUE(window.menuBar()->hasFocus()) << "Alt no longer opens the menus";
            Press(Qt::Key_Escape);
        }
    }
}

// At the largest size the board reaches past the window; cells no one can see are not showing.
TEST_F(ListenerKeysTest, CellsBeyondTheWindowAreNotShowing)
{
    Item("mnuSize56").trigger();
    window.resize(window.width() / 2, window.height() / 2);
    QCoreApplication::processEvents();
    int hidden = 0;
    for (int k = 1; k <= CellCount; ++k) {
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(Cell(k));
        const bool seen = !Cell(k)->visibleRegion().isEmpty();
        EXPECT_EQ(cell->state().invisible, !seen) << "cell " << k;
        EXPECT_EQ(cell->rect(), QRect(Cell(k)->mapToGlobal(QPoint(0, 0)), Cell(k)->size())) << "its extents stay true";
        hidden += seen ? 0 : 1;
    }
    EXPECT_GT(hidden, 0) << "the test needs cells beyond the window";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(Cell(1))->state().invisible);
}

// Any row, column or index off the board gets a cell that is nowhere, never a null.
TEST_F(ListenerKeysTest, TableCallsOffTheBoardGetACellThatIsNowhere)
{
    QAccessibleTableInterface* table = Board().tableInterface();
    ASSERT_NE(table, nullptr);
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{
             {-1, 0}, {0, -1}, {11, 0}, {0, 11}, {121, 121}, {INT_MIN, 0}, {0, INT_MAX}, {1000000, 1000000}}) {
        SCOPED_TRACE(std::to_string(row) + ", " + std::to_string(column));
        QAccessibleInterface* none = table->cellAt(row, column);
        ASSERT_NE(none, nullptr);
        ASSERT_NE(none->tableCellInterface(), nullptr);
        EXPECT_EQ(none->tableCellInterface()->rowExtent(), 0);
        EXPECT_EQ(none->tableCellInterface()->columnExtent(), 0);
        EXPECT_FALSE(none->tableCellInterface()->isSelected());
        EXPECT_EQ(Board().indexOfChild(none), -1);
        EXPECT_TRUE(none->state().invisible);
    }
    EXPECT_EQ(table->cellAt(5, 5), QAccessible::queryAccessibleInterface(Cell(CentreCell)));
}

}  // namespace
}  // namespace tamrivo
