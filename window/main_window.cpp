// SPDX-License-Identifier: MIT
#include "window/main_window.h"

#include "window/cell_widget.h"
#include "window/menu_bar_style.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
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

    board_ = new BoardView(state_, pictures_, sizeItems_, this);
    board_->setFont(QFont(QStringLiteral("Calibri"), 9, QFont::Normal));
    connect(board_, &BoardView::cellClicked, this, &frmMain::imgMap_Click);
    setCentralWidget(board_);
    // The board holds the keyboard focus, so that the menu bar, which takes it while the keys
    // walk the menus, has somewhere to give it back; without that it kept it and ate every Esc.
    board_->setFocusPolicy(Qt::StrongFocus);
    board_->setFocus();

    // The client area starts just big enough for the 42-pixel board and its margins. The menu
    // bar is as tall as the window's layout makes it: with the Windows styles that is a pixel
    // more than its size hint, the space the style keeps below it.
    const QSize client = BoardExtent(PictureSizes[1]) + QSize(BoardMargin, BoardMargin);
    resize(client.width(), client.height() + menuBar()->heightForWidth(client.width()));

    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createMenus()
{
    auto* menuBarStyle = new MenuBarStyle;
    menuBarStyle->setParent(menuBar());
    menuBar()->setStyle(menuBarStyle);

    const auto addMenu = [this](const char* name, const char* caption) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QLatin1String(name));
        menu->installEventFilter(this);
        return menu;
    };
    // Actions are checkable but their marks are set only by the handlers: a checkable action
    // would otherwise clear its own mark when chosen again.
    const auto addItem = [this](QMenu* menu, const char* name, const char* caption, void (frmMain::*handler)()) {
        QAction* item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    const auto addCheckItem = [&](QMenu* menu, const char* name, const char* caption, void (frmMain::*handler)()) {
        QAction* item = addItem(menu, name, caption, handler);
        item->setCheckable(true);
        return item;
    };

    QMenu* mnuMenu = addMenu("mnuMenu", "Игра");
    mnuNew_ = addItem(mnuMenu, "mnuNew", "Заново", &frmMain::mnuNew_Click);
    mnuNew_->setShortcut(Qt::Key_F2);

    QMenu* mnuOptions = addMenu("mnuOptions", "Настройки");
    mnuDrelkB_ = addCheckItem(mnuOptions, "mnuDrelkB", "Умный котик", &frmMain::mnuDrelkB_Click);
    mnuDrelkA_ = addCheckItem(mnuOptions, "mnuDrelkA", "Глупый котик", &frmMain::mnuDrelkA_Click);
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("r1"));
    sizeItems_[2] = addCheckItem(mnuOptions, "mnuSize56", "Картинки 56 pix", &frmMain::mnuSize56_Click);
    sizeItems_[1] = addCheckItem(mnuOptions, "mnuSize42", "Картинки 42 pix", &frmMain::mnuSize42_Click);
    sizeItems_[0] = addCheckItem(mnuOptions, "mnuSize28", "Картинки 28 pix", &frmMain::mnuSize28_Click);
}

// The first state comes from the same commands a player chooses: 42 pixels, a new game, the
// smart cat. The one-copy check and the seeding are main()'s, before the window exists.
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

// Chosen while the keys walk the menu bar (Alt, then F2), the new game also gives the keyboard
// back to the board, as choosing it from an open menu does.
void frmMain::mnuNew_Click()
{
    rules_.NewGame();
    if (QApplication::focusWidget() != board_) board_->setFocus();
}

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
    mnuDrelkA_->setChecked(false);
    if (state_.CatMode == RandomCat) mnuDrelkA_->setChecked(true);
    mnuDrelkB_->setChecked(false);
    if (state_.CatMode == SmartCat) mnuDrelkB_->setChecked(true);
}

// Esc closes whatever modifiers are held; every other key is left alone (F2 reaches its
// menu item as a shortcut before it gets here).
void frmMain::Form_KeyDown(int KeyCode, Qt::KeyboardModifiers)
{
    if (KeyCode == Qt::Key_Escape) close();
}

// Watches the two menus. Esc in an open menu closes it and leaves the menu bar altogether, so
// that the next Esc closes the window (Qt would keep the menu's title selected); F2 closes it
// too and starts the new game, which an open menu would otherwise swallow.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool newGame = QKeySequence(key->keyCombination()) == mnuNew_->shortcut();
    if (key->key() != Qt::Key_Escape && !newGame) return QMainWindow::eventFilter(watched, event);

    static_cast<QMenu*>(watched)->hide();
    board_->setFocus();  // the menu bar lets go of the keyboard when it loses the focus
    if (newGame) mnuNew_->trigger();
    return true;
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
