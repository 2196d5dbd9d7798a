// SPDX-License-Identifier: MIT
// How long the rules take: a new game, a random-cat turn and a smart-cat turn on three boards.
#include "rules/distance_field.h"
#include "rules/game_state.h"
#include "tests/support/test_boards.h"

#include <benchmark/benchmark.h>

#include <initializer_list>

namespace tamrivo {
namespace {

GameState WithCat(int cat, std::initializer_list<int> blocked)
{
    GameState state;
    for (int cell : blocked) state.Board[cell] = Blocked;
    state.Board[cat] = CatDownLeft;
    state.CatCell = static_cast<Int16>(cat);
    state.Shown = state.Board;
    return state;
}

// No blocked cell, cat on the centre: the sweeps must bring the ring values in from all sides.
GameState OpenBoard() { return WithCat(CentreCell, {}); }

// A scatter and a few of the player's blocks, cat three rows up from the start.
GameState MidGameBoard()
{
    return WithCat(40, {3, 9, 12, 17, 18, 19, 28, 29, 30, 33, 41, 52, 66, 77, 88, 90, 101, 104, 114});
}

// The winding corridor, whose turns run against the sweeps' order: 32 sweeps, against 5 on the
// open board. The cat waits near the far end; the cell behind it is a dead end, so clicking it
// leaves its route alone.
GameState CorridorBoard()
{
    GameState state;
    state.Board = test::WindingCorridor();
    const int cat = CellIndex(2, 3);
    state.Board[cat] = CatRight;
    state.CatCell = static_cast<Int16>(cat);
    state.Shown = state.Board;
    return state;
}

// A free cell to click that does not change the cat's route on that board.
int QuietClick(const GameState& state) { return state.Board[1] == Free ? 1 : CellIndex(2, 2); }

GameState (*const Boards[])() = {OpenBoard, MidGameBoard, CorridorBoard};

struct Game {
    explicit Game(GameState start) : state(start) {}

    GameState state;
    TimeOfDayRandom random{1234.5};
    GameRules rules{state, random, [this] { state.Shown = state.Board; }};
};

// Puts back the cells a turn changed, so that every iteration plays the same turn. This is a
// handful of stores, cheap next to the turn itself.
void Undo(GameState& state, const GameState& start, int click)
{
    for (int cell : {static_cast<int>(state.CatCell), static_cast<int>(start.CatCell), click}) {
        if (IsCellIndex(cell)) {
            state.Board[cell] = start.Board[cell];
            state.Shown[cell] = start.Shown[cell];
        }
    }
    state.CatCell = start.CatCell;
}

void BM_NewGame(benchmark::State& bench)
{
    Game game(GameState{});
    for (auto _ : bench) {
        game.rules.NewGame();
        benchmark::DoNotOptimize(game.state.Board);
    }
}
BENCHMARK(BM_NewGame);

void PlayTurn(benchmark::State& bench, Int16 mode)
{
    const GameState start = Boards[bench.range(0)]();
    const int click = QuietClick(start);
    Game game(start);
    game.state.CatMode = mode;
    for (auto _ : bench) {
        game.rules.imgMap_Click(click);
        benchmark::DoNotOptimize(game.state.CatCell);
        Undo(game.state, start, click);
    }
}

void BM_RandomCatTurn(benchmark::State& bench) { PlayTurn(bench, RandomCat); }
void BM_SmartCatTurn(benchmark::State& bench) { PlayTurn(bench, SmartCat); }

void BM_MoveCatSmart(benchmark::State& bench)
{
    const GameState start = Boards[bench.range(0)]();
    Game game(start);
    for (auto _ : bench) {
        game.rules.MoveCatSmart();
        benchmark::DoNotOptimize(game.state.CatCell);
        Undo(game.state, start, 0);
    }
}

void BM_BuildDistanceField(benchmark::State& bench)
{
    const GameState start = Boards[bench.range(0)]();
    for (auto _ : bench) {
        CellArray field = BuildDistanceField(start.Board);
        benchmark::DoNotOptimize(field);
    }
}

// 0: open board, 1: mid-game board, 2: winding corridor.
void OnEachBoard(benchmark::internal::Benchmark* bench) { bench->ArgName("board")->DenseRange(0, 2); }

BENCHMARK(BM_RandomCatTurn)->Apply(OnEachBoard);
BENCHMARK(BM_SmartCatTurn)->Apply(OnEachBoard);
BENCHMARK(BM_MoveCatSmart)->Apply(OnEachBoard);
BENCHMARK(BM_BuildDistanceField)->Apply(OnEachBoard);

}  // namespace
}  // namespace tamrivo
