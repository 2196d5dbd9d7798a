// SPDX-License-Identifier: MIT
#include "accessibility/menu_accessible.h"

#include "accessibility/spoken_board.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>

namespace tamrivo {

namespace {

bool IsGameMenu(const QObject* object)
{
    return qobject_cast<const QMenu*>(object) != nullptr && object->objectName().startsWith(QLatin1String("mnu"));
}

// The captions stay as they are drawn; a reader spells "pix" letter by letter, so it hears the word.
QString SpokenCaption(const QAction& action)
{
    QString caption = action.text().remove(QLatin1Char('&'));
    static const QRegularExpression pixels(QStringLiteral("(\\d+) pix$"));
    const QRegularExpressionMatch size = pixels.match(caption);
    if (!size.hasMatch()) return caption;
    return caption.left(size.capturedStart()) + Counted(size.captured(1).toInt(), "пиксель", "пикселя", "пикселей");
}

// Orca speaks the item's name, role and state. An item with a check mark is a check box, which it
// reads as checked or not checked; as a check menu item Orca 43 says nothing when it is not checked.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return !menu_.isNull() && !action_.isNull(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return SpokenCaption(*action_);
        if (t == QAccessible::Accelerator) return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QRect area = menu_->actionGeometry(action_);
        return {menu_->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override
    {
        if (action_->isSeparator()) return QAccessible::Separator;
        return action_->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = !action_->isSeparator();
        state.focused = menu_->isVisible() && menu_->activeAction() == action_;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.invisible = !menu_->isVisible();
        state.offscreen = !menu_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return action_->isSeparator() ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) action_->trigger();
    }
    // Mnemonic, full path and the shortcut, as AT-SPI readers split a key binding.
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString key = text(QAccessible::Accelerator);
        return key.isEmpty() ? QStringList() : QStringList{QString(), QString(), key};
    }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = Menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr ? static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
        return action != nullptr ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        QAction* active = Menu()->activeAction();
        return active != nullptr ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return Menu()->title().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    // Qt's menu bar has an item for each title, whose child is the menu: a reader walking up from
    // an item must meet that title, or it takes the menu for one that has gone and waits on it.
    QAccessibleInterface* parent() const override
    {
        auto* bar = qobject_cast<QMenuBar*>(Menu()->parentWidget());
        QAccessibleInterface* barInterface = bar != nullptr ? QAccessible::queryAccessibleInterface(bar) : nullptr;
        const int title = bar != nullptr ? static_cast<int>(bar->actions().indexOf(Menu()->menuAction())) : -1;
        if (barInterface != nullptr && title >= 0) return barInterface->child(title);
        return QAccessibleWidget::parent();
    }

private:
    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }
};

}  // namespace

QAccessibleInterface* MenuInterface(const QString&, QObject* object)
{
    if (IsGameMenu(object)) return new MenuAccessible(static_cast<QMenu*>(object));
    // A menu also owns the action of its own title in the menu bar, which is the bar's to present.
    auto* action = qobject_cast<QAction*>(object);
    auto* menu = action != nullptr && IsGameMenu(action->parent()) ? static_cast<QMenu*>(action->parent()) : nullptr;
    if (menu != nullptr && menu->actions().contains(action)) return new MenuItemAccessible(menu, action);
    return nullptr;
}

}  // namespace tamrivo
