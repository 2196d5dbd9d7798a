// SPDX-License-Identifier: MIT
// The game's one window: menus, keys, start-up and the game state it owns.
#pragma once

#include "assets/picture_set.h"
#include "board_view.h"
#include "rules/game_state.h"

#include <QMainWindow>

class QAction;
class QMenu;

namespace tamrivo {

class frmMain final : public QMainWindow {
    Q_OBJECT

public:
    // Runs the start-up sequence; the caller shows the window afterwards.
    explicit frmMain(RandomSource& random, QWidget* parent = nullptr);
    ~frmMain() override;

    GameState& State() { return state_; }
    BoardView& View() const { return *board_; }

    // Null until createMenus, which must run before the board is built, as the board is handed the
    // size items.
    QAction* mnuNew = nullptr;
    QAction* mnuDrelkB = nullptr;
    QAction* mnuDrelkA = nullptr;
    QAction* r1 = nullptr;
    QAction* mnuSize56 = nullptr;
    QAction* mnuSize42 = nullptr;
    QAction* mnuSize28 = nullptr;
    QMenu* mnuMenu = nullptr;
    QMenu* mnuOptions = nullptr;

    void mnuNew_Click();
    void mnuDrelkA_Click();
    void mnuDrelkB_Click();
    void mnuSize28_Click();
    void mnuSize42_Click();
    void mnuSize56_Click();
    void imgMap_Click(int Index);
    void Form_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Makes the cells before the first picture size is applied, since that lays out every cell.
    void Form_Load();
    void Form_Unload();
    void createMenus();
    void SetCatMode(Int16 mode);
    // Both dimensions are stored before the board is told, because its layout and the menu tick
    // are worked out from the state.
    void SetPictureSize(PictureSize size);
    void UpdateCatMenuChecks();

    GameState state_;
    PictureSet pictures_;
    BoardView* board_ = nullptr;
    // Declared after state_, which it is constructed with. Its redraw callback goes through
    // board_, still null then, so it must not fire until the constructor has made the board.
    GameRules rules_;
};

}  // namespace tamrivo
