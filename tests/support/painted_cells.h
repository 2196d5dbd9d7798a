// SPDX-License-Identifier: MIT
// Which cells of the board paint: what a player sees change.
#pragma once

#include "window/board_view.h"
#include "window/cell_widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <set>
#include <utility>

namespace tamrivo::test {

class PaintedCells final : public QObject {
public:
    explicit PaintedCells(const BoardView& board)
    {
        QCoreApplication::processEvents();  // what was due before is not counted
        for (int k = 1; k <= CellCount; ++k) board.imgMap(k)->installEventFilter(this);
    }
    // The cells painted since the last call, once the window has caught up.
    std::set<int> Take()
    {
        QCoreApplication::processEvents();
        return std::exchange(cells_, {});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) cells_.insert(static_cast<CellWidget*>(watched)->index());
        return false;
    }

private:
    std::set<int> cells_;
};

}  // namespace tamrivo::test
