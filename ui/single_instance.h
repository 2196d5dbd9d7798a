// SPDX-License-Identifier: MIT
// One running copy per user, held by a lock file in the user's private runtime folder.
#pragma once

#include <QLockFile>
#include <QString>

namespace tamrivo {

class SingleInstance {
public:
    SingleInstance();

    // True when no other copy of this user's holds the lock; it is then ours until we end.
    // A lock left by a copy that crashed or was killed is taken over.
    bool TryAcquire();

private:
    QLockFile lock_;
};

// The lock's path: in $XDG_RUNTIME_DIR (or Qt's private per-user fallback), never shared
// between users.
QString LockFilePath();

}  // namespace tamrivo
