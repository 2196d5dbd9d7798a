// SPDX-License-Identifier: MIT
// The game's one window: menus, keys, start-up and the game state it owns.
#pragma once

#include "assets/picture_set.h"
#include "window/board_view.h"
#include "rules/game_state.h"

#include <QMainWindow>

class QAction;

namespace tamrivo {

// The menus and their items carry their names as object names ("mnuOptions", "mnuSize42", ...),
// so that whoever drives the window finds them as the player does, by what they are.
class frmMain final : public QMainWindow {
    Q_OBJECT

public:
    // Runs the start-up sequence; the caller shows the window afterwards.
    explicit frmMain(RandomSource& random, QWidget* parent = nullptr);
    ~frmMain() override;

    // What the game is and shows, to be watched; it changes only through the window's events.
    const GameState& State() const { return state_; }
    const BoardView& View() const { return *board_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void mnuNew_Click();
    void mnuDrelkA_Click();
    void mnuDrelkB_Click();
    void mnuSize28_Click();
    void mnuSize42_Click();
    void mnuSize56_Click();
    void imgMap_Click(int Index);

private:
    void Form_Load();
    void Form_Unload();
    void Form_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift);
    void createMenus();
    void SetCatMode(Int16 mode);
    void SetPictureSize(PictureSize size);
    void UpdateCatMenuChecks();

    GameState state_;
    PictureSet pictures_;
    BoardView* board_ = nullptr;
    GameRules rules_;
    QAction* mnuNew_ = nullptr;
    QAction* mnuDrelkB_ = nullptr;
    QAction* mnuDrelkA_ = nullptr;
    std::array<QAction*, PictureSizes.size()> sizeItems_{};  // in the order of PictureSizes
};

}  // namespace tamrivo
