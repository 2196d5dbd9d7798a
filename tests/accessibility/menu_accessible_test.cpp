// SPDX-License-Identifier: MIT
// The menus as a screen reader meets them, in process: captions kept, sizes said as words, the
// check state of every check item, F2 beside "Заново", and the press that chooses an item.
#include "tests/accessibility/accessibility_recorder.h"
#include "tests/support/window_fixture.h"

#include <QMenu>

#include <string>

namespace tamrivo {
namespace {

class MenuAccessibleTest : public test::WindowTest {
protected:
    QAccessibleInterface& Of(const char* item) { return *QAccessible::queryAccessibleInterface(&Item(item)); }

    test::AccessibilityRecorder told;
};

TEST_F(MenuAccessibleTest, EveryItemSaysItsCaptionAndTheCheckItemsTheirState)
{
    struct Case {
        const char* item;
        std::string caption;  // as drawn, unchanged
        std::string said;
        QAccessible::Role role;
        bool checked;
        std::string key;
    };
    const std::vector<Case> cases{
        {"mnuNew", "Заново", "Заново", QAccessible::MenuItem, false, "F2"},
        {"mnuDrelkB", "Умный котик", "Умный котик", QAccessible::CheckBox, true, ""},
        {"mnuDrelkA", "Глупый котик", "Глупый котик", QAccessible::CheckBox, false, ""},
        {"mnuSize56", "Картинки 56 pix", "Картинки 56 пикселей", QAccessible::CheckBox, false, ""},
        {"mnuSize42", "Картинки 42 pix", "Картинки 42 пикселя", QAccessible::CheckBox, true, ""},
        {"mnuSize28", "Картинки 28 pix", "Картинки 28 пикселей", QAccessible::CheckBox, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAccessibleInterface& item = Of(c.item);
        EXPECT_EQ(Item(c.item).text().toStdString(), c.caption);
        EXPECT_EQ(item.text(QAccessible::Name).toStdString(), c.said);
        EXPECT_EQ(item.role(), c.role);
        EXPECT_EQ(item.state().checkable, c.role == QAccessible::CheckBox);
        EXPECT_EQ(item.state().checked, c.checked);
        ASSERT_NE(item.actionInterface(), nullptr);
        const QStringList keys = item.actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(keys.isEmpty() ? std::string() : keys.back().toStdString(), c.key);
        // The menu the item is in reads it back as its child.
        QAccessibleInterface* menu = item.parent();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
        EXPECT_EQ(menu->child(menu->indexOfChild(&item)), &item);
        // Up from the menu: its title in the menu bar, which has the menu as its one child.
        QAccessibleInterface* title = menu->parent();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->role(), QAccessible::MenuItem);
        EXPECT_EQ(title->indexOfChild(menu), 0);
        ASSERT_NE(title->parent(), nullptr);
        EXPECT_EQ(title->parent()->role(), QAccessible::MenuBar);
    }
    Item("mnuDrelkA").trigger();
    EXPECT_TRUE(Of("mnuDrelkA").state().checked) << "the state follows the check mark";
    EXPECT_FALSE(Of("mnuDrelkB").state().checked);
}

TEST_F(MenuAccessibleTest, PressingAnItemChoosesIt)
{
    Of("mnuSize28").actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(State().CellWidth, 28);
    const CellArray next = NextNewGame();
    Of("mnuNew").actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(State().Board, next);
}

// The item a menu highlights is the one a reader is told has the focus.
TEST_F(MenuAccessibleTest, TheHighlightedItemIsTheFocusedOne)
{
    auto& menu = test::Named<QMenu>(window, "mnuOptions");
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    told.events.clear();
    menu.setActiveAction(&Item("mnuDrelkA"));
    const auto focus = told.Of(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().object, &Item("mnuDrelkA"));
    EXPECT_EQ(focus.back().name.toStdString(), "Глупый котик");
    EXPECT_TRUE(Of("mnuDrelkA").state().focused);
    menu.hide();
}

}  // namespace
}  // namespace tamrivo
