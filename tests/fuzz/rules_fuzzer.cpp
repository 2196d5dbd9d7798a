// SPDX-License-Identifier: MIT
// Plays games scripted by the fuzz input and checks every step against the game's rules.
//
// Commands come from the front of the input, random values from the back (byte_script.h):
//   0x00..0x7f  click cell b (0 and 122..127 lie off the board)
//   0x80..0xdf  click the cat's neighbour in walk direction (b - 0x80) % 6 (the centre if no game)
//   0xe0..0xef  click the signed 16-bit index in the next two bytes, low byte first
//   0xf0..0xf7  choose the random cat (even b) or the smart cat (odd b)
//   0xf8..0xff  new game
// Any breach aborts with a one-line reason, which libFuzzer reports as a crash.
#include "byte_script.h"
#include "reference.h"

#include "rules/game_state.h"
#include "tests/support/counting_game.h"

#include <cstdio>
#include <cstdlib>

namespace tamrivo::fuzz {

namespace {

[[noreturn]] void Fail(const char* what, int detail)
{
    std::fprintf(stderr, "rules_fuzzer: %s (%d)\n", what, detail);
    std::abort();
}

// Aborts at the first breach, so code after a call may rely on what it checked. The detail is
// worked out even when the check holds.
void Expect(bool holds, const char* what, int detail = 0)
{
    if (!holds) Fail(what, detail);
}

// Compares field by field; a field added to GameState goes unnoticed by the checks for ignored
// clicks until it is listed here.
bool SameState(const GameState& a, const GameState& b)
{
    return a.CellWidth == b.CellWidth && a.CellHeight == b.CellHeight && a.Shown == b.Shown &&
           a.Board == b.Board && a.CatMode == b.CatMode && a.CatCell == b.CatCell &&
           a.FreeNeighbours == b.FreeNeighbours;
}

bool IsCat(int code) { return code >= 2 && code <= 7; }

// How the last game ended. The state alone does not tell, since CatCell is 0 after an escape and
// after a capture alike.
enum class Ending { InProgress, Escaped, Caught };

// Drives the real rules and judges each step against a copy of the state from before it. Commands
// and random draws come from the same script, so a draw also brings the end of the game's input
// nearer.
class Game {
public:
    explicit Game(ByteScript& script) : script_(script), random_(script) {}

    // What the window does at start-up: the first layout shows an all-free board, then a new
    // game, then the smart cat.
    void Start()
    {
        state_.Shown.Fill(NotShown);
        state_.Shown = state_.Board;
        Step([&] { rules_.NewGame(); }, [&](const GameState& before) { CheckNewGame(before); });
        // Set outside the step, because CheckNewGame demands that a new game leaves CatMode as it
        // was.
        state_.CatMode = SmartCat;
    }

    // Asked between commands only, so a step that runs out of random values is still finished and
    // checked. Each command takes at least one byte, which makes the loop end.
    bool Over() const { return script_.Exhausted() || random_.RanDry(); }

    void PlayCommand()
    {
        const auto command = script_.TakeFront();
        if (!command) return;
        if (*command < 0x80) {
            Click(*command);
        } else if (*command < 0xe0) {
            // 0x87 gives 7 % 6 = 1, the second neighbour. With no cat on the move, the click on
            // the centre starts a new game like any other click on the board.
            const int direction = (*command - 0x80) % 6;
            Click(state_.CatCell == 0 ? CentreCell : test::NeighboursOf(state_.CatCell)[direction].cell);
        } else if (*command < 0xf0) {
            // The cast makes 0xffff the index -1, so negative indexes are tried too. With fewer
            // than two bytes left there is no click, and a single leftover byte is read as the
            // next command.
            if (const auto raw = script_.TakeFront16()) Click(static_cast<std::int16_t>(*raw));
        } else if (*command < 0xf8) {
            state_.CatMode = (*command & 1) != 0 ? SmartCat : RandomCat;
            CheckInvariants();
        } else {
            Step([&] { rules_.NewGame(); }, [&](const GameState& before) { CheckNewGame(before); });
        }
    }

private:
    // Runs one call into the rules and checks it. The repaint count and the draw log are cleared
    // first, so they hold this step alone. The step's own check must come before CheckInvariants:
    // it records in ending_ and caughtCell_ how the game stands, and with the old values a proper
    // escape would be reported as a game that never ended.
    template <class Act, class Check>
    void Step(Act act, Check check)
    {
        // A full copy, since state_ refers to the live state that act changes.
        const GameState before = state_;
        repaints_ = 0;
        random_.ClearLog();
        act();
        check(before);
        CheckInvariants();
    }

    void Click(int index)
    {
        // Sorts the click by the state before it, as the click itself may have changed the board.
        // The order matters: the range comes first because index is used on the board further
        // down, and a finished game comes before the cell test because then even a click on a
        // blocked cell starts a new game.
        Step([&] { rules_.imgMap_Click(index); },
             [&](const GameState& before) {
                 if (index < 1 || index > CellCount) {
                     CheckIgnored(before, "a click off the board changed the game", index);
                 } else if (before.CatCell == 0) {
                     CheckNewGame(before);
                 } else if (before.Board[index] != Free) {
                     CheckIgnored(before, "a click on a cell that is not free changed the game", index);
                 } else {
                     CheckTurn(before, index);
                 }
             });
    }

    void CheckIgnored(const GameState& before, const char* what, int index)
    {
        Expect(SameState(before, state_), what, index);
        Expect(repaints_ == 0, "an ignored click repainted", index);
        Expect(random_.Log().empty(), "an ignored click drew a random value", index);
    }

    void CheckNewGame(const GameState& before)
    {
        Expect(repaints_ == 1, "a new game must repaint exactly once", repaints_);
        CellArray expected;
        // Rebuilds the scatter from the logged draws; the board it yields is compared as a whole
        // below.
        Expect(ReplayNewGame(random_.Log(), expected), "a new game drew more or fewer values than its scatter needs",
               static_cast<int>(random_.Log().size()));
        int blocked = 0;
        for (Int16 code : state_.Board) blocked += code == Blocked ? 1 : 0;
        Expect(blocked >= 3 && blocked <= 14, "a new game must block 3..14 cells", blocked);
        Expect(state_.Board[CentreCell] == CatDownLeft && state_.CatCell == CentreCell,
               "a new game must put the cat, facing down-left, on the centre", state_.CatCell);
        Expect(state_.Board == expected, "a new game blocked other cells than its draws name", blocked);
        Expect(state_.CatMode == before.CatMode && state_.FreeNeighbours == before.FreeNeighbours &&
                   state_.CellWidth == before.CellWidth && state_.CellHeight == before.CellHeight,
               "a new game touched a field it must leave alone", 0);
        // From here on, a CatCell of 0 counts as a breach until a turn records an escape or a
        // capture.
        ending_ = Ending::InProgress;
    }

    void CheckTurn(const GameState& before, int index)
    {
        Expect(repaints_ == 1, "an accepted click must repaint exactly once", repaints_);
        Expect(state_.CatMode == before.CatMode && state_.CellWidth == before.CellWidth &&
                   state_.CellHeight == before.CellHeight,
               "a turn touched a field it must leave alone", index);
        // The board the turn should leave, built up from the one before it: first the player's
        // block, then whatever the cat does.
        CellArray expected = before.Board;
        expected[index] = Blocked;
        const int cat = before.CatCell;
        const auto& draws = random_.Log();

        // Judged by where the cat stood before the click, and ahead of the neighbour count: a cat
        // on the ring escapes even if this click takes its last free neighbour.
        if (test::OnRing(cat)) {
            expected[cat] = Free;
            Expect(state_.CatCell == 0, "a cat on the border ring must escape at the next accepted click", cat);
            Expect(draws.empty(), "an escape drew a random value", cat);
            Expect(state_.FreeNeighbours == before.FreeNeighbours, "an escape changed the count", cat);
            ending_ = Ending::Escaped;
        } else {
            int free = 0;
            // Counted with the new block in place: a cat with six free neighbours has five after a
            // click on one of them.
            for (const test::Step& next : test::NeighboursOf(cat)) free += expected[next.cell] == Free ? 1 : 0;
            Expect(state_.FreeNeighbours >= 0 && state_.FreeNeighbours <= 6, "the count left 0..6",
                   state_.FreeNeighbours);
            Expect(state_.FreeNeighbours == free, "the count of free neighbours is wrong", state_.FreeNeighbours);
            if (free == 0) {
                Expect(state_.CatCell == 0, "a walled-in cat must be caught", cat);
                Expect(draws.empty(), "a capture drew a random value", cat);
                ending_ = Ending::Caught;
                // CatCell is already 0 here, so the cell and pose are kept for CheckInvariants,
                // which makes sure that the caught cat stays in view until the next new game.
                caughtCell_ = cat;
                caughtCode_ = before.Board[cat];
            } else {
                // Also guards the use of draws[0] below.
                Expect(draws.size() == 1, "a cat move must draw exactly one value", static_cast<int>(draws.size()));
                Expect(state_.CatCell != cat, "the cat stayed put although it had a free neighbour", cat);
                CheckMoveTarget(expected, cat, state_.CatCell);
                const test::Step target = before.CatMode == SmartCat ? SmartTarget(expected, cat, draws[0])
                                                                    : RandomTarget(expected, cat, draws[0]);
                Expect(state_.CatCell == target.cell, "the cat took another cell than its draw picks", state_.CatCell);
                expected[cat] = Free;
                expected[target.cell] = target.pose;
            }
        }
        // Comes before the comparison of whole boards, so that a wrong change is reported with its
        // own cell and not just with the clicked one.
        CheckTransitions(before.Board, index);
        Expect(state_.Board == expected, "the turn left the board other than the rules say", index);
    }

    // Whatever the draw, the target must be a free neighbour, and for the smart cat one of those
    // closest to a free border cell.
    void CheckMoveTarget(const CellArray& afterBlock, int cat, int target)
    {
        // If no free neighbour has a route, this stays NoRoute and the smart cat may take any free
        // one.
        int least = test::NoRoute;
        bool isNeighbour = false;
        const auto steps = test::StepsToEdge(afterBlock);
        for (const test::Step& next : test::NeighboursOf(cat)) {
            if (afterBlock[next.cell] == Free && steps[next.cell] < least) least = steps[next.cell];
            isNeighbour = isNeighbour || next.cell == target;
        }
        Expect(isNeighbour, "the cat moved to a cell that is not its neighbour", target);
        Expect(afterBlock[target] == Free, "the cat moved onto a cell that was not free", target);
        if (state_.CatMode == SmartCat) {
            Expect(steps[target] == least, "the smart cat moved away from the shortest route", target);
        }
    }

    // Within a game a cell turns Free -> Blocked only where the player clicked, and nothing
    // turns back; only the cat's two cells may change otherwise.
    void CheckTransitions(const CellArray& before, int clicked)
    {
        for (int cell = 1; cell <= CellCount; ++cell) {
            const int was = before[cell];
            const int now = state_.Board[cell];
            if (was == now) continue;
            // The three changes a turn allows: the click blocks a cell, the cat leaves its cell,
            // or it arrives at CatCell. A pose that changes in place fits none of them, so a cat
            // that stays must keep its code.
            const bool block = was == Free && now == Blocked && cell == clicked;
            const bool catLeaves = IsCat(was) && now == Free;
            const bool catArrives = was == Free && IsCat(now) && cell == state_.CatCell;
            Expect(block || catLeaves || catArrives, "a cell changed in a way no turn allows", cell);
        }
    }

    void CheckInvariants()
    {
        int cats = 0;
        for (int cell = 1; cell <= CellCount; ++cell) {
            const int code = state_.Board[cell];
            Expect(code >= Free && code <= CatUpLeft, "a board cell holds no cell code", cell);
            cats += IsCat(code) ? 1 : 0;
        }
        // Holds only between steps, when the rules have finished drawing what they changed.
        Expect(state_.Shown == state_.Board, "the view does not show the board between steps", 0);
        if (state_.CatCell != 0) {
            Expect(state_.CatCell >= 1 && state_.CatCell <= CellCount, "the cat's cell is off the board",
                   state_.CatCell);
            Expect(IsCat(state_.Board[state_.CatCell]), "the cat's cell holds no cat code", state_.CatCell);
            Expect(cats == 1, "a game in progress must have exactly one cat on the board", cats);
        } else if (ending_ == Ending::Escaped) {
            Expect(cats == 0, "an escaped cat is still on the board", cats);
        } else if (ending_ == Ending::Caught) {
            Expect(state_.Board[caughtCell_] == caughtCode_, "a caught cat left the cell it was caught on",
                   caughtCell_);
            Expect(cats == 1, "a caught game must show only the caught cat", cats);
        } else {
            // CatCell is 0, but no turn recorded an escape or a capture.
            Fail("no game is in progress, yet none has ended", 0);
        }
    }

    ByteScript& script_;
    // Members are initialised in the order they are declared: the script feeds random_, random_ is
    // handed to game_, and the references below point into game_. Moving one above what it uses
    // would bind it to an object not yet built.
    ScriptedUniform random_;
    test::CountingGame game_{random_};
    GameState& state_ = game_.state;
    GameRules& rules_ = game_.rules;
    int& repaints_ = game_.repaints;
    Ending ending_ = Ending::InProgress;
    int caughtCell_ = 0;
    Int16 caughtCode_ = 0;
};

}  // namespace

}  // namespace tamrivo::fuzz

// Builds a new script and game for each input, so nothing carries over and a crash can be repeated
// from its input alone. Even an empty input plays the opening new game, with the fallback values
// of ScriptedUniform.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tamrivo::fuzz::ByteScript script(data, size);
    tamrivo::fuzz::Game game(script);
    game.Start();
    while (!game.Over()) game.PlayCommand();
    return 0;
}
