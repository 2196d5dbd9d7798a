// SPDX-License-Identifier: MIT
// Times what a player waits for in the real window: from the click on a free cell to the end
// of the repaint, for the smart and the random cat, the same turn played with the keyboard
// (Return on the cursor's cell), an arrow key's move of the cursor, and the relayout of a size
// change.
//
//   tamrivo_turn_timer [--turns N] [--size-changes N] [--seed S]
//
// prints one line per measure: <name> n=<count> median_us=<us> p90_us=<us> ...
#include "accessibility/board_accessible.h"
#include "rules/game_state.h"
#include "window/board_view.h"
#include "window/cell_widget.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Counts the paint events that reach the cell widgets, to prove that a timed span really
// contains the repaint it claims to.
class PaintCounter final : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Summary {
    double median;
    double p90;
};

// Median and nearest-rank 90th percentile.
Summary Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
    return {median, samples[std::max<std::size_t>(rank, 1) - 1]};
}

// Plays like a rather aimless player: half the time a free cell next to the cat, otherwise any
// free cell. The games then last long enough to cover crowded boards as well as open ones.
class Player {
public:
    explicit Player(unsigned seed) : engine_(seed) {}

    int ChooseFreeCell(const tamrivo::GameState& state)
    {
        std::vector<int> nearCat;
        std::vector<int> anywhere;
        const int cat = state.CatCell;
        for (int k = 1; k <= tamrivo::CellCount; ++k) {
            if (state.Shown[k] != tamrivo::Free) continue;
            anywhere.push_back(k);
            if (IsNeighbour(cat, k)) nearCat.push_back(k);
        }
        const bool nearby = !nearCat.empty() && std::bernoulli_distribution(0.5)(engine_);
        const std::vector<int>& from = nearby ? nearCat : anywhere;
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(engine_)];
    }

private:
    static bool IsNeighbour(int cat, int k)
    {
        if (tamrivo::IsBorderCell(cat)) return false;  // the table only holds off the edge
        const int row = tamrivo::RowOf(cat);
        return std::any_of(tamrivo::Neighbours.begin(), tamrivo::Neighbours.end(),
                           [&](const tamrivo::NeighbourStep& step) { return cat + step.Delta(row) == k; });
    }

    std::mt19937 engine_;
};

class Bench {
public:
    explicit Bench(unsigned seed) : random_(12.0 * 3600 + seed), window_(random_), player_(seed)
    {
        // The window as the program makes it, so that a turn costs what it costs a player.
        tamrivo::AttachBoardAccessibility(window_);
        for (int k = 1; k <= tamrivo::CellCount; ++k) window_.View().imgMap(k)->installEventFilter(&paints_);
        window_.show();
        window_.activateWindow();
        QCoreApplication::processEvents();
    }

    // One timed turn per sample; the new game after a finished one is not timed.
    void PlayTurns(int turns, const char* name)
    {
        std::vector<double> total;
        std::vector<double> click;
        std::vector<double> paint;
        total.reserve(static_cast<std::size_t>(turns));
        long paintsInTurns = 0;
        long turnsWithoutPaint = 0;
        long games = 0;
        for (int t = 0; t < turns; ++t) {
            if (window_.State().CatCell == 0) {
                Choose("mnuNew");
                QCoreApplication::processEvents();
                ++games;
            }
            tamrivo::CellWidget* cell = window_.View().imgMap(player_.ChooseFreeCell(window_.State()));
            const long paintsBefore = paints_.paints;

            const Clock::time_point start = Clock::now();
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
            const double clicked = MicrosecondsSince(start);
            QCoreApplication::processEvents();  // delivers the update request: the repaint
            const double done = MicrosecondsSince(start);

            total.push_back(done);
            click.push_back(clicked);
            paint.push_back(done - clicked);
            const long painted = paints_.paints - paintsBefore;
            paintsInTurns += painted;
            if (painted == 0) ++turnsWithoutPaint;
        }
        const Summary all = Summarise(total);
        std::printf("%s n=%d median_us=%.1f p90_us=%.1f click_median_us=%.1f paint_median_us=%.1f "
                    "cell_paints_per_turn=%.2f games=%ld\n",
                    name, turns, all.median, all.p90, Summarise(click).median, Summarise(paint).median,
                    static_cast<double>(paintsInTurns) / turns, games);
        // Every accepted click blocks its cell, so a turn without a cell repaint was not measured.
        if (turnsWithoutPaint != 0) {
            std::fprintf(stderr, "tamrivo_turn_timer: %ld %s samples saw no repaint\n", turnsWithoutPaint, name);
            failed_ = true;
        }
    }

    // Return on the cursor's cell, timed to the end of the repaint like a click; bringing the
    // cursor there first is not timed.
    void PlayTurnsByKeyboard(int turns, const char* name)
    {
        std::vector<double> total;
        total.reserve(static_cast<std::size_t>(turns));
        long turnsWithoutPaint = 0;
        for (int t = 0; t < turns; ++t) {
            if (window_.State().CatCell == 0) {
                Choose("mnuNew");
                QCoreApplication::processEvents();
            }
            MoveCursorTo(player_.ChooseFreeCell(window_.State()));
            const long paintsBefore = paints_.paints;
            const Clock::time_point start = Clock::now();
            Key(Qt::Key_Return);
            QCoreApplication::processEvents();
            total.push_back(MicrosecondsSince(start));
            if (paints_.paints == paintsBefore) ++turnsWithoutPaint;
        }
        const Summary all = Summarise(total);
        std::printf("%s n=%d median_us=%.1f p90_us=%.1f\n", name, turns, all.median, all.p90);
        if (turnsWithoutPaint != 0) {
            std::fprintf(stderr, "tamrivo_turn_timer: %ld %s samples saw no repaint\n", turnsWithoutPaint, name);
            failed_ = true;
        }
    }

    // An arrow key to the end of the repaint of the two cells it concerns: right and left in
    // turn, so that every press moves the cursor.
    void MoveCursor(int moves, const char* name)
    {
        if (window_.View().CursorCell() == 0) Key(Qt::Key_Right);  // shows it, untimed
        QCoreApplication::processEvents();
        const bool atRightEdge = tamrivo::ColumnOf(window_.View().CursorCell()) == tamrivo::RowLength;
        std::vector<double> total;
        total.reserve(static_cast<std::size_t>(moves));
        long movesNotRepaintingTwoCells = 0;
        for (int m = 0; m < moves; ++m) {
            const long paintsBefore = paints_.paints;
            const Clock::time_point start = Clock::now();
            Key((m % 2 == 0) != atRightEdge ? Qt::Key_Right : Qt::Key_Left);
            QCoreApplication::processEvents();
            total.push_back(MicrosecondsSince(start));
            if (paints_.paints - paintsBefore != 2) ++movesNotRepaintingTwoCells;
        }
        const Summary all = Summarise(total);
        std::printf("%s n=%d median_us=%.1f p90_us=%.1f\n", name, moves, all.median, all.p90);
        if (movesNotRepaintingTwoCells != 0) {
            std::fprintf(stderr, "tamrivo_turn_timer: %ld %s samples did not repaint two cells\n",
                         movesNotRepaintingTwoCells, name);
            failed_ = true;
        }
    }

    // A size command relays all 121 cells; timed to the end of the repaint like a turn.
    void ChangeSizes(int changes)
    {
        struct Change {
            const char* name;
            const char* item;
        };
        const Change sizeCommands[] = {{"size_to_56", "mnuSize56"}, {"size_to_28", "mnuSize28"}};
        std::vector<double> samples[2];
        for (int i = 0; i < changes; ++i) {
            for (int c = 0; c < 2; ++c) {
                const long paintsBefore = paints_.paints;
                const Clock::time_point start = Clock::now();
                Choose(sizeCommands[c].item);
                QCoreApplication::processEvents();
                samples[c].push_back(MicrosecondsSince(start));
                if (paints_.paints == paintsBefore) failed_ = true;
            }
        }
        Choose("mnuSize42");
        QCoreApplication::processEvents();
        for (int c = 0; c < 2; ++c) {
            const Summary s = Summarise(samples[c]);
            std::printf("%s n=%d median_us=%.1f p90_us=%.1f\n", sizeCommands[c].name, changes, s.median, s.p90);
        }
        if (failed_) std::fprintf(stderr, "tamrivo_turn_timer: a size change saw no repaint\n");
    }

    // Chooses the menu item of that name, as a click on it would.
    void Choose(const char* item)
    {
        QAction* action = window_.findChild<QAction*>(QLatin1String(item));
        if (!action) {
            std::fprintf(stderr, "tamrivo_turn_timer: the window has no item %s\n", item);
            std::exit(1);
        }
        action->trigger();
    }

    bool Failed() const { return failed_; }

private:
    void Key(Qt::Key key) { QTest::keyClick(window_.windowHandle(), key); }

    // Walks the cursor to cell `index` with the arrows, rows first, and lets it repaint.
    void MoveCursorTo(int index)
    {
        const tamrivo::BoardView& view = window_.View();
        if (view.CursorCell() == 0) Key(Qt::Key_Right);
        while (tamrivo::RowOf(view.CursorCell()) != tamrivo::RowOf(index)) {
            Key(tamrivo::RowOf(view.CursorCell()) < tamrivo::RowOf(index) ? Qt::Key_Down : Qt::Key_Up);
        }
        while (view.CursorCell() != index) Key(view.CursorCell() < index ? Qt::Key_Right : Qt::Key_Left);
        QCoreApplication::processEvents();
    }

    tamrivo::TimeOfDayRandom random_;
    tamrivo::frmMain window_;
    Player player_;
    PaintCounter paints_;
    bool failed_ = false;
};

int ParseCount(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 10'000'000) {
        std::fprintf(stderr, "tamrivo_turn_timer: not a count: %s\n", text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char* argv[])
{
    int turns = 20000;
    int sizeChanges = 300;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--turns") {
            turns = ParseCount(argv[i + 1]);
        } else if (option == "--size-changes") {
            sizeChanges = ParseCount(argv[i + 1]);
        } else if (option == "--seed") {
            seed = static_cast<unsigned>(ParseCount(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: %s [--turns N] [--size-changes N] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s [--turns N] [--size-changes N] [--seed S]\n", argv[0]);
        return 2;
    }

    // Timed in process, without a display server in the way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench(seed);

    bench.PlayTurns(std::max(1, turns / 20), "warm_up");
    bench.Choose("mnuDrelkB");
    bench.PlayTurns(turns, "smart_turn");
    bench.Choose("mnuDrelkA");
    bench.PlayTurns(turns, "random_turn");
    bench.Choose("mnuDrelkB");
    bench.PlayTurnsByKeyboard(turns, "key_turn");
    bench.MoveCursor(turns, "cursor_move");
    bench.ChangeSizes(sizeChanges);
    return bench.Failed() ? 1 : 0;
}
