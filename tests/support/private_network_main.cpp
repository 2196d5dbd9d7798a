// SPDX-License-Identifier: MIT
// Test main that first moves the test program into a network namespace of its own.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sched.h>
#include <unistd.h>

// Abstract Unix socket names (the X servers', and those that the one-copy tests squat) belong
// to the network namespace. In a namespace of its own a test program and the copies it starts
// meet neither the programs someone uses on this machine nor the tests running in parallel.
// Every test program that starts the game, or takes the one-copy lock itself, uses this main.

namespace {

bool WriteProcFile(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

// As root a new network namespace is enough. Otherwise a user namespace comes with it, and
// this user's id (and group) are mapped onto themselves, so files and ids look as before.
bool EnterPrivateNetwork(std::string& why)
{
    if (::unshare(CLONE_NEWNET) == 0) return true;
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") || !WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1")) {
        why = "cannot map the user id into the new user namespace";
        return false;
    }
    return true;
}

bool OnlyListsTheTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything can start a thread: unshare() refuses a new user namespace after that.
    // Listing the tests (as the build does) starts no game and needs no namespace.
    if (std::string why; !OnlyListsTheTests(argc, argv) && !EnterPrivateNetwork(why)) {
        std::fprintf(stderr, "%s: cannot enter a network namespace of its own (%s); run it as root or allow "
                             "unprivileged user namespaces\n", argv[0], why.c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
