#!/usr/bin/env bash
# Sourced, not run.
# SPDX-License-Identifier: MIT
# What a configured build says of its packages, for the scripts that look for them by name.
# Source it, then: release_setting BUILD_DIR CPACK_PACKAGE_FILE_NAME (or another CPack setting).
release_setting() {
    sed -n "s/^set($2 \"\\(.*\\)\")\$/\\1/p" "$1/CPackConfig.cmake"
}
