// SPDX-License-Identifier: MIT
// The runtime folder the toolkit is given while it starts (docs/design/startup.md).
#pragma once

#include <optional>
#include <string>

namespace tamrivo {

// Qt asks for the runtime folder ($XDG_RUNTIME_DIR) while it starts, and where that is unset or
// unusable to it (a link too) it makes one in the temporary folder and leaves it there for good.
// Until this is destroyed, XDG_RUNTIME_DIR names a folder Qt takes as it is: the session's own,
// the folder a link to a usable one leads to, or else a new, empty, private folder that is
// removed however the start ends. The variable is then put back as it was.
class StartUpRuntimeFolder {
public:
    StartUpRuntimeFolder();
    ~StartUpRuntimeFolder();
    StartUpRuntimeFolder(const StartUpRuntimeFolder&) = delete;
    StartUpRuntimeFolder& operator=(const StartUpRuntimeFolder&) = delete;

private:
    bool replaced_ = false;
    std::optional<std::string> given_;
};

// Removes the private folder, if there is one now. Safe in a signal handler, and for a start
// that ends before the folder's owner is destroyed.
void RemoveStartUpRuntimeFolder();

}  // namespace tamrivo
