// SPDX-License-Identifier: MIT
#include "startup/runtime_folder.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrivo {

namespace {

constexpr char Variable[] = "XDG_RUNTIME_DIR";

// The private folder while it exists, for removal from anywhere, a signal handler included.
char made[PATH_MAX] = {};
volatile std::sig_atomic_t madeExists = 0;

// What Qt accepts without making anything: a folder, not a link to one, of this user, that no
// one else may enter (the XDG base directory rules, which Qt checks).
bool IsUsable(const char* folder)
{
    struct stat info {};
    return folder != nullptr && *folder != '\0' && ::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// Where a link leads, if that is a folder Qt accepts: Wayland and D-Bus find their sockets
// through the link, so the folder it leads to is the session's runtime folder.
std::optional<std::string> LinkedFolder(const char* given)
{
    if (given == nullptr || *given == '\0') return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(given, resolved) == nullptr || !IsUsable(resolved)) return std::nullopt;
    return std::string(resolved);
}

// Where Qt would make its own: the temporary folder, as QDir::tempPath finds it.
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A new private folder, known to RemoveStartUpRuntimeFolder from the moment it exists: a
// termination request is held back until then.
bool MakePrivateFolder()
{
    const std::string name = TemporaryFolder() + "/tamrivo-XXXXXX";
    if (name.size() >= sizeof made) return false;
    sigset_t quit, before;
    sigemptyset(&quit);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quit, signal);
    pthread_sigmask(SIG_BLOCK, &quit, &before);
    std::memcpy(made, name.c_str(), name.size() + 1);
    // mkdtemp makes it 0700; where the temporary folder cannot be written, Qt could not make
    // one there either.
    const bool madeOne = ::mkdtemp(made) != nullptr;
    madeExists = madeOne ? 1 : 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return madeOne;
}

}  // namespace

void RemoveStartUpRuntimeFolder()
{
    if (!madeExists) return;
    madeExists = 0;
    ::rmdir(made);
}

StartUpRuntimeFolder::StartUpRuntimeFolder()
{
    const char* given = std::getenv(Variable);
    if (IsUsable(given)) return;
    if (given != nullptr) given_ = given;
    if (const std::optional<std::string> linked = LinkedFolder(given)) {
        ::setenv(Variable, linked->c_str(), 1);
    } else if (MakePrivateFolder()) {
        ::setenv(Variable, made, 1);
    } else {
        return;
    }
    replaced_ = true;
}

StartUpRuntimeFolder::~StartUpRuntimeFolder()
{
    if (!replaced_) return;
    RemoveStartUpRuntimeFolder();
    if (given_) {
        ::setenv(Variable, given_->c_str(), 1);
    } else {
        ::unsetenv(Variable);
    }
}

}  // namespace tamrivo
