// SPDX-License-Identifier: MIT
#include "accessibility/spoken_board.h"

#include "rules/distance_field.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

// The way the cat faces, for each of its six codes from CatUpRight on: where it last moved.
constexpr std::array<const char*, 6> Facing{
    "вверх и вправо", "вправо", "вниз и вправо", "вниз и влево", "влево", "вверх и влево",
};

// The six neighbours by the words of the board, in the order the rules walk them.
constexpr std::array<const char*, 6> NeighbourWords{
    "слева", "справа", "вверху слева", "вверху справа", "внизу слева", "внизу справа",
};

QString Steps(int count)
{
    const int last = count % 10;
    const bool teen = count % 100 >= 11 && count % 100 <= 14;
    const char* word = !teen && last == 1 ? "шаг" : !teen && last >= 2 && last <= 4 ? "шага" : "шагов";
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

}  // namespace

QString Place(int index)
{
    return QStringLiteral("ряд %1, место %2").arg(RowOf(index)).arg(ColumnOf(index));
}

QString CellName(int index, int code)
{
    if (code == Free) return Place(index) + QStringLiteral(": свободно");
    if (code == Blocked) return Place(index) + QStringLiteral(": занято");
    if (IsCatCode(code)) {
        return Place(index) + QStringLiteral(": котик, смотрит ") + QString::fromUtf8(Facing[static_cast<std::size_t>(code - CatUpRight)]);
    }
    return Place(index);  // not painted yet
}

// A sighted player sees the end of a game as a vanished cat or one that stays put; a blind
// player needs the words, where the cat went after each turn, whether it stands on the edge
// (one move from escaping) and, at the end, how to go on.
QString PlayState(const GameState& state)
{
    if (state.CatCell != 0) {
        return QStringLiteral("Игра идёт, котик: ") + Place(state.CatCell) +
               (IsBorderCell(state.CatCell) ? QStringLiteral(", на краю") : QString());
    }
    const bool caught = std::any_of(state.Board.begin(), state.Board.end(), IsCatCode);
    return (caught ? QStringLiteral("Котик пойман, игра окончена") : QStringLiteral("Котик убежал, игра окончена")) +
           QStringLiteral(". Новая игра: F2 или Return");
}

// All a sighted player takes in at a glance around the cat, in one utterance: its place, the
// edge, its six neighbours and how many free cells its shortest way to the edge crosses, by
// the same distance field the smart cat follows.
QString CatSurroundings(const GameState& state)
{
    if (state.CatCell == 0) return PlayState(state);
    const int cat = state.CatCell;
    QString said = QStringLiteral("Котик: ") + Place(cat) + (IsBorderCell(cat) ? QStringLiteral(", на краю") : QString());
    if (IsBorderCell(cat)) return said + QStringLiteral(". Следующим ходом убежит");
    const CellArray distance = BuildDistanceField(state.Board);
    int nearest = UnreachableDistance;
    QStringList around;
    for (std::size_t d = 0; d < Neighbours.size(); ++d) {
        const int next = cat + Neighbours[d].Delta(RowOf(cat));
        const bool free = state.Board[next] == Free;
        around << QString::fromUtf8(NeighbourWords[d]) + (free ? QStringLiteral(" свободно") : QStringLiteral(" занято"));
        if (free) nearest = std::min<int>(nearest, distance[next]);
    }
    said += QStringLiteral(". ") + around.join(QStringLiteral(", "));
    if (nearest >= UnreachableDistance) return said + QStringLiteral(". Пути к краю нет");
    return said + QStringLiteral(". До края ") + Steps(nearest);
}

// The board in words, row by row: only what is not free, and the shift of the even rows that
// decides who neighbours whom.
QString WholeBoard(const GameState& state)
{
    QStringList rows{QStringLiteral("Чётные ряды сдвинуты вправо на полклетки")};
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

}  // namespace tamrivo
