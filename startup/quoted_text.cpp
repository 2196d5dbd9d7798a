// SPDX-License-Identifier: MIT
#include "startup/quoted_text.h"

namespace tamrivo {

// Escapes the text byte by byte, so one accented UTF-8 letter comes out as two \xNN groups.
std::string Quoted(std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text.substr(0, LongestQuotedText)) {
        // Unsigned, because a negative char shifted right would index before Hex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += Hex[byte >> 4];
            quoted += Hex[byte & 0xf];
        }
    }
    quoted += '"';
    // Counts input bytes: 64 are printed whole, 65 gain the suffix.
    if (text.size() > LongestQuotedText) quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

}  // namespace tamrivo
