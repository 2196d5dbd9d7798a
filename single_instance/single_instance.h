// SPDX-License-Identifier: MIT
// One running copy per user, marked by what the kernel holds for the process; starting the game
// again brings the running copy's window to the front instead of opening a second one.
#pragma once

#include <cstdint>

class QWidget;

namespace tamrivo {

// The check is plain C++ with no toolkit, so that it runs before the window system is touched:
// single_instance_linux.cpp and single_instance_windows.cpp. The running copy's side, which
// answers later starts once its window exists, uses Qt: later_starts_linux.cpp and
// later_starts_windows.cpp.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False only when a live copy of the same user already runs; that copy is then asked to
    // bring its window forward, without waiting for it to do so (a start that cannot ask it
    // says why in one line). When the check cannot be made
    // at all the answer is true: a failed check must never keep the player out. After a true
    // answer the mark is ours until this object or the process ends, however it ends.
    bool TryAcquire();

    // From now on every later start of this user's brings `window` to the front: shown if it
    // was minimised, raised and activated. Starts that came before wait and are answered now.
    // Does nothing unless TryAcquire took the mark. The answering lives with `window`, which must
    // end before this object does.
    void BringForwardOnLaterStarts(QWidget& window);

    // Removes the lock's and the socket's files (and the folder made for them, if there is one),
    // for a program that ends at once and so runs no destructor (the kernel lets go of the lock
    // itself). Safe in a signal handler.
    static void ForgetLockFile() noexcept;

private:
    // NotHeld until TryAcquire takes it. On Linux: the socket that later starts connect to
    // (held_) and the lock beside it (lock_). On Windows the mutex (held_) alone.
    static constexpr std::intptr_t NotHeld = -1;
    std::intptr_t held_ = NotHeld;
    std::intptr_t lock_ = NotHeld;
};

}  // namespace tamrivo
