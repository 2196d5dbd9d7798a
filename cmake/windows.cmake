# SPDX-License-Identifier: MIT
# Settings of the Windows build: programs that carry their own runtime and run under Wine here.

# Static libstdc++, libgcc and winpthread: each program runs with no DLL beside it, and the
# test programs can be started by CTest without a runtime on Wine's path.
add_link_options(-static)

# Each function and datum in its own section, so the linker drops what the game never calls:
# most of the static Qt.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)

# No build time in the program file's header: the same source gives the same file.
add_link_options(-Wl,--no-insert-timestamp)

# Test programs are listed when CTest runs them under Wine, not while building, so the build
# needs neither Wine nor a display.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
find_program(TAMRIVO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAMRIVO_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMRIVO_WINE64})
endif()
