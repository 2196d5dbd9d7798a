// SPDX-License-Identifier: MIT
// The folder where one user's copies of the game meet on Linux, which no other user may enter.
#pragma once

#include <string>

namespace tamrivo {

// The session's runtime folder ($XDG_RUNTIME_DIR) when it is this user's and open to no one
// else. Otherwise, since ssh, sudo -u and cron often give none, "tamrivo-<uid>" in the temporary
// folder, made 0700 for the purpose and removed again by the last copy that used it.
struct MeetingFolder {
    int folder = -1;     // the open folder; -1 when there is none
    int temporary = -1;  // the temporary folder, for a folder made in it; -1 for the runtime folder
    char name[32] = {};  // the made folder's name in `temporary`
};

// Opens the folder, making it in the temporary folder if need be. Without one, `folder` is -1
// and `whyNot` says why in a few words.
MeetingFolder OpenMeetingFolder(std::string& whyNot);

// Removes a made folder if it is empty (another start may have put its lock in it meanwhile);
// nothing for the runtime folder. Safe in a signal handler.
void RemoveMadeFolder(const MeetingFolder& meeting) noexcept;

void CloseMeetingFolder(MeetingFolder& meeting) noexcept;

}  // namespace tamrivo
