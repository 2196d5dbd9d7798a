// SPDX-License-Identifier: MIT
// One cell of the board: shows its picture, the keyboard cursor over it when asked, and
// reports a click with its index.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace tamrivo {

class CellWidget final : public QWidget {
    Q_OBJECT

public:
    CellWidget(int index, QWidget* parent);

    int index() const { return index_; }
    const QPixmap& pixmap() const { return pixmap_; }
    void setPixmap(const QPixmap& pixmap);

    bool cursorShown() const { return cursorShown_; }
    void setCursorShown(bool shown);

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    QPixmap pixmap_;
    bool pressed_ = false;
    bool cursorShown_ = false;
};

}  // namespace tamrivo
