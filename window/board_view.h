// SPDX-License-Identifier: MIT
// The client area: 121 cell widgets in offset rows, laid out at the picture size in force
// and repainted cell by cell from the board, and the keyboard cursor that plays without a mouse.
#pragma once

#include "assets/picture_set.h"
#include "assets/picture_table.h"
#include "rules/game_state.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <array>

class QAction;

namespace tamrivo {

class CellWidget;

inline constexpr int BoardMargin = 5;

// Where cell `index` sits for pictures of W x H: rows touch, cells in a row are 6 pixels apart,
// even rows are shifted by half a pitch, and a 5-pixel margin surrounds the board.
constexpr QRect CellGeometry(int index, int W, int H)
{
    const int row = RowOf(index);
    const int column = ColumnOf(index);
    const int left = (W + 6) * (column - 1) + (IsEvenRow(row) ? W / 2 + 8 : BoardMargin);
    const int top = H * (row - 1) + BoardMargin;
    return {left, top, W, H};
}

// The right and bottom edges of the board at `size`, from the client area's top-left corner.
constexpr QSize BoardExtent(PictureSize size)
{
    int right = 0;
    int bottom = 0;
    for (int k = 1; k <= CellCount; ++k) {
        const QRect cell = CellGeometry(k, size.CellWidth, size.CellHeight);
        right = std::max(right, cell.x() + cell.width());
        bottom = std::max(bottom, cell.y() + cell.height());
    }
    return {right, bottom};
}

class BoardView final : public QWidget {
    Q_OBJECT

public:
    // `sizeItems` are the menu items of PictureSizes, in that order; their check marks follow
    // the size in force.
    BoardView(GameState& state, const PictureSet& pictures, std::array<QAction*, PictureSizes.size()> sizeItems,
              QWidget* parent = nullptr);

    void LoadCellImages();
    void ResetShownCells();
    void ApplyPictureSize();
    void LayoutBoard();
    void RefreshBoard();

    CellWidget* imgMap(int index) const { return imgMap_[index - 1]; }

    // What the board shows is read from here, by the cells and by a screen reader alike.
    const GameState& State() const { return state_; }
    // The cell under the keyboard cursor; 0 while the cursor is hidden. It lives in the view
    // alone: the game never knows of it.
    int CursorCell() const { return cursor_; }
    // Between the board getting the keyboard back and focusReturned.
    bool FocusReturning() const { return focusReturning_; }

    // Plays cell `index` as a click on it does, but leaves the cursor where it is: the choice of
    // the keyboard and of a screen reader.
    void Choose(int index);

    // What the listener's keys ask for: the cat's surroundings, the whole board row by row, the
    // cat's next step, its ways out to the edge, or the cursor's cell said again.
    enum class Question { CatSurroundings, WholeBoard, CatNextStep, WaysOut, CursorCell };
    // How a jump typed as row, Enter, place, Enter goes on: the row was taken and the place is
    // asked for, a number was off the board, or the jump was given up (Esc).
    enum class JumpStep { PlaceAsked, NoSuchRow, NoSuchPlace, Cancelled };

signals:
    // A cell was chosen, by a click or by the keyboard: the turn driver takes it from here.
    void cellClicked(int index);
    // What a screen reader is told of, in this order within a turn: each cell that shows
    // another picture, then the end of the turn (the cat moved, escaped or was caught).
    void cellShownChanged(int index);
    void playChanged();
    // The cursor moved, appeared or went away.
    void cursorMoved();
    // The board got the keyboard back (from the menus, another window, or a click), told once
    // the toolkit has told of the focus itself.
    void focusReturned();
    // A key that did nothing on the board: Return on a cell that cannot be played, an arrow at
    // the edge (`atEdge`). Nothing is drawn for it; a listener hears a short word.
    void keyRefused(bool atEdge);
    // A question that only a listener asks, with keys of its own that draw nothing.
    void listenerAsked(tamrivo::BoardView::Question question);
    // A step of a typed jump; `number` is the row or place it concerns.
    void jumpAnswered(tamrivo::BoardView::JumpStep step, int number);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CellWidget* AddCell(int index);
    const QPixmap& PictureOf(int code) const;
    bool MarkShown(int index);
    void FollowScreenRatio();
    void MoveCursor(int rowStep, int columnStep);
    void SetCursor(int index);
    void GoToCell(int index);
    bool TypeJump(const QKeyEvent& event);

    GameState& state_;
    const PictureSet& pictures_;
    std::array<QAction*, PictureSizes.size()> sizeItems_;
    std::array<CellWidget*, CellCount> imgMap_{};
    // The pictures of the size in force at the ratio of the screen the board was last laid out on.
    Pictures shownSet_;
    qreal shownRatio_ = 0;
    int cursor_ = 0;
    bool focusReturning_ = false;
    // A jump being typed: the number so far, and the row once it is taken. Like the cursor, it
    // lives in the view alone.
    struct TypedJump {
        bool active = false;
        int number = 0;
        int row = 0;
    } jump_;
};

}  // namespace tamrivo
