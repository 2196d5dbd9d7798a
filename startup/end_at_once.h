// SPDX-License-Identifier: MIT
// The end of a start that cannot go on, or of a program that must end now.
#pragma once

namespace tamrivo {

// Ends the program with `status` without running a destructor or an exit hook, first removing
// what the start made for itself: the private runtime folder and the one-copy lock's file.
// Safe in a signal handler.
[[noreturn]] void EndAtOnce(int status) noexcept;

}  // namespace tamrivo
