// SPDX-License-Identifier: MIT
// One running copy per user, marked by an object that the kernel holds for the process.
#pragma once

#include <cstdint>

namespace tamrivo {

// Plain C++ with no toolkit, so that it runs before the window system is touched. Linux keeps
// the mark in single_instance_linux.cpp, Windows in single_instance_windows.cpp.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False only when a live copy of the same user already runs. When the check cannot be
    // made at all the answer is true: a failed check must never keep the player out. After a
    // true answer the mark is ours until this object or the process ends, however it ends.
    bool TryAcquire();

private:
    // A socket descriptor on Linux, a mutex handle on Windows; NotHeld before TryAcquire.
    static constexpr std::intptr_t NotHeld = -1;
    std::intptr_t held_ = NotHeld;
};

}  // namespace tamrivo
