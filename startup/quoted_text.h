// SPDX-License-Identifier: MIT
// Text from the environment, made safe to print on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamrivo {

// The most of a text that is printed; no one needs more to see what was wrong with it.
constexpr std::size_t LongestQuotedText = 64;

// `text` in double quotes, every byte outside printable ASCII written as \xNN and every quote and
// backslash escaped: what a variable holds reaches the terminal as characters to read, never as
// a control sequence. A longer text is cut to its first LongestQuotedText bytes, followed by
// `...` and its whole length: "abc..."... (100000 bytes).
std::string Quoted(std::string_view text);

}  // namespace tamrivo
