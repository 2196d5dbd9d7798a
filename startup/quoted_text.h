// SPDX-License-Identifier: MIT
// Text from the environment, made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tamrivo {

// `text` in double quotes, every byte outside printable ASCII written as \xNN and every quote and
// backslash escaped: what a variable holds reaches the terminal as characters to read, never as
// a control sequence.
std::string Quoted(std::string_view text);

}  // namespace tamrivo
