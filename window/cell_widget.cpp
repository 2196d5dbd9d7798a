// SPDX-License-Identifier: MIT
#include "window/cell_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tamrivo {

namespace {

// The cursor is a frame with round corners along the cell's edge: a black stroke outside a
// thinner white one. It lies on the grey corners that every picture shares and meets the disc
// only near the middle of each side, so it hides little of the cat; and each colour of a cell
// stands far apart from one of its two strokes. Strokes are whole device pixels wide.
void DrawCursor(QPainter& painter, const QRectF& cell, qreal ratio)
{
    const auto devicePixels = [ratio](qreal width) { return std::round(width * ratio) / ratio; };
    const qreal dark = devicePixels(std::max(1.5, cell.width() / 28));
    const qreal light = devicePixels(std::max(1.0, cell.width() / 42));
    const qreal corner = cell.width() / 4;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = cell.adjusted(dark / 2, dark / 2, -dark / 2, -dark / 2);
    painter.setPen(QPen(Qt::black, dark));
    painter.drawRoundedRect(outer, corner, corner);
    const qreal in = (dark + light) / 2;
    painter.setPen(QPen(Qt::white, light));
    painter.drawRoundedRect(outer.adjusted(in, in, -in, -in), corner - in, corner - in);
}

}  // namespace

CellWidget::CellWidget(int index, QWidget* parent) : QWidget(parent), index_(index) {}

void CellWidget::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    update();
}

void CellWidget::setCursorShown(bool shown)
{
    if (cursorShown_ == shown) return;
    cursorShown_ = shown;
    update();
}

// The picture is painted as it is; the cursor goes over it and leaves the picture unchanged.
void CellWidget::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
    if (cursorShown_) DrawCursor(painter, rect(), devicePixelRatioF());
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
