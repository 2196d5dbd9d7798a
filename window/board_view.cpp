// SPDX-License-Identifier: MIT
#include "window/board_view.h"

#include "window/cell_widget.h"
#include "window/listener_keys.h"
#include "window/screen_ratio_watch.h"

#include <QAction>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QScreen>
#include <QWindow>

namespace tamrivo {

namespace {

// The arrow keys walk the rows and columns; up and down keep the column, which on the offset
// rows is the board's own zig-zag.
struct CursorKey {
    Qt::Key key;
    int rowStep;
    int columnStep;
};
constexpr std::array<CursorKey, 4> CursorKeys{{
    {Qt::Key_Left, 0, -1},
    {Qt::Key_Right, 0, +1},
    {Qt::Key_Up, -1, 0},
    {Qt::Key_Down, +1, 0},
}};

constexpr bool IsPlayKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

constexpr bool IsDigitKey(int key) { return key >= Qt::Key_0 && key <= Qt::Key_9; }

}  // namespace

BoardView::BoardView(GameState& state, const PictureSet& pictures, std::array<QAction*, PictureSizes.size()> sizeItems,
                     QWidget* parent)
    : QWidget(parent), state_(state), pictures_(pictures), sizeItems_(sizeItems)
{
    // Cell 1 comes with the view; the others are made in its image by LoadCellImages.
    AddCell(1)->setGeometry(0, 0, 25, 25);
}

// A click means the player has gone back to the mouse: the cursor and a jump being typed go
// away, then the turn.
CellWidget* BoardView::AddCell(int index)
{
    auto* cell = new CellWidget(index, this);
    connect(cell, &CellWidget::clicked, this, [this](int clicked) {
        jump_ = {};
        SetCursor(0);
        emit cellClicked(clicked);
    });
    imgMap_[index - 1] = cell;
    return cell;
}

void BoardView::LoadCellImages()
{
    const QRect first = imgMap(1)->geometry();
    for (int k = 2; k <= CellCount; ++k) {
        CellWidget* cell = AddCell(k);
        cell->setGeometry(first);
        cell->hide();
    }
}

void BoardView::ResetShownCells()
{
    state_.Shown.Fill(NotShown);
}

void BoardView::ApplyPictureSize()
{
    LayoutBoard();
    for (std::size_t i = 0; i < PictureSizes.size(); ++i) {
        sizeItems_[i]->setChecked(false);
        if (state_.CellWidth == PictureSizes[i].CellWidth) sizeItems_[i]->setChecked(true);
    }
}

// Everything is hidden while pictures and positions change, so the board only ever
// appears whole.
void BoardView::LayoutBoard()
{
    shownRatio_ = devicePixelRatioF();
    shownSet_ = pictures_.ForScreen(state_.CellWidth, shownRatio_);
    for (CellWidget* cell : imgMap_) cell->hide();
    bool changed = false;
    for (int k = 1; k <= CellCount; ++k) {
        CellWidget* cell = imgMap(k);
        cell->setPixmap(PictureOf(state_.Board[k]));
        changed |= MarkShown(k);
        cell->setGeometry(CellGeometry(k, state_.CellWidth, state_.CellHeight));
    }
    for (CellWidget* cell : imgMap_) cell->show();
    if (changed) emit playChanged();
}

// Only cells whose code changed are touched: a turn changes at most three.
void BoardView::RefreshBoard()
{
    bool changed = false;
    for (int k = 1; k <= CellCount; ++k) {
        const Int16 code = state_.Board[k];
        if (state_.Shown[k] == code) continue;
        CellWidget* cell = imgMap(k);
        cell->hide();
        cell->setPixmap(PictureOf(code));
        cell->show();
        changed |= MarkShown(k);
    }
    if (changed) emit playChanged();
}

// Cell k now shows its code. A cell's name says what it shows, so a screen reader hears of
// exactly the cells whose picture changed.
bool BoardView::MarkShown(int index)
{
    const Int16 code = state_.Board[index];
    if (state_.Shown[index] == code) return false;
    state_.Shown[index] = code;
    emit cellShownChanged(index);
    return true;
}

const QPixmap& BoardView::PictureOf(int code) const
{
    return shownSet_[static_cast<std::size_t>(code)];
}

// The window's screen decides the ratio; the window exists only once it is shown.
void BoardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* window = this->window()->windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &BoardView::FollowScreenRatio, Qt::UniqueConnection);
        window->installEventFilter(this);  // a second call only moves it to the front
    }
    FollowScreenRatioChanges(*this->window());
    FollowScreenRatio();
}

namespace {

// Qt 6.6 and later also tell of a new ratio on the same screen: a desktop's scale changed, or a
// Wayland compositor's scale for the window that comes after the move to a screen. The event's
// number is read from the Qt the game runs with, so a game built with an older one hears it too.
int RatioChangeEvent()
{
    static const int ratioChange = QMetaEnum::fromType<QEvent::Type>().keyToValue("DevicePixelRatioChange");
    return ratioChange;
}

bool TellsOfARatio(const QEvent& event)
{
    return (RatioChangeEvent() != -1 && event.type() == RatioChangeEvent()) || event.type() == QEvent::Expose;
}

}  // namespace

bool BoardView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (TellsOfARatio(*event)) FollowScreenRatio();
    return handled;
}

// The window itself hears of its new ratio first, and is exposed again at it, before it is painted.
bool BoardView::eventFilter(QObject* watched, QEvent* event)
{
    if (TellsOfARatio(*event)) FollowScreenRatio();
    return QWidget::eventFilter(watched, event);
}

// On a screen of another ratio every cell gets the same picture drawn for that ratio; sizes,
// positions and the shown codes stay as they are.
void BoardView::FollowScreenRatio()
{
    if (shownRatio_ == 0 || devicePixelRatioF() == shownRatio_) return;
    shownRatio_ = devicePixelRatioF();
    shownSet_ = pictures_.ForScreen(state_.CellWidth, shownRatio_);
    for (int k = 1; k <= CellCount; ++k) imgMap(k)->setPixmap(PictureOf(state_.Shown[k]));
}

void BoardView::Choose(int index)
{
    emit cellClicked(index);
}

// Arrows move the cursor and Enter, Return or Space choose its cell as a click would. Keys held
// with Ctrl, Alt or Meta, and every other key, go on to the window.
void BoardView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (TypeJump(*event)) return;
    for (const CursorKey& step : CursorKeys) {
        if (event->key() == step.key) {
            MoveCursor(step.rowStep, step.columnStep);
            return;
        }
    }
    if (IsPlayKey(event->key()) && cursor_ != 0) {
        // A key held down repeats; like the second click of a double click, a repeat would
        // play on into the next game.
        if (event->isAutoRepeat()) return;
        if (state_.CatCell != 0 && state_.Shown[cursor_] != Free) {
            emit keyRefused(false);
            return;
        }
        Choose(cursor_);
        return;
    }
    // Home takes the cursor to the cat, wherever it was.
    if (event->key() == Qt::Key_Home) {
        GoToCell(state_.CatCell != 0 ? state_.CatCell : CentreCell);
        return;
    }
    for (const QuestionKey& asked : QuestionKeys) {
        if (event->key() == asked.latin || event->key() == asked.cyrillic) {
            if (!event->isAutoRepeat()) emit listenerAsked(asked.question);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Qt tells a screen reader that the board has the focus only after this handler returns; what
// the board has to say is told afterwards, so that the reader ends up on the cursor's cell.
void BoardView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    focusReturning_ = true;
    QMetaObject::invokeMethod(this, [this] {
        focusReturning_ = false;
        emit focusReturned();
    }, Qt::QueuedConnection);
}

// A digit starts a jump: the row, Enter (or Space), the place, Enter. Esc gives it up; any other
// key ends it and does what it always does. Returns whether the key belonged to the jump.
bool BoardView::TypeJump(const QKeyEvent& event)
{
    if (IsDigitKey(event.key())) {
        if (!jump_.active) jump_ = {true, 0, 0};
        jump_.number = std::min(jump_.number * 10 + (event.key() - Qt::Key_0), 100);
        return true;
    }
    if (!jump_.active) return false;
    const TypedJump typed = jump_;
    jump_ = {};
    if (event.key() == Qt::Key_Escape) {
        emit jumpAnswered(JumpStep::Cancelled, 0);
        return true;
    }
    if (!IsPlayKey(event.key())) return false;
    if (typed.number < 1 || typed.number > RowLength) {
        emit jumpAnswered(typed.row == 0 ? JumpStep::NoSuchRow : JumpStep::NoSuchPlace, typed.number);
    } else if (typed.row == 0) {
        jump_ = {true, 0, typed.number};
        emit jumpAnswered(JumpStep::PlaceAsked, typed.number);
    } else {
        GoToCell(CellIndex(typed.row, typed.number));
    }
    return true;
}

// The cursor goes to the cell; already there, the cell is said again, so that no key is silent.
void BoardView::GoToCell(int index)
{
    if (index == cursor_) {
        emit listenerAsked(Question::CursorCell);
        return;
    }
    SetCursor(index);
}

// The first arrow shows the cursor where the cat is (the centre when no game is on) and moves
// nothing; later ones move it a cell, stopping at the edge.
void BoardView::MoveCursor(int rowStep, int columnStep)
{
    if (cursor_ == 0) {
        SetCursor(state_.CatCell != 0 ? state_.CatCell : CentreCell);
        return;
    }
    const int row = std::clamp(RowOf(cursor_) + rowStep, 1, RowLength);
    const int column = std::clamp(ColumnOf(cursor_) + columnStep, 1, RowLength);
    if (CellIndex(row, column) == cursor_) {
        emit keyRefused(true);
        return;
    }
    SetCursor(CellIndex(row, column));
}

// Only the two cells concerned repaint.
void BoardView::SetCursor(int index)
{
    if (index == cursor_) return;
    if (cursor_ != 0) imgMap(cursor_)->setCursorShown(false);
    cursor_ = index;
    if (cursor_ != 0) imgMap(cursor_)->setCursorShown(true);
    emit cursorMoved();
}

}  // namespace tamrivo
