#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the hand-made seed inputs of corpus/: commands first, then the random values the rules
# will draw, last-drawn first, so that the first draw takes the input's final three bytes.
import pathlib

STEPS = 1 << 24
TOP = STEPS - 1  # u = 1 - 2^-24, the largest value a draw can get


def cell(c):
    """The value that draws cell c (1..121) in a new game's scatter."""
    return ((c - 1) * STEPS + STEPS // 2) // 121


def count(n):
    """The value that makes a new game block n cells (3..14)."""
    return ((n - 3) * STEPS + STEPS // 2) // 12


def click(c):
    return [c]


def raw_click(index):
    return [0xE0, index & 0xFF, (index >> 8) & 0xFF]


def neighbour_click(direction):
    return [0x80 + direction]


RANDOM_CAT = [0xF0]
SMART_CAT = [0xF1]
NEW_GAME = [0xF8]


def seed(commands, draws):
    data = bytes(b for command in commands for b in command)
    for v in reversed(draws):
        data += bytes([v & 0xFF, (v >> 8) & 0xFF, v >> 16])
    return data


def scatter(cells):
    return [count(len(cells))] + [cell(c) for c in cells]


SEEDS = {
    # The smart cat runs left from the centre to cell 56 in five moves and escapes at the next
    # click; the click after that starts a game with the largest scatter (14 cells, 121 first,
    # a redraw of the centre and of 121), then an off-board click is ignored.
    "escape": seed(
        [click(c) for c in (115, 116, 117, 118, 119, 120, 5)] + [RANDOM_CAT, click(127)],
        scatter([1, 2, 3]) + [0] * 5
        + [TOP, TOP, cell(61), TOP] + [cell(c) for c in range(4, 17)],
    ),
    # The scatter walls in the centre, so the first click catches the cat without a move; an
    # off-board click must not start a new game, an on-board one does; then a new game mid-game.
    "capture_at_start": seed(
        [click(5), SMART_CAT, raw_click(200), click(5), NEW_GAME],
        scatter([60, 62, 50, 51, 72, 73]) + scatter([1, 2, 3]) + scatter([7, 8, 9]),
    ),
    # Only 62 is open next to the centre: the smart cat steps there and back (no border cell is
    # reachable), then blocking 62 catches it on 61; an off-board click after the capture is
    # ignored, and a click on the caught cat starts a new game.
    "walled_in": seed(
        [click(5), click(6), click(62), click(0), click(61)],
        scatter([50, 51, 52, 60, 63, 72, 73, 74]) + [STEPS // 2, 0] + scatter([1, 2, 3]),
    ),
    # The random cat with draws at both ends of the range, then a switch back to the smart cat.
    "random_cat": seed(
        [RANDOM_CAT, neighbour_click(0), neighbour_click(1), SMART_CAT, click(16), NEW_GAME],
        scatter([1, 2, 3]) + [TOP, 0, STEPS // 2] + scatter([1, 2, 3]),
    ),
    # Clicks off the board at both ends of the 16-bit range and just past it, then one on 121
    # that the cat answers, and one on a blocked cell.
    "off_board": seed(
        [raw_click(i) for i in (0, -1, 122, 32767, -32768)] + [click(0), click(122), click(127)]
        + [raw_click(121), raw_click(1)],
        scatter([1, 2, 3]) + [0],
    ),
}

if __name__ == "__main__":
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (corpus / name).write_bytes(data)
