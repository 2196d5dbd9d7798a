// SPDX-License-Identifier: MIT
#include "board_view.h"

#include "cell_widget.h"

#include <QAction>
#include <QScreen>
#include <QWindow>

namespace tamrivo {

BoardView::BoardView(GameState& state, const PictureSet& pictures, std::array<QAction*, PictureSizes.size()> sizeItems,
                     QWidget* parent)
    : QWidget(parent), state_(state), pictures_(pictures), sizeItems_(sizeItems)
{
    // Cell 1 comes with the view; the others are made in its image by LoadCellImages.
    AddCell(1)->setGeometry(0, 0, 25, 25);
}

CellWidget* BoardView::AddCell(int index)
{
    auto* cell = new CellWidget(index, this);
    connect(cell, &CellWidget::clicked, this, &BoardView::cellClicked);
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
    for (int k = 1; k <= CellCount; ++k) {
        CellWidget* cell = imgMap(k);
        cell->setPixmap(PictureOf(state_.Board[k]));
        state_.Shown[k] = state_.Board[k];
        cell->setGeometry(CellGeometry(k, state_.CellWidth, state_.CellHeight));
    }
    for (CellWidget* cell : imgMap_) cell->show();
}

// Only cells whose code changed are touched: a turn changes at most three.
void BoardView::RefreshBoard()
{
    for (int k = 1; k <= CellCount; ++k) {
        const Int16 code = state_.Board[k];
        if (state_.Shown[k] == code) continue;
        CellWidget* cell = imgMap(k);
        cell->hide();
        cell->setPixmap(PictureOf(code));
        cell->show();
        state_.Shown[k] = code;
    }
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
    }
    FollowScreenRatio();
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

}  // namespace tamrivo
