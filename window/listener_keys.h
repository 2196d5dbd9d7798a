// SPDX-License-Identifier: MIT
// The keys that ask the board a listener's question, the one list the docs are checked against.
#pragma once

#include "window/board_view.h"

#include <array>

namespace tamrivo {

// The listener's questions sit on letter keys, taken by their place on the keyboard so that
// the Russian and the Latin layout both reach them: С (Latin C) for the cat, П (Latin G) for
// the board ("поле"), Т (Latin N) for the cat's next step, Ц (Latin W) for its ways out.
struct QuestionKey {
    Qt::Key latin;
    int cyrillic;
    BoardView::Question question;
};
constexpr std::array<QuestionKey, 4> QuestionKeys{{
    {Qt::Key_C, 0x421, BoardView::Question::CatSurroundings},
    {Qt::Key_G, 0x41f, BoardView::Question::WholeBoard},
    {Qt::Key_N, 0x422, BoardView::Question::CatNextStep},
    {Qt::Key_W, 0x426, BoardView::Question::WaysOut},
}};

}  // namespace tamrivo
