#!/bin/sh
# Draws the pictures into build/preview and makes enlarged PNGs and a 1:1 board to look at.
# Usage: tools/picture_maker/preview.sh [BUILD_DIR]   (default build/default)
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/default}"
out="$root/build/preview"
rm -rf "$out"
mkdir -p "$out/big"
"$build/tools/picture_maker/tamrivo_picture_maker" "$out/files"

# Every set the maker wrote, smallest first: the cell sizes and the sets for denser screens.
sets=$(find "$out/files/cells" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort -n)
largest=$(echo "$sets" | tail -n 1)

rows=""
for size in $sets; do
    for f in "$out/files/cells/$size"/*.bmp; do
        name="$(basename "$f" .bmp)"
        convert "$f" -scale "$((800 * 56 / size))%" "$out/big/$size-$name.png"
    done
    # one row of all eight codes at 1:1, and the same row enlarged
    convert "$out/files/cells/$size"/*.bmp +append "$out/row-$size.png"
    # the same row enlarged to the largest set's size, to compare the sets' pixels
    convert "$out/row-$size.png" -filter point -resize "$((100 * largest / size))%" "$out/row-$size-as-$largest.png"
    rows="$out/row-$size.png $rows"
done
# shellcheck disable=SC2086 # the lists are meant to split into words
convert $rows -background "rgb(198,199,198)" -gravity west -append "$out/rows.png"
convert "$out/rows.png" -scale 400% "$out/rows-4x.png"

# a board of 11 x 11 cells of each set, every second row shifted by half a cell, as the game
# lays it out; the denser sets show the board as a screen of that ratio would
for size in $sets; do
    rows=""
    for r in 1 2 3 4 5 6 7 8 9 10 11; do
        cells=""
        for c in 1 2 3 4 5 6 7 8 9 10 11; do
            code=$(( (r * 7 + c * 3) % 11 ))
            [ $code -gt 1 ] && code=0
            [ $r -eq 6 ] && [ $c -ge 3 ] && [ $c -le 8 ] && code=$((c - 1))
            cells="$cells $(ls "$out/files/cells/$size/$code"-*.bmp)"
        done
        side=east
        [ $((r % 2)) -eq 0 ] && side=west
        # shellcheck disable=SC2086
        convert $cells +append -background "rgb(198,199,198)" -gravity $side -splice "$((size / 2))x0" +repage "$out/r$r.png"
        rows="$rows $out/r$r.png"
    done
    # shellcheck disable=SC2086
    convert $rows -append +repage "$out/board-$size.png"
    # shellcheck disable=SC2086
    rm -f $rows
done

for size in 16 32 48; do
    convert "$out/files/icon/tamrivo-$size.png" -background "rgb(60,90,140)" -flatten -scale "$((800 * 48 / size))%" "$out/icon-$size-big.png"
done
echo "previews in $out"
