// SPDX-License-Identifier: MIT
// The application the game runs as: it drops a screen reader's copies of the menu bar's keys.
#pragma once

#include <QApplication>

namespace tamrivo {

// While a screen reader listens to the keys, Qt's AT-SPI bridge on Linux holds back each key
// press and release until the reader has seen it, then posts a copy to the widget that had the
// focus. The menu bar watches Alt before the bridge holds it back, so it sees the real press and
// release and opens; the copied pair that follows would close it again at once. The game drops
// those copies of the menu bar's keys (Alt, Meta). Keys from the window system, and every other
// key, go on as before: without a screen reader no copy is ever made.
class GameApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};

// A key press or release of Alt or Meta that the window system did not send, while a screen
// reader is on.
bool IsScreenReaderCopyOfMenuKey(const QEvent& event);

}  // namespace tamrivo
