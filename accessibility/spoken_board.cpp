// SPDX-License-Identifier: MIT
#include "accessibility/spoken_board.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

// Where a cat that moved came from, for each of its six codes from CatUpRight on: the side of the
// cell it left, in the words that also name its neighbours.
constexpr std::array<const char*, 6> CameFrom{
    "снизу слева", "слева", "сверху слева", "сверху справа", "справа", "снизу справа",
};

// A free edge cell next to the cat: its next move puts it on the edge, and the one after that out.
bool OneMoveFromTheEdge(const GameState& state)
{
    const int cat = state.CatCell;
    if (IsBorderCell(cat)) return false;
    return std::any_of(Neighbours.begin(), Neighbours.end(), [&](const NeighbourStep& step) {
        const int next = cat + step.Delta(RowOf(cat));
        return IsBorderCell(next) && state.Board[next] == Free;
    });
}

}  // namespace

QString Counted(int count, const char* one, const char* few, const char* many)
{
    const int last = count % 10;
    const bool teen = count % 100 >= 11 && count % 100 <= 14;
    const char* word = !teen && last == 1 ? one : !teen && last >= 2 && last <= 4 ? few : many;
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

QString Place(int index)
{
    return QStringLiteral("ряд %1, место %2").arg(RowOf(index)).arg(ColumnOf(index));
}

QString CellName(int index, int code, bool catMoved)
{
    if (code == Free) return Place(index) + QStringLiteral(": свободно");
    if (code == Blocked) return Place(index) + QStringLiteral(": занято");
    if (IsCatCode(code)) {
        if (!catMoved) return Place(index) + QStringLiteral(": котик");
        return Place(index) + QStringLiteral(": котик, пришёл ") + QString::fromUtf8(CameFrom[static_cast<std::size_t>(code - CatUpRight)]);
    }
    return Place(index);  // not painted yet
}

// A sighted player sees the end of a game as a vanished cat or one that stays put; a blind
// player needs the words, where the cat went after each turn, how near the edge it stands and,
// at the end, how to go on (Enter is "Ввод" on a Russian keyboard).
QString PlayState(const GameState& state)
{
    if (state.CatCell != 0) {
        const QString edge = IsBorderCell(state.CatCell) ? QStringLiteral(", на краю")
                             : OneMoveFromTheEdge(state) ? QStringLiteral(", в шаге от края")
                                                         : QString();
        return QStringLiteral("Игра идёт, котик: ") + Place(state.CatCell) + edge;
    }
    const bool caught = std::any_of(state.Board.begin(), state.Board.end(), IsCatCode);
    return (caught ? QStringLiteral("Котик пойман, игра окончена") : QStringLiteral("Котик убежал, игра окончена")) +
           QStringLiteral(". Новая игра: F2 или Ввод");
}

// The board in words, row by row: only what is not free. The shift of the even rows, which
// decides who neighbours whom, is said once a game.
QString WholeBoard(const GameState& state, bool introduce)
{
    QStringList rows;
    if (state.CatCell == 0) rows << PlayState(state);
    if (introduce) rows << QStringLiteral("Чётные ряды сдвинуты вправо на полклетки");
    for (int row = 1; row <= RowLength; ++row) {
        QStringList blocked;
        QString cat;
        for (int column = 1; column <= RowLength; ++column) {
            const int code = state.Board[CellIndex(row, column)];
            if (code == Blocked) blocked << QString::number(column);
            if (IsCatCode(code)) cat = QStringLiteral("котик на месте ") + QString::number(column);
        }
        QStringList parts;
        if (!blocked.isEmpty()) parts << QStringLiteral("занято ") + blocked.join(QStringLiteral(", "));
        if (!cat.isEmpty()) parts << cat;
        rows << QStringLiteral("ряд %1: ").arg(row) + (parts.isEmpty() ? QStringLiteral("свободен") : parts.join(QStringLiteral("; ")));
    }
    return rows.join(QStringLiteral(". "));
}

QString BoardChanges(const CellArray& before, const GameState& state)
{
    QStringList blocked;
    for (int k = 1; k <= CellCount; ++k) {
        if (state.Board[k] == Blocked && before[k] != Blocked) blocked << Place(k);
    }
    const QString news = blocked.isEmpty() ? QStringLiteral("Нового занятого нет")
                                           : QStringLiteral("Новое занятое: ") + blocked.join(QStringLiteral("; "));
    return news + QStringLiteral(". ") + PlayState(state);
}

}  // namespace tamrivo
