// SPDX-License-Identifier: MIT
#include "startup/runtime_folder.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace tamrivo {

namespace {

constexpr char Variable[] = "XDG_RUNTIME_DIR";

// What Qt accepts without making anything: a folder, not a link to one, of this user, that no
// one else may enter (the XDG base directory rules, which Qt checks).
bool IsUsable(const char* folder)
{
    struct stat info {};
    return folder != nullptr && *folder != '\0' && ::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// Where Qt would make its own: the temporary folder, as QDir::tempPath finds it.
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

StartUpRuntimeFolder::StartUpRuntimeFolder()
{
    const char* given = std::getenv(Variable);
    if (IsUsable(given)) return;
    if (given != nullptr) given_ = given;
    std::string name = TemporaryFolder() + "/tamrivo-XXXXXX";
    // mkdtemp makes it 0700; where the temporary folder cannot be written, Qt could not make
    // one there either.
    if (::mkdtemp(name.data()) == nullptr) return;
    folder_ = name;
    ::setenv(Variable, folder_.c_str(), 1);
}

StartUpRuntimeFolder::~StartUpRuntimeFolder()
{
    if (folder_.empty()) return;
    ::rmdir(folder_.c_str());
    if (given_) {
        ::setenv(Variable, given_->c_str(), 1);
    } else {
        ::unsetenv(Variable);
    }
}

}  // namespace tamrivo
