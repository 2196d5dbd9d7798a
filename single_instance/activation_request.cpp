// SPDX-License-Identifier: MIT
#include "single_instance/activation_request.h"

#include <charconv>
#include <cstdlib>

namespace tamrivo {

namespace {

// "tamrivo-activate", then one line per id given: "x11 ID" or "wayland TOKEN".
constexpr std::string_view Heading = "tamrivo-activate\n";
// The trailing space is part of the word, so the id begins right after it and TakeLine need not
// skip a separator.
constexpr std::string_view X11Word = "x11 ";
constexpr std::string_view WaylandWord = "wayland ";

// Plain ASCII ranges keep the answer independent of the locale. Space and newline fail, so an id
// that passed cannot split or end its line in the encoded text.
bool IsSafeCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_.:;/|{}~@+").find(c) != std::string_view::npos;
}

std::string SafeEnvironmentId(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || !IsSafeActivationId(value)) return {};
    return value;
}

// Takes one "WORD ID\n" line off the front of `text` into `id`; false if the line is another.
bool TakeLine(std::string_view& text, std::string_view word, std::string& id)
{
    if (!text.starts_with(word)) return false;
    // The word holds no newline, so a match lies at or past its end and the length below cannot
    // wrap. For "x11 ab\n", end is 6 and the id is the 2 characters from position 4.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view value = text.substr(word.size(), end - word.size());
    if (value.empty() || !IsSafeActivationId(value)) return false;
    id = value;
    text.remove_prefix(end + 1);
    return true;
}

}  // namespace

ActivationRequest ActivationRequestFromEnvironment()
{
    return {SafeEnvironmentId("DESKTOP_STARTUP_ID"), SafeEnvironmentId("XDG_ACTIVATION_TOKEN")};
}

// Ids are written unchecked, and Decode refuses the whole text if one is unsafe. With both ids
// empty only the heading remains, which decodes to an empty request. Two ids of 255 characters
// give 17 + 260 + 264 = 541 bytes, within the limit.
std::string Encode(const ActivationRequest& request)
{
    std::string text(Heading);
    if (!request.x11StartupId.empty()) text.append(X11Word).append(request.x11StartupId).append("\n");
    if (!request.waylandToken.empty()) text.append(WaylandWord).append(request.waylandToken).append("\n");
    return text;
}

std::optional<ActivationRequest> Decode(std::string_view text)
{
    if (text.size() > MaxActivationRequestLength || !text.starts_with(Heading)) return std::nullopt;
    text.remove_prefix(Heading.size());
    ActivationRequest request;
    // Each line at most once, in the order that Encode writes them.
    if (text.starts_with(X11Word) && !TakeLine(text, X11Word, request.x11StartupId)) return std::nullopt;
    if (text.starts_with(WaylandWord) && !TakeLine(text, WaylandWord, request.waylandToken)) return std::nullopt;
    // What is left here is a repeated line, an x11 line after the wayland one, or unknown text.
    if (!text.empty()) return std::nullopt;
    return request;
}

bool IsSafeActivationId(std::string_view id)
{
    if (id.empty() || id.size() > MaxActivationIdLength) return false;
    for (const char c : id) {
        if (!IsSafeCharacter(c)) return false;
    }
    return true;
}

std::uint32_t StartupIdTime(std::string_view startupId)
{
    constexpr std::string_view Mark = "_TIME";
    const std::size_t at = startupId.rfind(Mark);
    if (at == std::string_view::npos) return 0;
    const std::string_view digits = startupId.substr(at + Mark.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // Digits must run to the end: "_TIME42" gives 42, while "_TIME42a", a sign or a value beyond
    // 32 bits gives 0.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
    return time;
}

}  // namespace tamrivo
