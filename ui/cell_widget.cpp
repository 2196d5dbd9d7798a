// SPDX-License-Identifier: MIT
#include "cell_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace tamrivo {

CellWidget::CellWidget(int index, QWidget* parent) : QWidget(parent), index_(index) {}

void CellWidget::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    update();
}

void CellWidget::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

// A click is a press and a release of the left button on the same cell, as buttons behave:
// dragging off the cell before letting go cancels it.
void CellWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void CellWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) emit clicked(index_);
}

// QWidget would treat the second press of a double click as a new press; a double click must
// deliver one click, so the press is not recorded and its release clicks nothing.
void CellWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    pressed_ = false;
}

}  // namespace tamrivo
