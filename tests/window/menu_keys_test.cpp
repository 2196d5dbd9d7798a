// SPDX-License-Identifier: MIT
// Esc and F2 after the menus have been used, by mouse and by keyboard, with real events.
#include "tests/support/window_fixture.h"

#include <QMenu>
#include <QMenuBar>

#include <iostream>
#include <string>

namespace tamrivo {
namespace {

using test::Named;

// What the menu bar shows between two events.
enum class Menus { NoneOpen, TitleSelected, MenuOpen };

// Gives the states as text, because a failed comparison of the bare enum values would be hard to
// read.
std::string Describe(Menus menus)
{
    switch (menus) {
    case Menus::NoneOpen: return "no menu open or selected";
    case Menus::TitleSelected: return "a title selected";
    case Menus::MenuOpen: return "a menu open";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// One thing the player does with the menus: a click on a menu's title or on a menu item, or a key.
struct Step {
    // Decides which of the next fields counts: name for the two kinds of click, key for a key
    // press.
    enum { Title, MenuItem, Key } what;
    const char* name;  // the menu or the item
    Qt::Key key;
    // What the menu bar must show once the step is done; Play checks it after each step.
    Menus after;
};

// The three helpers fill the field that doesn't apply with a neutral value, Key_unknown or a null
// name.
constexpr Step ClickTitle(const char* menu, Menus after) { return {Step::Title, menu, Qt::Key_unknown, after}; }
// Choosing an item closes the menus, so the state afterwards is fixed here.
constexpr Step ClickItem(const char* item) { return {Step::MenuItem, item, Qt::Key_unknown, Menus::NoneOpen}; }
constexpr Step PressKey(Qt::Key key, Menus after) { return {Step::Key, nullptr, key, after}; }

struct MenuUse {
    const char* name;
    std::vector<Step> steps;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const MenuUse& use, std::ostream* out) { *out << use.name; }

// Each use must end with no menu open or selected, because the tests go on with an Esc that is
// meant for the window. In AltDownRightEsc, Alt selects a title, Down opens its menu, Right goes
// to the next menu with a menu still open, and one Esc leaves them altogether.
const MenuUse MenuUses[] = {
    {"OpenedAndClosedByMouse", {ClickTitle("mnuOptions", Menus::MenuOpen), ClickTitle("mnuOptions", Menus::NoneOpen)}},
    {"OpenedByMouseClosedByEsc",
     {ClickTitle("mnuOptions", Menus::MenuOpen), PressKey(Qt::Key_Escape, Menus::NoneOpen)}},
    {"OpenedByMouseClosedByAlt", {ClickTitle("mnuOptions", Menus::MenuOpen), PressKey(Qt::Key_Alt, Menus::NoneOpen)}},
    {"ItemChosenByMouse", {ClickTitle("mnuOptions", Menus::MenuOpen), ClickItem("mnuDrelkB")}},
    {"AltThenEsc", {PressKey(Qt::Key_Alt, Menus::TitleSelected), PressKey(Qt::Key_Escape, Menus::NoneOpen)}},
    {"AltTwice", {PressKey(Qt::Key_Alt, Menus::TitleSelected), PressKey(Qt::Key_Alt, Menus::NoneOpen)}},
    {"AltDownEsc",
     {PressKey(Qt::Key_Alt, Menus::TitleSelected), PressKey(Qt::Key_Down, Menus::MenuOpen),
      PressKey(Qt::Key_Escape, Menus::NoneOpen)}},
    {"AltRightDownEsc",
     {PressKey(Qt::Key_Alt, Menus::TitleSelected), PressKey(Qt::Key_Right, Menus::TitleSelected),
      PressKey(Qt::Key_Down, Menus::MenuOpen), PressKey(Qt::Key_Escape, Menus::NoneOpen)}},
    {"AltDownRightEsc",
     {PressKey(Qt::Key_Alt, Menus::TitleSelected), PressKey(Qt::Key_Down, Menus::MenuOpen),
      PressKey(Qt::Key_Right, Menus::MenuOpen), PressKey(Qt::Key_Escape, Menus::NoneOpen)}},
};

class MenuBarTest : public test::WindowTest {
protected:
    QMenuBar& Bar() { return *window.menuBar(); }

    QPoint TitleInWindow(const char* menu)
    {
        // The title belongs to the menu's own action, and its rectangle is in the menu bar's
        // coordinates. Clicks are sent to the whole window, so the centre is mapped there.
        const QRect title = Bar().actionGeometry(Named<QMenu>(window, menu).menuAction());
        return Bar().mapTo(&window, title.center());
    }

    Menus Now()
    {
        // Asked first, because a title can be active while its menu is open, and that must count
        // as MenuOpen.
        if (QApplication::activePopupWidget()) return Menus::MenuOpen;
        return Bar().activeAction() ? Menus::TitleSelected : Menus::NoneOpen;
    }

    void Do(const Step& step)
    {
        switch (step.what) {
        case Step::Title: QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, TitleInWindow(step.name)); break;
        case Step::MenuItem: {
            // An open menu is a window of its own, so the click goes to it and not to the main
            // window. The cast gives null when no popup is open or the popup is not a menu.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no menu is open to choose " << step.name << " from";
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(&Item(step.name)).center());
            break;
        }
        // Alt is sent together with its own modifier; the other keys of the steps go without one.
        case Step::Key: Press(step.key, step.key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier); break;
        }
    }

    void Play(const std::vector<Step>& steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // A fatal failure in Do leaves only Do, so it's passed on here before the state is
            // judged.
            ASSERT_NO_FATAL_FAILURE(Do(steps[i]));
            // Checked before the menu state, since an Esc meant for a menu must not reach the
            // window and close it.
            ASSERT_TRUE(window.isVisible()) << "step " << i << " closed the window";
            ASSERT_EQ(Describe(Now()), Describe(steps[i].after)) << "after step " << i;
        }
    }
};

class MenuKeysTest : public MenuBarTest, public ::testing::WithParamInterface<MenuUse> {};

TEST_P(MenuKeysTest, EscClosesTheWindowOnceTheMenusAreLeft)
{
    // The modifiers belong to the final Esc; the steps before it are played the same way in each
    // round.
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        SCOPED_TRACE("modifiers " + std::to_string(modifiers.toInt()));
        // After the first round the window is closed and must be shown again.
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        ASSERT_NO_FATAL_FAILURE(Play(GetParam().steps));
        Press(Qt::Key_Escape, modifiers);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_P(MenuKeysTest, F2DealsANewGameInEveryStateOnTheWay)
{
    const std::vector<Step>& steps = GetParam().steps;
    // Runs through the prefixes of the steps, from none to all of them. AltDownEsc has three steps
    // and gives four rounds: no step, Alt, Alt Down, and Alt Down Esc.
    for (std::size_t i = 0; i <= steps.size(); ++i) {
        SCOPED_TRACE("after " + std::to_string(i) + " steps");
        // The two iterators make a new vector of the first i steps. Each round starts from the
        // beginning, so the round before must have left no menu in use.
        ASSERT_NO_FATAL_FAILURE(Play({steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(i)}));
        const CellArray next = NextNewGame();
        Press(Qt::Key_F2);
        ASSERT_EQ(State().Board, next) << "with " << Describe(Now());
        // Back to a window with no menu in use, for the next prefix.
        for (int presses = 0; presses < 2 && Now() != Menus::NoneOpen; ++presses) Press(Qt::Key_Escape);
        // The loop above presses Esc at most twice and stops once nothing is open, because one
        // more Esc would close the window.
        ASSERT_EQ(Describe(Now()), Describe(Menus::NoneOpen));
        ASSERT_TRUE(window.isVisible());
    }
}

// With the keyboard cursor shown the arrows in the menus still belong to the menus; once they
// are left, F2, the arrows and Esc reach the game again.
TEST_P(MenuKeysTest, WithTheCursorShownTheMenusKeepTheirKeys)
{
    // The first arrow only brings up the cursor on the centre cell; it doesn't move it yet.
    Press(Qt::Key_Down);
    ASSERT_EQ(window.View().CursorCell(), CentreCell);
    ASSERT_NO_FATAL_FAILURE(Play(GetParam().steps));
    // Some of the steps press Down or Right, which would move the cursor if the board received
    // them.
    EXPECT_EQ(window.View().CursorCell(), CentreCell) << "a key meant for the menus moved the cursor";

    const CellArray next = NextNewGame();
    Press(Qt::Key_F2);
    EXPECT_EQ(State().Board, next);
    Press(Qt::Key_Down);
    // From 61 one row down is 61 + 11 = 72. A cursor hidden by the menus or by F2 would merely
    // reappear on 61.
    EXPECT_EQ(window.View().CursorCell(), CentreCell + RowLength) << "the board did not get the keys back";
    // Esc closes the window even while the cursor is shown.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(MenuUses, MenuKeysTest, ::testing::ValuesIn(MenuUses),
                         [](const ::testing::TestParamInfo<MenuUse>& info) { return std::string(info.param.name); });

// Walks the area of the first image, so the second must be at least as large. Each comparison adds
// 0 or 1.
int DifferingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return differing;
}

TEST_F(MenuBarTest, AltShowsTheSelectedTitleAndEscTakesItAway)
{
    QAction* game = Named<QMenu>(window, "mnuMenu").menuAction();
    const QRect title = Bar().actionGeometry(game);
    // Taken while nothing is selected, to serve as the reference for both comparisons.
    const QImage before = Bar().grab(title).toImage();

    ASSERT_NO_FATAL_FAILURE(Play({PressKey(Qt::Key_Alt, Menus::TitleSelected)}));
    ASSERT_EQ(Bar().activeAction(), game);
    const QImage selected = Bar().grab(title).toImage();
    // Needed before counting, because DifferingPixels reads both images at the same positions.
    ASSERT_EQ(selected.size(), before.size());
    const int changed = DifferingPixels(before, selected);
    std::cout << changed << " of the title's " << title.width() * title.height() << " pixels changed\n";
    // More than half of the title must change, so an underlined letter or a thin frame is not
    // enough.
    EXPECT_GT(changed, title.width() * title.height() / 2) << "the selected title does not stand out";

    ASSERT_NO_FATAL_FAILURE(Play({PressKey(Qt::Key_Escape, Menus::NoneOpen)}));
    // Not one pixel may differ, so a leftover highlight fails. Play has already checked that this
    // Esc left the window open.
    EXPECT_EQ(DifferingPixels(before, Bar().grab(title).toImage()), 0) << "the title still looks selected";
}


}  // namespace
}  // namespace tamrivo
