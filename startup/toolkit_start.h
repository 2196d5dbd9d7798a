// SPDX-License-Identifier: MIT
// Starts the toolkit with no command line, and turns a missing or lost window system into one
// plain line.
#pragma once

#include <QApplication>

#include <memory>

namespace tamrivo {

// The game reads no command line, so the toolkit is handed the program's name alone and none of
// its own options (-reverse, -display, -platform...) can act; its documented environment
// variables still do, apart from a scale it cannot draw at (scale_settings.h). When no window
// system can be opened, or its screen's ratio is beyond what the game draws at, this prints one
// line on stderr that says so and ends the program with exit status 1; when the window system
// goes away later, the program ends with status 1 and one line says that. From then on the
// toolkit's warnings stay unsaid. See docs/design/startup.md.
std::unique_ptr<QApplication> StartToolkit(const char* programName);

}  // namespace tamrivo
