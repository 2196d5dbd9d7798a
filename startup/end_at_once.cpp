// SPDX-License-Identifier: MIT
#include "startup/end_at_once.h"

#include "single_instance/single_instance.h"
#ifndef _WIN32
#include "startup/runtime_folder.h"
#endif

#include <cstdlib>

namespace tamrivo {

// Clears away by hand what the start left behind, since std::_Exit runs no destructor that could
// do it later.
void EndAtOnce(int status) noexcept
{
#ifndef _WIN32
    RemoveStartUpRuntimeFolder();
#endif
    SingleInstance::ForgetLockFile();
    std::_Exit(status);
}

}  // namespace tamrivo
