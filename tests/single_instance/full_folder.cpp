// SPDX-License-Identifier: MIT
#include "tests/single_instance/full_folder.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tamrivo::testing {

namespace {

// Once per thread: a mount namespace of its own, whose mounts do not reach the machine's.
bool InMountNamespaceOfItsOwn()
{
    thread_local const bool entered =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

}  // namespace

FullableFolder::FullableFolder(const std::string& path) : path_(path)
{
    mounted_ = InMountNamespaceOfItsOwn() &&
               ::mount("tamrivo-full", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=64,mode=0700") == 0;
}

FullableFolder::~FullableFolder()
{
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool FullableFolder::Fill() const
{
    const int filler = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0) return false;
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    const bool noBlockLeft = errno == ENOSPC;
    ::close(filler);
    int fd = 0;
    for (int i = 0; (fd = ::open((path_ + "/empty-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) >= 0; ++i) {
        ::close(fd);
    }
    return noBlockLeft && errno == ENOSPC;
}

}  // namespace tamrivo::testing
