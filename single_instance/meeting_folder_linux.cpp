// SPDX-License-Identifier: MIT
#include "single_instance/meeting_folder_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrivo {

namespace {

// A folder of this user's that no one else may enter: what the XDG rules ask of a runtime folder.
bool IsPrivate(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// A link to such a folder is followed, as Qt follows it.
int OpenRuntimeFolder()
{
    const char* path = std::getenv("XDG_RUNTIME_DIR");
    if (path == nullptr || *path == '\0') return -1;
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && !IsPrivate(folder)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// Where Qt would make its own, as QDir::tempPath finds it.
const char* TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string Reason(const char* what, int error) { return std::string(what) + " (" + std::strerror(error) + ")"; }

// Everyone may make names in the temporary folder, so what is there under our name is used only
// if it is a folder, not a link to one, of this user's and open to no one else.
bool OpenMadeFolder(MeetingFolder& meeting, std::string& whyNot)
{
    const std::string temporary = TemporaryFolder();
    std::snprintf(meeting.name, sizeof meeting.name, "tamrivo-%u", static_cast<unsigned>(::geteuid()));
    const std::string path = temporary + "/" + meeting.name;
    meeting.temporary = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (meeting.temporary < 0) {
        whyNot = Reason(("no temporary folder " + temporary).c_str(), errno);
        return false;
    }
    if (::mkdirat(meeting.temporary, meeting.name, 0700) != 0 && errno != EEXIST) {
        whyNot = Reason(("cannot make " + path).c_str(), errno);
        return false;
    }
    meeting.folder = ::openat(meeting.temporary, meeting.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (meeting.folder < 0) {
        whyNot = Reason((path + " is no folder").c_str(), errno);
        return false;
    }
    if (!IsPrivate(meeting.folder)) {
        whyNot = path + " is not this user's alone";
        return false;
    }
    return true;
}

}  // namespace

MeetingFolder OpenMeetingFolder(std::string& whyNot)
{
    MeetingFolder meeting;
    meeting.folder = OpenRuntimeFolder();
    if (meeting.folder >= 0 || OpenMadeFolder(meeting, whyNot)) return meeting;
    CloseMeetingFolder(meeting);
    return meeting;
}

void RemoveMadeFolder(const MeetingFolder& meeting) noexcept
{
    if (meeting.temporary >= 0) ::unlinkat(meeting.temporary, meeting.name, AT_REMOVEDIR);
}

void CloseMeetingFolder(MeetingFolder& meeting) noexcept
{
    for (int* fd : {&meeting.folder, &meeting.temporary}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace tamrivo
