// SPDX-License-Identifier: MIT
// Test main that first moves the test program into a network namespace of its own.
#include "tests/support/skips.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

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

// Without a namespace of its own a test could meet a game that someone plays on this machine, so
// none runs: each says why in one line, as a skip (a failure where skips are failures).
class WithoutPrivateNetwork : public ::testing::Environment {
public:
    explicit WithoutPrivateNetwork(std::string why) : why_(std::move(why)) {}
    void SetUp() override
    {
        const std::string line = "this machine gives no network namespace of its own (" + why_ +
                                 "); run as root or allow unprivileged user namespaces";
        if (tamrivo::testing::SkipsAreFailures()) GTEST_FAIL() << line;
        GTEST_SKIP() << line;
    }

private:
    std::string why_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Before anything can start a thread: unshare() refuses a new user namespace after that.
    // Listing the tests (as the build does) starts no game and needs no namespace.
    std::string why;
    const bool isolated = OnlyListsTheTests(argc, argv) || EnterPrivateNetwork(why);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!isolated) ::testing::AddGlobalTestEnvironment(new WithoutPrivateNetwork(why));
    return RUN_ALL_TESTS();
}
