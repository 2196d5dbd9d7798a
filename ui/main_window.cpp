// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "cell_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace tamrivo {

namespace {

const QColor BackgroundColour(198, 199, 198);

}  // namespace

frmMain::frmMain(RandomSource& random, QWidget* parent)
    : QMainWindow(parent), rules_(state_, random, [this] { board_->RefreshBoard(); })
{
    setWindowTitle(QStringLiteral("Tamrivo"));
    setWindowIcon(WindowIcon());
    createMenus();

    board_ = new BoardView(state_, pictures_, {mnuSize28, mnuSize42, mnuSize56}, this);
    board_->setFont(QFont(QStringLiteral("Calibri"), 9, QFont::Normal));
    connect(board_, &BoardView::cellClicked, this, &frmMain::imgMap_Click);
    setCentralWidget(board_);

    // The client area starts just big enough for the 42-pixel board and its margins.
    const QSize client = BoardExtent(PictureSizes[1]) + QSize(BoardMargin, BoardMargin);
    resize(client.width(), client.height() + menuBar()->sizeHint().height());

    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createMenus()
{
    // Actions are checkable but their marks are set only by the handlers: a checkable action
    // would otherwise clear its own mark when chosen again.
    const auto addItem = [this](QMenu* menu, const char* caption, void (frmMain::*handler)()) {
        QAction* item = menu->addAction(QString::fromUtf8(caption));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    const auto addCheckItem = [&](QMenu* menu, const char* caption, void (frmMain::*handler)()) {
        QAction* item = addItem(menu, caption, handler);
        item->setCheckable(true);
        return item;
    };

    mnuMenu = menuBar()->addMenu(QStringLiteral("Игра"));
    mnuNew = addItem(mnuMenu, "Заново", &frmMain::mnuNew_Click);
    mnuNew->setShortcut(Qt::Key_F2);

    mnuOptions = menuBar()->addMenu(QStringLiteral("Настройки"));
    mnuDrelkB = addCheckItem(mnuOptions, "Умный котик", &frmMain::mnuDrelkB_Click);
    mnuDrelkA = addCheckItem(mnuOptions, "Глупый котик", &frmMain::mnuDrelkA_Click);
    r1 = mnuOptions->addSeparator();
    mnuSize56 = addCheckItem(mnuOptions, "Картинки 56 pix", &frmMain::mnuSize56_Click);
    mnuSize42 = addCheckItem(mnuOptions, "Картинки 42 pix", &frmMain::mnuSize42_Click);
    mnuSize28 = addCheckItem(mnuOptions, "Картинки 28 pix", &frmMain::mnuSize28_Click);
}

// The one running copy is made sure of, and the generator seeded, before the window exists.
void frmMain::Form_Load()
{
    QPalette palette = board_->palette();
    palette.setColor(QPalette::Window, BackgroundColour);
    board_->setPalette(palette);
    board_->setAutoFillBackground(true);

    board_->LoadCellImages();
    board_->ResetShownCells();
    mnuSize42_Click();
    rules_.NewGame();
    mnuDrelkB_Click();
}

void frmMain::Form_Unload()
{
    QCoreApplication::quit();
}

void frmMain::mnuNew_Click() { rules_.NewGame(); }

void frmMain::mnuDrelkA_Click() { SetCatMode(RandomCat); }
void frmMain::mnuDrelkB_Click() { SetCatMode(SmartCat); }

void frmMain::mnuSize28_Click() { SetPictureSize(PictureSizes[0]); }
void frmMain::mnuSize42_Click() { SetPictureSize(PictureSizes[1]); }
void frmMain::mnuSize56_Click() { SetPictureSize(PictureSizes[2]); }

void frmMain::imgMap_Click(int Index) { rules_.imgMap_Click(Index); }

void frmMain::SetCatMode(Int16 mode)
{
    state_.CatMode = mode;
    UpdateCatMenuChecks();
}

void frmMain::SetPictureSize(PictureSize size)
{
    state_.CellWidth = size.CellWidth;
    state_.CellHeight = size.CellHeight;
    board_->ApplyPictureSize();
}

void frmMain::UpdateCatMenuChecks()
{
    mnuDrelkA->setChecked(false);
    if (state_.CatMode == RandomCat) mnuDrelkA->setChecked(true);
    mnuDrelkB->setChecked(false);
    if (state_.CatMode == SmartCat) mnuDrelkB->setChecked(true);
}

// Esc closes whatever modifiers are held; every other key is left alone (F2 reaches its
// menu item as a shortcut before it gets here).
void frmMain::Form_KeyDown(int KeyCode, Qt::KeyboardModifiers)
{
    if (KeyCode == Qt::Key_Escape) close();
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    Form_KeyDown(event->key(), event->modifiers());
}

void frmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Unload();
}

}  // namespace tamrivo
