// SPDX-License-Identifier: MIT
// What a listener asks for and hears, in process: the cat's surroundings, the whole board, the
// cursor sent to the cat, the short word for a key that does nothing, a new game said to be
// new, cells beyond the window, and the table's answers off the board.
#include "tests/accessibility/accessibility_recorder.h"
#include "tests/support/window_fixture.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>

#include <climits>

#include <string>

namespace tamrivo {
namespace {

const std::vector<int> CornerBlocked{111, 112, 113};
// The centre's neighbours all blocked but the one on its right (62).
const std::vector<int> OneWayOut{50, 51, 60, 72, 73};

class ListenerKeysTest : public test::WindowTest {
protected:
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
         "Котик: ряд 6, место 6. слева свободно, справа свободно, вверху слева свободно, вверху справа свободно, "
         "внизу слева свободно, внизу справа свободно. До края 5 шагов"},
        {"one way out, Cyrillic key", OneWayOut, u'\u0421',
         "Котик: ряд 6, место 6. слева занято, справа свободно, вверху слева занято, вверху справа занято, "
         "внизу слева занято, внизу справа занято. До края 5 шагов"},
        {"walled in but for a hole", {49, 50, 51, 59, 60, 62, 63, 71, 72, 73, 38, 39, 40, 28}, u'C',
         "Котик: ряд 6, место 6. слева занято, справа занято, вверху слева занято, вверху справа занято, "
         "внизу слева занято, внизу справа занято. Пути к краю нет"},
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
    EXPECT_EQ(LastMessage(), "Котик: ряд 1, место 4, на краю. Следующим ходом убежит");
}

TEST_F(ListenerKeysTest, TheBoardKeySaysEveryRowByWhatIsNotFree)
{
    ASSERT_NO_FATAL_FAILURE(Deal({1, 11, 61 + 1, 121}));
    told.events.clear();
    Press(Qt::Key_G);
    const std::string said = LastMessage();
    EXPECT_EQ(said,
              "Чётные ряды сдвинуты вправо на полклетки. ряд 1: занято 1, 11. ряд 2: свободен. ряд 3: свободен. "
              "ряд 4: свободен. ряд 5: свободен. ряд 6: занято 7; котик на месте 6. ряд 7: свободен. ряд 8: свободен. "
              "ряд 9: свободен. ряд 10: свободен. ряд 11: занято 11");
    told.events.clear();
    PressCyrillic(u'\u041f');  // П on the Russian layout
    EXPECT_EQ(LastMessage(), said) << "the same key on the Russian layout";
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
    EXPECT_EQ(LastMessage(), "Котик пойман, игра окончена. Новая игра: F2 или Return");
    Press(Qt::Key_Return);
    EXPECT_TRUE(LastMessage().starts_with("Новая игра. Игра идёт")) << LastMessage();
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
