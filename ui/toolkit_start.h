// SPDX-License-Identifier: MIT
// Starts the toolkit with no command line, and turns a missing window system into one plain line.
#pragma once

#include <QApplication>

#include <memory>

namespace tamrivo {

// The game reads no command line, so the toolkit is handed the program's name alone and none of
// its own options (-reverse, -display, -platform...) can act; its documented environment
// variables still do. When no window system can be opened, this prints one line on stderr that
// says so and which one was tried, and ends the program with exit status 1. From then on the
// toolkit's warnings stay unsaid.
std::unique_ptr<QApplication> StartToolkit(const char* programName);

}  // namespace tamrivo
