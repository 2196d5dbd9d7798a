// SPDX-License-Identifier: MIT
#include "accessibility/board_accessible.h"

#include "accessibility/atspi_text_events.h"
#include "window/board_view.h"
#include "window/cell_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

// The way the cat faces, for each of its six codes from CatUpRight on: where it last moved.
constexpr std::array<const char*, 6> Facing{
    "вверх и вправо", "вправо", "вниз и вправо", "вниз и влево", "влево", "вверх и влево",
};

QString Place(int index)
{
    return QStringLiteral("ряд %1, место %2").arg(RowOf(index)).arg(ColumnOf(index));
}

QString CellName(int index, int code)
{
    if (code == Free) return Place(index) + QStringLiteral(": свободно");
    if (code == Blocked) return Place(index) + QStringLiteral(": занято");
    if (IsCatCode(code)) {
        return Place(index) + QStringLiteral(": котик, смотрит ") + QString::fromUtf8(Facing[static_cast<std::size_t>(code - CatUpRight)]);
    }
    return Place(index);  // not painted yet
}

// A sighted player sees the end of a game as a vanished cat or one that stays put; a blind
// player needs the words, and where the cat went after each turn.
QString PlayState(const GameState& state)
{
    if (state.CatCell != 0) return QStringLiteral("Игра идёт, котик: ") + Place(state.CatCell);
    const bool caught = std::any_of(state.Board.begin(), state.Board.end(), IsCatCode);
    return caught ? QStringLiteral("Котик пойман, игра окончена") : QStringLiteral("Котик убежал, игра окончена");
}

BoardView& ViewOf(QWidget* widget)
{
    return *static_cast<BoardView*>(widget);
}

class BoardAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardView* board) : QAccessibleWidget(board, QAccessible::Table) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return QStringLiteral("Поле");
        if (t == QAccessible::Description) return PlayState(Board().State());
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return CellCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= CellCount) return nullptr;
        return QAccessible::queryAccessibleInterface(Board().imgMap(index + 1));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = child != nullptr ? qobject_cast<const CellWidget*>(child->object()) : nullptr;
        return cell != nullptr && cell->parentWidget() == widget() ? cell->index() - 1 : -1;
    }
    // The cursor's cell, while the board has the keyboard.
    QAccessibleInterface* focusChild() const override
    {
        if (Board().CursorCell() != 0 && Board().hasFocus()) return child(Board().CursorCell() - 1);
        return QAccessibleWidget::focusChild();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The table: rows and columns counted from 0, no headers and nothing to select.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= RowLength || column < 0 || column >= RowLength) return nullptr;
        return child(row * RowLength + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return RowLength; }
    int rowCount() const override { return RowLength; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    BoardView& Board() const { return ViewOf(widget()); }
};

// A button rather than a table cell: screen readers announce a new name on a focused button,
// while Orca drops it for table cells as redundant and reads whole rows of a table aloud.
class CellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit CellAccessible(CellWidget* cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    // The name is what the cell shows; the description is the state of play, which every cell
    // carries so that the cell under the cursor can tell it after a turn.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return CellName(Index(), Board().State().Shown[Index()]);
        if (t == QAccessible::Description) return PlayState(Board().State());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = Board().CursorCell() == Index() && Board().hasFocus();
        return state;
    }

    // Pressing plays the cell as a click does; the cursor stays where it is.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) Board().Choose(Index());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return ColumnOf(Index()) - 1; }
    int rowIndex() const override { return RowOf(Index()) - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(widget()->parentWidget()); }

private:
    int Index() const { return static_cast<const CellWidget*>(widget())->index(); }
    BoardView& Board() const { return ViewOf(widget()->parentWidget()); }
};

QAccessibleInterface* BoardInterfaces(const QString&, QObject* object)
{
    if (auto* board = qobject_cast<BoardView*>(object)) return new BoardAccessible(board);
    if (auto* cell = qobject_cast<CellWidget*>(object)) return new CellAccessible(cell);
    return nullptr;
}

void Tell(QObject* object, QAccessible::Event type)
{
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
    if (QAccessibleInterface* changed = event.accessibleInterface()) SendChangeWithText(*changed, type);
}

// Before the window is first shown nobody has read a name that could change: start-up, which
// paints every cell, tells nothing.
void TellNameChanged(CellWidget& cell)
{
    if (QAccessible::isActive() && cell.window()->isVisible()) Tell(&cell, QAccessible::NameChanged);
}

// Screen readers speak a description change only on the object that has the focus: the
// cursor's cell, or the board itself while the cursor is hidden. Sent after the names, it is
// what the player hears last: where the cat went, or how the game ended.
void TellPlayChanged(BoardView& board)
{
    if (!QAccessible::isActive() || !board.window()->isVisible()) return;
    Tell(&board, QAccessible::DescriptionChanged);
    if (board.CursorCell() != 0) Tell(board.imgMap(board.CursorCell()), QAccessible::DescriptionChanged);
}

void TellFocusMoved(BoardView& board)
{
    if (!QAccessible::isActive() || !board.hasFocus()) return;
    if (board.CursorCell() != 0) {
        Tell(board.imgMap(board.CursorCell()), QAccessible::Focus);
    } else {
        Tell(&board, QAccessible::Focus);
    }
}

}  // namespace

void AttachBoardAccessibility(QWidget& window)
{
    static const bool installed = [] {
        QAccessible::installFactory(BoardInterfaces);
        return true;
    }();
    static_cast<void>(installed);
    for (BoardView* board : window.findChildren<BoardView*>()) {
        QObject::connect(board, &BoardView::cellShownChanged, board,
                         [board](int index) { TellNameChanged(*board->imgMap(index)); });
        QObject::connect(board, &BoardView::playChanged, board, [board] { TellPlayChanged(*board); });
        QObject::connect(board, &BoardView::cursorMoved, board, [board] { TellFocusMoved(*board); });
    }
}

}  // namespace tamrivo
