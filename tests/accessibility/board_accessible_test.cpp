// SPDX-License-Identifier: MIT
// The board as a screen reader meets it, in process: the table and its 121 named cells, the
// state of play, the focus following the cursor, what a turn tells, and the press action.
#include "tests/accessibility/accessibility_recorder.h"
#include "tests/support/window_fixture.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <set>
#include <string>

namespace tamrivo {
namespace {

// What a cell says it shows, by its code: the words a player hears. A cat that has moved says
// the side it came from.
const std::map<int, std::string> Shows{
    {Free, "свободно"},
    {Blocked, "занято"},
    {CatUpRight, "котик, пришёл снизу слева"},
    {CatRight, "котик, пришёл слева"},
    {CatDownRight, "котик, пришёл сверху слева"},
    {CatDownLeft, "котик, пришёл сверху справа"},
    {CatLeft, "котик, пришёл справа"},
    {CatUpLeft, "котик, пришёл снизу справа"},
};

std::string NameOf(int k, int code, bool catMoved = true)
{
    return "ряд " + std::to_string(RowOf(k)) + ", место " + std::to_string(ColumnOf(k)) + ": " +
           (IsCatCode(code) && !catMoved ? "котик" : Shows.at(code));
}

class BoardAccessibleTest : public test::WindowTest {
protected:
    // The board tells what it has to say once the focus it got with the window is told.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
        QCoreApplication::processEvents();
    }
    QAccessibleInterface& Board() const { return *QAccessible::queryAccessibleInterface(window.centralWidget()); }
    QAccessibleInterface& CellAt(int k) const { return *QAccessible::queryAccessibleInterface(Cell(k)); }
    static std::string Text(const QAccessibleInterface& of, QAccessible::Text text) { return of.text(text).toStdString(); }

    // The cells of the last Focus events, in order; 0 for the board itself.
    int LastFocus() const
    {
        const auto focus = told.Of(QAccessible::Focus);
        if (focus.empty()) return -1;
        if (focus.back().object == window.centralWidget()) return 0;
        const auto* cell = qobject_cast<const CellWidget*>(focus.back().object);
        return cell != nullptr ? cell->index() : -1;
    }

    void Keys(const std::vector<Qt::Key>& keys)
    {
        for (Qt::Key key : keys) Press(key);
    }

    void ExpectEveryCellNamed(bool catMoved)
    {
        for (int k = 1; k <= CellCount; ++k) {
            ASSERT_EQ(Text(*Board().child(k - 1), QAccessible::Name), NameOf(k, State().Board[k], catMoved)) << "cell " << k;
        }
    }

    test::AccessibilityRecorder told;
};

TEST_F(BoardAccessibleTest, TheBoardIsATableOf121ButtonsNamedRowFirst)
{
    // A scripted game: a dealt board, the cat led up-left and right, a few cells blocked.
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat({50, 51}));
    ASSERT_EQ(State().Board[51], CatRight);

    QAccessibleInterface& board = Board();
    EXPECT_EQ(board.role(), QAccessible::Table);
    EXPECT_EQ(Text(board, QAccessible::Name), "Поле");
    ASSERT_NE(board.tableInterface(), nullptr);
    EXPECT_EQ(board.tableInterface()->rowCount(), RowLength);
    EXPECT_EQ(board.tableInterface()->columnCount(), RowLength);
    ASSERT_EQ(board.childCount(), CellCount);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCellNamed(true));
    EXPECT_EQ(Text(*board.child(50), QAccessible::Name), "ряд 5, место 7: котик, пришёл слева");

    for (int k = 1; k <= CellCount; ++k) {
        SCOPED_TRACE("cell " + std::to_string(k));
        QAccessibleInterface* cell = board.child(k - 1);
        ASSERT_EQ(cell, &CellAt(k));
        EXPECT_EQ(board.tableInterface()->cellAt(RowOf(k) - 1, ColumnOf(k) - 1), cell);
        EXPECT_EQ(board.indexOfChild(cell), k - 1);
        EXPECT_EQ(cell->parent(), &board);
        EXPECT_EQ(cell->role(), QAccessible::Button);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), RowOf(k) - 1);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), ColumnOf(k) - 1);
        EXPECT_EQ(cell->tableCellInterface()->table(), &board);
        ASSERT_NE(cell->actionInterface(), nullptr);
        EXPECT_EQ(cell->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_EQ(cell->rect(), QRect(Cell(k)->mapToGlobal(QPoint(0, 0)), Cell(k)->size()));
    }
    EXPECT_EQ(board.indexOfChild(board.tableInterface()->cellAt(RowLength, 0)), -1) << "off the board, no cell of it";
    EXPECT_EQ(board.child(CellCount), nullptr);
}

// Each of the six ways the cat can step gives its cell its own words; a cat that has not moved
// yet in this game comes from nowhere, also when a new game starts with it beside its last cell.
TEST_F(BoardAccessibleTest, TheCatsCellSaysWhereTheCatCameFrom)
{
    const std::vector<std::pair<int, const char*>> steps{
        {60, "ряд 6, место 5: котик, пришёл справа"},        {61, "ряд 6, место 6: котик, пришёл слева"},
        {50, "ряд 5, место 6: котик, пришёл снизу справа"}, {61, "ряд 6, место 6: котик, пришёл сверху слева"},
        {51, "ряд 5, место 7: котик, пришёл снизу слева"},  {61, "ряд 6, место 6: котик, пришёл сверху справа"},
    };
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    EXPECT_EQ(Text(CellAt(CentreCell), QAccessible::Name), "ряд 6, место 6: котик");
    for (const auto& [to, name] : steps) {
        ASSERT_NO_FATAL_FAILURE(WalkCat({to}));
        EXPECT_EQ(Text(CellAt(to), QAccessible::Name), name);
    }
    ASSERT_NO_FATAL_FAILURE(WalkCat({51}));
    told.events.clear();
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    EXPECT_EQ(Text(CellAt(CentreCell), QAccessible::Name), "ряд 6, место 6: котик");
    ASSERT_FALSE(told.Of(QAccessible::NameChanged).empty());
    for (const auto& event : told.Of(QAccessible::NameChanged)) {
        EXPECT_NE(event.name.toStdString(), "ряд 6, место 6: котик, пришёл сверху справа") << "told as a move";
    }
}

TEST_F(BoardAccessibleTest, TheBoardTellsTheStateOfPlay)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat({50}));
    // After a click the board has the focus, and names the played cell before the state of play.
    EXPECT_EQ(Text(Board(), QAccessible::Description), "ряд 11, место 11: занято. Игра идёт, котик: ряд 5, место 6");

    ASSERT_NO_FATAL_FAILURE(WalkCat({38, 27}));
    EXPECT_TRUE(Text(Board(), QAccessible::Description).ends_with("Игра идёт, котик: ряд 3, место 5"));
    ASSERT_NO_FATAL_FAILURE(WalkCat({15}));
    EXPECT_TRUE(Text(Board(), QAccessible::Description).ends_with("Игра идёт, котик: ряд 2, место 4, в шаге от края"))
        << "a free edge cell beside the cat is a warning: " << Text(Board(), QAccessible::Description);
    ASSERT_NO_FATAL_FAILURE(WalkCat({4}));
    EXPECT_TRUE(Text(Board(), QAccessible::Description).ends_with("Игра идёт, котик: ряд 1, место 4, на краю"))
        << "a cat one move from escaping is said to be on the edge: " << Text(Board(), QAccessible::Description);
    Click(100);
    EXPECT_EQ(Text(Board(), QAccessible::Description),
              "ряд 10, место 1: занято. Котик убежал, игра окончена. Новая игра: F2 или Ввод");

    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Click(62);
    EXPECT_EQ(Text(Board(), QAccessible::Description),
              "ряд 6, место 7: занято. Котик пойман, игра окончена. Новая игра: F2 или Ввод");
    EXPECT_EQ(Text(CellAt(17), QAccessible::Description), "") << "only the focused object carries the message";
}

TEST_F(BoardAccessibleTest, TheFocusedCellFollowsTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    const auto expectFocusOn = [this](int k) {
        EXPECT_EQ(LastFocus(), k) << "the last focus event";
        QAccessibleInterface* focused = Board().focusChild();
        if (k == 0) {
            EXPECT_TRUE(focused == nullptr || Board().indexOfChild(focused) == -1) << "a cell is focused";
        } else {
            EXPECT_EQ(focused, &CellAt(k)) << "the board's focused child";
        }
        for (int cell = 1; cell <= CellCount; ++cell) {
            ASSERT_EQ(CellAt(cell).state().focused, cell == k) << "cell " << cell;
            ASSERT_TRUE(CellAt(cell).state().focusable) << "cell " << cell;
        }
    };
    Press(Qt::Key_Left);
    expectFocusOn(61);
    Press(Qt::Key_Left);
    expectFocusOn(60);
    Press(Qt::Key_Down);
    expectFocusOn(71);

    // Back from the menus, the reader is put back on the cursor's cell.
    Press(Qt::Key_Alt, Qt::AltModifier);
    Press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    expectFocusOn(71);

    Click(112);
    expectFocusOn(0);
}

// With a screen reader on, Qt's AT-SPI bridge holds each key back until the reader has seen it,
// then posts a copy to the widget that had the focus. The menu bar opens on the real Alt; the
// copied press and release must not close it again. A real Alt after them still does.
TEST_F(BoardAccessibleTest, CopiesOfAltPostedForAScreenReaderLeaveTheMenusOpen)
{
    QWidget* board = window.centralWidget();
    QMenuBar* bar = window.menuBar();
    Press(Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(bar->hasFocus()) << "Alt did not select a menu title";
    QCoreApplication::postEvent(board, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier));
    QCoreApplication::postEvent(board, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->hasFocus()) << "the copies of Alt took the focus from the menus";

    Press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(board->hasFocus()) << "a second Alt left the menus selected";
}

// The repaint of a cell is what tells its new name: at most three a turn, none for the rest.
TEST_F(BoardAccessibleTest, ATurnTellsTheNamesOfTheCellsItChangedAndTheNewStateOfPlay)
{
    // What the board tells after the turn: the played cell, then the state of play; nothing when
    // nothing was played.
    const auto playAfter = [](const TurnCase& c) -> std::string {
        const std::string played =
            "ряд " + std::to_string(RowOf(c.click)) + ", место " + std::to_string(ColumnOf(c.click)) + ": занято. ";
        switch (c.end) {
        case TurnEnd::CatMoved:
            return played + "Игра идёт, котик: ряд " + std::to_string(RowOf(c.catShown)) + ", место " +
                   std::to_string(ColumnOf(c.catShown));
        case TurnEnd::CatEscaped: return played + "Котик убежал, игра окончена. Новая игра: F2 или Ввод";
        case TurnEnd::CatCaught: return played + "Котик пойман, игра окончена. Новая игра: F2 или Ввод";
        case TurnEnd::NothingPlayed: return "";
        }
        return "?";
    };
    for (const TurnCase& c : TurnCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Deal(c.dealt));
        ASSERT_NO_FATAL_FAILURE(WalkCat(c.path));
        random.Script(c.draws);
        told.events.clear();
        Click(c.click);

        std::set<int> renamed;
        for (const auto& event : told.Of(QAccessible::NameChanged)) {
            const auto* cell = qobject_cast<const CellWidget*>(event.object);
            ASSERT_NE(cell, nullptr) << "a name change for something other than a cell";
            EXPECT_TRUE(renamed.insert(cell->index()).second) << "cell " << cell->index() << " was renamed twice";
            EXPECT_EQ(event.name.toStdString(), NameOf(cell->index(), State().Board[cell->index()]))
                << "the name told is not the cell's new name";
        }
        EXPECT_EQ(renamed, c.changed);
        const std::string play = playAfter(c);
        const auto described = told.Messages();
        if (play.empty()) {
            EXPECT_TRUE(described.empty()) << "a turn that changed nothing told of a change";
        } else {
            ASSERT_EQ(described.size(), 1u) << "the cursor is hidden: only the board is told";
            EXPECT_EQ(described[0].object, window.centralWidget());
            EXPECT_EQ(described[0].description.toStdString(), play);
        }
    }
}

TEST_F(BoardAccessibleTest, APlayedCursorCellHearsTheStateOfPlayAfterItsName)
{
    ASSERT_NO_FATAL_FAILURE(Deal(OneWayOut));
    Keys({Qt::Key_Right, Qt::Key_Right});
    told.events.clear();
    Press(Qt::Key_Return);  // the cat is caught
    ASSERT_FALSE(told.events.empty());
    const auto& last = told.events.back();
    EXPECT_TRUE(last.type == QAccessible::DescriptionChanged || last.type == test::AccessibilityRecorder::AnnouncementEvent);
    EXPECT_EQ(last.object, Cell(62)) << "the focused cell must be told last, so that a reader says it";
    EXPECT_EQ(last.name.toStdString(), "ряд 6, место 7: занято");
    EXPECT_EQ(last.description.toStdString(), "Котик пойман, игра окончена. Новая игра: F2 или Ввод");
}

TEST_F(BoardAccessibleTest, ASizeChangeRenamesNothing)
{
    told.events.clear();
    for (const char* size : {"mnuSize28", "mnuSize56", "mnuSize42"}) Item(size).trigger();
    EXPECT_TRUE(told.Of(QAccessible::NameChanged).empty());
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCellNamed(false));
}

// Pressing a cell does what a click on it does: the same turn from the same game.
TEST_F(BoardAccessibleTest, PressingACellPlaysItAsAClickDoes)
{
    struct Case {
        const char* name;
        std::vector<int> path;
        int cell;
        std::vector<float> draws;  // what the turn draws, the same both ways
    };
    const std::vector<Case> cases{
        {"a free cell", {}, 5, {0.3f}},
        {"a blocked cell", {}, 111, {}},
        {"the cat's cell", {50}, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState byClick;
        for (const bool press : {false, true}) {
            ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
            ASSERT_NO_FATAL_FAILURE(WalkCat(c.path));
            random.Script(c.draws);
            if (press) {
                CellAt(c.cell).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else {
                Click(c.cell);
            }
            EXPECT_TRUE(random.Exhausted()) << (press ? "the press" : "the click") << " drew fewer values";
            if (!press) {
                byClick = State();
                continue;
            }
            EXPECT_EQ(State().Board, byClick.Board);
            EXPECT_EQ(State().CatCell, byClick.CatCell);
            EXPECT_EQ(State().Shown, State().Board);
        }
    }

    ASSERT_NO_FATAL_FAILURE(Deal(CornerBlocked));
    ASSERT_NO_FATAL_FAILURE(WalkCat(PathToTheRing));
    Click(100);
    ASSERT_EQ(State().CatCell, 0);
    const CellArray next = NextNewGame();
    CellAt(7).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(State().Board, next) << "after the escape a press must start the next game";
}

// Start-up paints every cell before the window is shown, when no reader can have read them:
// with a screen reader on that would be 121 names told for nothing. Qt tells of the window's own
// title as it is set (6.8 does, 6.4 does not); only what the board tells counts here.
TEST(BoardAccessibleStartUp, NothingIsToldBeforeTheWindowIsShown)
{
    test::AccessibilityRecorder told;
    test::ScriptedRandom random;
    frmMain window(random);
    AttachBoardAccessibility(window);
    const auto boardTold = [&](QAccessible::Event type) {
        std::vector<std::string> found;
        for (const auto& event : told.Of(type)) {
            if (event.object == window.centralWidget() || qobject_cast<const CellWidget*>(event.object) != nullptr) {
                found.push_back(event.name.toStdString());
            }
        }
        return found;
    };
    window.findChild<QAction*>(QStringLiteral("mnuNew"))->trigger();
    EXPECT_EQ(boardTold(QAccessible::NameChanged), std::vector<std::string>{});
    EXPECT_EQ(boardTold(QAccessible::DescriptionChanged), std::vector<std::string>{});
    EXPECT_EQ(boardTold(test::AccessibilityRecorder::AnnouncementEvent), std::vector<std::string>{});
    for (const auto& event : told.Of(QAccessible::NameChanged)) {
        EXPECT_EQ(event.object, &window) << "told before the show: " << event.name.toStdString();
    }

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(QStringLiteral("mnuNew"))->trigger();
    EXPECT_FALSE(boardTold(QAccessible::NameChanged).empty()) << "a new game in the shown window told no names";
}

}  // namespace
}  // namespace tamrivo
