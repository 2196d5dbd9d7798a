// SPDX-License-Identifier: MIT
// The floor for start-up: a bare Qt window with the game's title, menu bar and client area,
// so the start-up timer can show what the toolkit alone costs.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tamrivo"));

    QMenu* game = window.menuBar()->addMenu(QStringLiteral("Игра"));
    game->addAction(QStringLiteral("Заново"))->setShortcut(Qt::Key_F2);

    QMenu* options = window.menuBar()->addMenu(QStringLiteral("Настройки"));
    for (const char* caption : {"Умный котик", "Глупый котик"}) {
        options->addAction(QString::fromUtf8(caption))->setCheckable(true);
    }
    options->addSeparator();
    for (const char* caption : {"Картинки 56 pix", "Картинки 42 pix", "Картинки 28 pix"}) {
        options->addAction(QString::fromUtf8(caption))->setCheckable(true);
    }

    // The same client area as the game's 42-pixel board with its margins.
    window.setCentralWidget(new QWidget);
    window.resize(556, 439 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
