// SPDX-License-Identifier: MIT
// Someone who tries to turn the game's one-copy check against the player: another user (or the
// player's own processes) taking a name the game once used, flooding the game's socket, or
// forging the lines that the kernel's socket table prints.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tamrivo::testing {

constexpr uid_t Nobody = 65534;

// A child forked from the test program that acts as user `user` (root changes to it; the
// player's own id needs no change) and is killed when this ends. The child runs system calls
// only, as a child of a program with threads must.
class Intruder {
public:
    Intruder() = default;
    ~Intruder() { End(); }
    Intruder(const Intruder&) = delete;
    Intruder& operator=(const Intruder&) = delete;

    // Binds the abstract name that user `player`'s copies once used, "@tamrivo-<uid>", and
    // listens on it; with `fullQueue`, its queue is then full, so that connect() answers EAGAIN.
    bool HoldTheName(uid_t user, uid_t player, bool fullQueue);

    // Binds filesystem sockets in a folder of its own whose paths, as /proc/net/unix prints
    // them, add a line saying that socket `inode` listens on user `player`'s abstract name. True
    // once such a line stands ahead of every true line for that name.
    bool ForgeTableLines(uid_t user, uid_t player, unsigned long inode);

    // Connects and closes at once, as fast as it can, to each of `addresses` in turn (abstract
    // names start with '@', paths are sockets in folders); true once it has gone round them
    // `rounds` times, with `reachedNone` set if not one of its connections got through to a
    // socket: made, or turned away only because the socket's queue was full.
    bool Flood(uid_t user, const std::vector<std::string>& addresses, long rounds = 4096, bool* reachedNone = nullptr);

    void End();

private:
    bool Started(uid_t user, void (*act)(const void*, int), const void* data);

    pid_t pid_ = 0;
    char told_ = 0;       // what the child said once in place
    std::string folder_;  // the forged sockets' folder
};

// The inode of socket `fd`.
unsigned long SocketInode(int fd);

// The inode of the first socket that /proc/net/unix shows as listening on `name` ("@tamrivo-0"),
// as a reader of that text would take it; 0 if none.
unsigned long FirstListenerInTheTable(const std::string& name);

}  // namespace tamrivo::testing
