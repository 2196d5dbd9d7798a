// SPDX-License-Identifier: MIT
// A runtime folder on a small file system of its own that can be filled to the last block and
// inode, as a runtime folder (a tmpfs of a few per cent of the memory) can be filled by anything.
#pragma once

#include <string>

namespace tamrivo::testing {

// Needs root. The file system is mounted in a mount namespace of the calling thread's own, so
// that neither the machine nor other tests see it, nor keep it if the test ends early; the
// copies of the game that the thread starts see it.
class FullableFolder {
public:
    // Mounts a tmpfs of mode 0700 over the folder at `path`.
    explicit FullableFolder(const std::string& path);
    ~FullableFolder();
    FullableFolder(const FullableFolder&) = delete;
    FullableFolder& operator=(const FullableFolder&) = delete;

    bool Mounted() const { return mounted_; }

    // Writes until no block nor inode is left; true once the file system is full.
    bool Fill() const;

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace tamrivo::testing
