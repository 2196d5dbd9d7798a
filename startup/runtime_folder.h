// SPDX-License-Identifier: MIT
// A runtime folder of the game's own while the toolkit starts, where the session gives none.
#pragma once

#include <optional>
#include <string>

namespace tamrivo {

// Qt asks for the runtime folder ($XDG_RUNTIME_DIR) while it starts, and where that is unset or
// unusable it makes one in the temporary folder and leaves it there for good. Where the session
// gives no usable one, this points XDG_RUNTIME_DIR at a new, empty, private folder until it is
// destroyed, then removes the folder and puts the variable back as it was. Nothing else is ever
// looked for in it: with no usable runtime folder there is no Wayland socket or session bus to
// find in one either.
class StartUpRuntimeFolder {
public:
    StartUpRuntimeFolder();
    ~StartUpRuntimeFolder();
    StartUpRuntimeFolder(const StartUpRuntimeFolder&) = delete;
    StartUpRuntimeFolder& operator=(const StartUpRuntimeFolder&) = delete;

private:
    std::string folder_;  // empty when the session's own is used
    std::optional<std::string> given_;
};

}  // namespace tamrivo
