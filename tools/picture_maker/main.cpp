// SPDX-License-Identifier: MIT
// tamrivo_picture_maker FOLDER: draws the cell pictures and the icon and writes them under FOLDER.
#include "assets/picture_table.h"
#include "file_writers.h"
#include "icon_art.h"
#include "picture_art.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace tamrivo::maker;

// Names the failed path on stderr and leaves it to the caller whether to go on.
bool Write(const std::filesystem::path& path, const Bytes& bytes)
{
    if (WriteFile(path, bytes)) return true;
    std::fprintf(stderr, "tamrivo_picture_maker: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // argc counts the program name too, so one folder makes 2. Exit code 2 means wrong usage, 1 a
    // failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamrivo_picture_maker FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    bool ok = true;

    const auto sets = MakeCellPictures();
    for (std::size_t s = 0; s < tamrivo::StoredSets.size(); ++s) {
        const std::filesystem::path setFolder = folder / "cells" / std::to_string(tamrivo::StoredSets[s].width);
        for (std::size_t code = 0; code < tamrivo::PictureCount; ++code) {
            // Write stands left of && so that it still runs once ok is false: after one failed
            // picture the rest are still attempted, and ok stays false to the end.
            ok = Write(setFolder / (std::string(tamrivo::PictureNames[code]) + ".bmp"), BmpFile(sets[s][code])) && ok;
        }
    }

    const std::vector<IconImage> icons = MakeIconImages();
    ok = Write(folder / "icon" / "tamrivo.ico", IcoFile(icons)) && ok;
    for (const IconImage& icon : icons) {
        // The name takes the image's own width, so the 16-pixel icon becomes tamrivo-16.png.
        ok = Write(folder / "icon" / ("tamrivo-" + std::to_string(icon.colour.width) + ".png"), PngFile(icon)) && ok;
    }
    return ok ? 0 : 1;
}
