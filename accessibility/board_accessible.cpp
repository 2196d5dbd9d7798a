// SPDX-License-Identifier: MIT
#include "accessibility/board_accessible.h"

#include "accessibility/atspi_text_events.h"
#include "accessibility/menu_accessible.h"
#include "accessibility/spoken_board.h"
#include "accessibility/spoken_plans.h"
#include "window/board_view.h"
#include "window/cell_widget.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QStringList>

#include <QLocale>

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

BoardView& ViewOf(QWidget* widget)
{
    return *static_cast<BoardView*>(widget);
}

// The last thing the board had to say to a listener: it is the description of whatever has the
// focus (the cursor's cell, or the board while the cursor is hidden), which screen readers
// speak when it changes. It is cleared when the cursor moves, so that an arrow says the cell alone.
const char* const MessageProperty = "tamrivoMessage";

QString MessageOf(const BoardView& board)
{
    return board.property(MessageProperty).toString();
}

// What the board keeps for a listener between its signals: the turn under way, the game, and
// the message waiting for the focus.
struct Turn {
    QList<int> changed;         // the cells that show another picture, in the order they changed
    bool focusPending = false;  // the board gets the focus once the turn is over (a click)
    CellArray before{};         // what the board showed when the last turn ended
    int catBefore = 0;
    bool catMoved = false;      // the cat has moved in this game
    bool heldForFocus = false;  // the message waits for the focus to come back to the board
    bool boardAsked = false;    // the board key has been pressed in this game
    CellArray boardAtLastAsk{}; // what it showed then
};

// A board's turn is kept by a child object of the board, so that it goes when the board goes.
const char* const TurnRecordName = "tamrivoTurnRecord";

class TurnRecord final : public QObject {
public:
    explicit TurnRecord(QObject* board) : QObject(board) { setObjectName(TurnRecordName); }
    Turn turn;
};

Turn& TurnOf(const BoardView& board)
{
    auto* record = static_cast<TurnRecord*>(board.findChild<QObject*>(TurnRecordName, Qt::FindDirectChildrenOnly));
    // The record is the listener's bookkeeping, not the board's state: made on first need.
    if (record == nullptr) record = new TurnRecord(const_cast<BoardView*>(&board));
    return record->turn;
}

// What the table answers for a row or column off the board: a cell that is nowhere, spans
// nothing and is never selected. Qt 6.4's AT-SPI bridge reads those answers from whatever
// cellAt gives without checking for none, so "none" must still be an object.
const char* const NoCellName = "tamrivoNoCell";

class NoCellAccessible final : public QAccessibleObject, public QAccessibleTableCellInterface {
public:
    explicit NoCellAccessible(QObject* marker) : QAccessibleObject(marker) {}

    QAccessibleInterface* parent() const override { return nullptr; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
};

class BoardAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardView* board) : QAccessibleWidget(board, QAccessible::Table) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return QStringLiteral("Поле");
        // While the cursor is shown its cell carries what the board says; a reader that passes
        // through the board on its way to the cell would otherwise say the state of play twice.
        if (t == QAccessible::Description) {
            if (Board().CursorCell() != 0) return {};
            const QString message = MessageOf(Board());
            return message.isEmpty() ? PlayState(Board().State()) : message;
        }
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
        if (row < 0 || row >= RowLength || column < 0 || column >= RowLength) return NoCell();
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
    QAccessibleInterface* NoCell() const
    {
        QObject* marker = widget()->findChild<QObject*>(QLatin1String(NoCellName), Qt::FindDirectChildrenOnly);
        if (marker == nullptr) {
            marker = new QObject(widget());
            marker->setObjectName(QLatin1String(NoCellName));
        }
        return QAccessible::queryAccessibleInterface(marker);
    }
};

// A button rather than a table cell: screen readers announce a new name on a focused button,
// while Orca drops it for table cells as redundant and reads whole rows of a table aloud.
class CellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit CellAccessible(CellWidget* cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    // The name is what the cell shows; the cursor's cell describes itself with what the board
    // last had to say, and the others with nothing.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return CellName(Index(), Board().State().Shown[Index()], TurnOf(Board()).catMoved);
        if (t == QAccessible::Description) return Board().CursorCell() == Index() ? MessageOf(Board()) : QString();
        return QAccessibleWidget::text(t);
    }

    // At the largest size the board reaches past the window; a cell no one can see there is not
    // showing, wherever it lies.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = Board().CursorCell() == Index() && Board().hasFocus();
        if (widget()->isVisible() && widget()->visibleRegion().isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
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
    if (object != nullptr && object->objectName() == QLatin1String(NoCellName) && qobject_cast<BoardView*>(object->parent())) {
        return new NoCellAccessible(object);
    }
    return nullptr;
}

// Where Qt's own event for a changed name or description is known to lack the text, only the
// event with the text is sent (see atspi_text_events.h).
void Tell(QObject* object, QAccessible::Event type)
{
    const bool text = type == QAccessible::NameChanged || type == QAccessible::DescriptionChanged;
    if (text && QtTextEventsLackText()) {
        if (QAccessibleInterface* changed = QAccessible::queryAccessibleInterface(object)) SendChangeWithText(*changed, type);
        return;
    }
    if (text) ListenForQtTextEvents();
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
    if (!text) return;
    if (QAccessibleInterface* changed = event.accessibleInterface()) SendChangeWithText(*changed, type);
}

bool Told(const BoardView& board) { return QAccessible::isActive() && board.window()->isVisible(); }

// A turn never frees a blocked cell and never brings back a cat that has gone: a game that
// does either is a new one. The board is whole before its first cell is repainted, so this
// holds from the first name change of a turn on.
bool BeganAGame(const Turn& turn, const GameState& state)
{
    if (turn.catBefore == 0 && state.CatCell != 0) return true;
    for (int k = 1; k <= CellCount; ++k) {
        if (turn.before[k] == Blocked && state.Board[k] == Free) return true;
    }
    return false;
}

QObject* Focused(BoardView& board)
{
    return board.CursorCell() != 0 ? static_cast<QObject*>(board.imgMap(board.CursorCell())) : &board;
}

// A screen reader speaks a description change only on the object that has the focus: the
// message goes to the cursor's cell, or to the board itself while the cursor is hidden.
// Qt 6.8 has an event for exactly this, which Orca 48 speaks as it comes; it also drops a
// description change on an object that it has just read again for a new name, so there the
// message goes as an announcement alone.
//
// While the keyboard is elsewhere (an open menu, the menu bar) or on its way back, the message
// waits: the reader reads it with the board or the cursor's cell when the focus arrives.
void Say(BoardView& board, const QString& message)
{
    board.setProperty(MessageProperty, message);
    if (!Told(board)) return;
    Turn& turn = TurnOf(board);
    if (turn.heldForFocus || !board.hasFocus() || board.FocusReturning() || QApplication::activePopupWidget() != nullptr) {
        turn.heldForFocus = true;
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(Focused(board), message);
    QAccessible::updateAccessibility(&announcement);
#else
    Tell(Focused(board), QAccessible::DescriptionChanged);
#endif
}

// Before the window is first shown nobody has read a name that could change: start-up, which
// paints every cell, tells nothing.
void TellNameChanged(BoardView& board, int index)
{
    Turn& turn = TurnOf(board);
    turn.changed << index;
    // The cat's new cell is named with the way it came, from its first move in a game on.
    if (IsCatCode(board.State().Shown[index])) turn.catMoved = !BeganAGame(turn, board.State()) && index != turn.catBefore;
    if (Told(board)) Tell(board.imgMap(index), QAccessible::NameChanged);
}

// Sent after the names, the message is what the player hears last: where the cat went, or how
// the game ended.
void TellPlayChanged(BoardView& board)
{
    Turn& turn = TurnOf(board);
    const bool newGame = BeganAGame(turn, board.State());
    QString message = PlayState(board.State());
    if (newGame) {
        message = QStringLiteral("Новая игра. ") + message;
        turn.catMoved = false;
        turn.boardAsked = false;
    }
    // The played cell's own name change is heard only on the cursor's cell; played elsewhere (a
    // click, or the reader's press), the message names it first.
    if (!newGame) {
        for (int k : turn.changed) {
            if (board.State().Shown[k] == Blocked && k != board.CursorCell()) {
                message = CellName(k, Blocked, false) + QStringLiteral(". ") + message;
            }
        }
    }
    turn.changed.clear();
    turn.before = board.State().Shown;
    turn.catBefore = board.State().CatCell;
    if (turn.focusPending) {
        board.setProperty(MessageProperty, message);
        return;
    }
    Say(board, message);
}

void TellFocusMoved(BoardView& board)
{
    board.setProperty(MessageProperty, QString());
    TurnOf(board).heldForFocus = false;
    if (!QAccessible::isActive() || !board.hasFocus()) return;
    if (board.CursorCell() != 0) {
        Tell(board.imgMap(board.CursorCell()), QAccessible::Focus);
        return;
    }
    // The cursor goes away at a click, before its turn: the board takes the focus once the turn
    // is over, and is then read once with what the turn did.
    TurnOf(board).focusPending = true;
    QMetaObject::invokeMethod(&board, [&board] {
        TurnOf(board).focusPending = false;
        if (board.CursorCell() == 0 && board.hasFocus()) Tell(&board, QAccessible::Focus);
    }, Qt::QueuedConnection);
}

// Back from the menus or another window: the reader reads the cursor's cell, or the board, with
// the message that waited for it; a message from before the focus left is not said again.
void TellFocusReturned(BoardView& board)
{
    Turn& turn = TurnOf(board);
    if (!turn.heldForFocus) board.setProperty(MessageProperty, QString());
    turn.heldForFocus = false;
    if (QAccessible::isActive() && board.hasFocus()) Tell(Focused(board), QAccessible::Focus);
}

void TellKeyRefused(BoardView& board, bool atEdge)
{
    const int shown = board.State().Shown[board.CursorCell()];
    Say(board, atEdge ? QStringLiteral("край") : IsCatCode(shown) ? QStringLiteral("котик") : QStringLiteral("занято"));
}

// The board key says the whole board the first time in a game, then what is new since it was
// last pressed; pressed again with nothing new, the whole board once more.
QString BoardAnswer(BoardView& board)
{
    Turn& turn = TurnOf(board);
    const GameState& state = board.State();
    const bool nothingNew = state.Board == turn.boardAtLastAsk;
    const QString said = turn.boardAsked && !nothingNew && state.CatCell != 0 ? BoardChanges(turn.boardAtLastAsk, state)
                                                                             : WholeBoard(state, !turn.boardAsked);
    turn.boardAsked = true;
    turn.boardAtLastAsk = state.Board;
    return said;
}

void TellAnswer(BoardView& board, BoardView::Question question)
{
    const GameState& state = board.State();
    switch (question) {
    case BoardView::Question::CatSurroundings: Say(board, CatSurroundings(state)); return;
    case BoardView::Question::WholeBoard: Say(board, BoardAnswer(board)); return;
    case BoardView::Question::CatNextStep: Say(board, CatNextStep(state)); return;
    case BoardView::Question::WaysOut: Say(board, WaysOut(state)); return;
    case BoardView::Question::CursorCell:
        Say(board, CellName(board.CursorCell(), state.Shown[board.CursorCell()], TurnOf(board).catMoved));
        return;
    }
}

void TellJump(BoardView& board, BoardView::JumpStep step, int number)
{
    switch (step) {
    case BoardView::JumpStep::PlaceAsked: Say(board, QStringLiteral("ряд %1, место?").arg(number)); return;
    case BoardView::JumpStep::NoSuchRow: Say(board, QStringLiteral("нет ряда %1").arg(number)); return;
    case BoardView::JumpStep::NoSuchPlace: Say(board, QStringLiteral("нет места %1").arg(number)); return;
    case BoardView::JumpStep::Cancelled: Say(board, QStringLiteral("переход отменён")); return;
    }
}

}  // namespace

void AttachBoardAccessibility(QWidget& window)
{
    static const bool installed = [] {
        QAccessible::installFactory(BoardInterfaces);
        QAccessible::installFactory(MenuInterface);
        // Every word the game says is Russian, whatever the desktop's language: a screen reader
        // that asks for the program's language (Qt answers with the default locale) can then take a
        // Russian voice.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        return true;
    }();
    static_cast<void>(installed);
    for (BoardView* board : window.findChildren<BoardView*>()) {
        TurnOf(*board).before = board->State().Shown;
        TurnOf(*board).catBefore = board->State().CatCell;
        QObject::connect(board, &BoardView::cellShownChanged, board, [board](int index) { TellNameChanged(*board, index); });
        QObject::connect(board, &BoardView::playChanged, board, [board] { TellPlayChanged(*board); });
        QObject::connect(board, &BoardView::cursorMoved, board, [board] { TellFocusMoved(*board); });
        QObject::connect(board, &BoardView::focusReturned, board, [board] { TellFocusReturned(*board); });
        QObject::connect(board, &BoardView::jumpAnswered, board,
                         [board](BoardView::JumpStep step, int number) { TellJump(*board, step, number); });
        QObject::connect(board, &BoardView::keyRefused, board, [board](bool atEdge) { TellKeyRefused(*board, atEdge); });
        QObject::connect(board, &BoardView::listenerAsked, board,
                         [board](BoardView::Question question) { TellAnswer(*board, question); });
    }
}

}  // namespace tamrivo
