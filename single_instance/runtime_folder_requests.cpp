// SPDX-License-Identifier: MIT
#include "single_instance/runtime_folder_requests.h"

#include "single_instance/activation_request.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrivo {

namespace {

// Requests travel between processes as small files: the sender writes under the piece prefix and
// renames to the request prefix, and the receiver opens, unlinks and then reads. A piece's name
// starts with a dot, so IsRequestName rejects it until the rename. Names are resolved against the
// caller's folder descriptor, which stays open throughout.
constexpr std::string_view RequestPrefix = "tamrivo.request-";
constexpr std::string_view PiecePrefix = ".tamrivo.request-";

std::string UniqueEnding()
{
    std::uint64_t bits = 0;
    // GRND_NONBLOCK fails rather than waits while the kernel's pool is not ready; process id and
    // clock then serve, since O_EXCL in LeaveRequest catches a clash.
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        bits = static_cast<std::uint64_t>(::getpid()) << 32 ^
               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    // Sixteen hex digits and the closing zero: 1 gives 0000000000000001.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace

void LeaveRequest(int folder, std::string_view request)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string ending = UniqueEnding();
        const std::string piece = std::string(PiecePrefix) + ending;
        const int fd = ::openat(folder, piece.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a name already in use is worth another ending.
            if (errno == EEXIST) continue;
            return;
        }
        const bool whole = ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
        ::close(fd);
        if (!whole || ::renameat(folder, piece.c_str(), folder, (std::string(RequestPrefix) + ending).c_str()) != 0) {
            ::unlinkat(folder, piece.c_str(), 0);
        }
        return;
    }
}

bool IsRequestName(std::string_view name) { return name.starts_with(RequestPrefix); }

std::optional<std::string> TakeRequest(int folder, const std::string& name)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO under this name from holding
    // up the caller.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::unlinkat(folder, name.c_str(), 0);
    struct stat info {};
    // One byte over the limit, so that a longer file shows: were the limit 100, a read of 101
    // would be rejected.
    std::string text(MaxActivationRequestLength + 1, '\0');
    const ssize_t length = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                               ? ::read(fd, text.data(), text.size())
                               : -1;
    ::close(fd);
    if (length < 0 || static_cast<std::size_t>(length) > MaxActivationRequestLength) return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::string> TakeAllRequests(int folder, bool andPieces)
{
    std::vector<std::string> requests;
    // A fresh descriptor, because closedir closes the one it was given and `folder` must outlive
    // the listing.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0) ::close(listing);
        return requests;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (IsRequestName(name)) {
            if (auto request = TakeRequest(folder, name)) requests.push_back(std::move(*request));
        } else if (andPieces && name.starts_with(PiecePrefix)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::closedir(entries);
    return requests;
}

}  // namespace tamrivo
