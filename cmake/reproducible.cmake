# SPDX-License-Identifier: MIT
# Reproducible builds: one commit gives the same program and packages whatever folder, time,
# umask, time zone and locale it is built in, so anyone can check a published file against it.

# The one time the packages carry: the caller's SOURCE_DATE_EPOCH, or else the last commit's.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TAMRIVO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE TAMRIVO_SOURCE_DATE_EPOCH
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
    if(NOT TAMRIVO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        set(TAMRIVO_SOURCE_DATE_EPOCH "")
        message(WARNING "Neither SOURCE_DATE_EPOCH nor a git history: the packages will carry the "
            "time they are made, and two builds will differ")
    endif()
endif()

# Debug information, the build id that follows it, and __FILE__ name the source folder "." and
# the build folder "build", wherever they are. gcc takes the last matching map first, and the
# build folder is often inside the source folder.
# -Wdate-time flags __DATE__ and __TIME__, which would put the build's time in the program.
add_compile_options(
    $<$<CXX_COMPILER_ID:GNU,Clang>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
    $<$<CXX_COMPILER_ID:GNU,Clang>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wdate-time>)
