// SPDX-License-Identifier: MIT
// What a refused start asks of the running copy: to come forward, with its launcher's activation ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamrivo {

// A launcher hands the program it starts an id of the user's action, so that the window
// manager lets the program's window take the focus: the startup-notification id on X11
// (DESKTOP_STARTUP_ID) and the xdg-activation token on Wayland (XDG_ACTIVATION_TOKEN). A
// refused start passes them on to the running copy, which shows its window instead. Empty:
// not given.
struct ActivationRequest {
    std::string x11StartupId;
    std::string waylandToken;

    bool operator==(const ActivationRequest&) const = default;
};

inline constexpr std::size_t MaxActivationIdLength = 255;
// The longest request: both ids at their longest, with the words that introduce them.
inline constexpr std::size_t MaxActivationRequestLength = 1024;

// What this process's launcher gave it. An id that is not safe is left out, as if not given.
ActivationRequest ActivationRequestFromEnvironment();

std::string Encode(const ActivationRequest& request);

// The request in `text`, or nothing when the text is anything but a whole request as Encode
// writes it: its ids come from someone else's environment and reach the window system, so
// every id is checked again here.
std::optional<ActivationRequest> Decode(std::string_view text);

// An id of at most MaxActivationIdLength characters out of letters, digits and -_.:;/|{}~@+,
// the characters that launchers use. Nothing that could end, quote or escape a value in a
// startup-notification message, and no control character, passes.
bool IsSafeActivationId(std::string_view id);

// The X server time of the user's action, which a startup-notification id carries after its
// last "_TIME"; 0 when it carries none.
std::uint32_t StartupIdTime(std::string_view startupId);

}  // namespace tamrivo
