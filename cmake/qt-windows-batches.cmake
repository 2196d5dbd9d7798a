# SPDX-License-Identifier: MIT
# Read by the configure step of the static Windows Qt (scripts/build-windows), right after Qt's
# own project(): which libraries are compiled in batches of files (Qt's unity build), and what
# is left out of them.
# Core and Widgets are not. A program takes a static library object by object, and a batch is one
# object: in batches they made the game 5 per cent larger and gave it an import of MPR.dll, for
# network drives it never asks about. The plugins and the test library are linked whole anyway.
# The bundled HarfBuzz is, though Qt keeps its third-party code out: its files are written to be
# compiled as one, and in a batch they take a third less time and no more room in the program.
cmake_language(DEFER CALL set_property TARGET Core Widgets PROPERTY UNITY_BUILD OFF)
cmake_language(DEFER CALL set_property TARGET BundledHarfbuzz PROPERTY UNITY_BUILD ON)

# A batched plugin or library is one or two files: a precompiled header for it costs more than it
# saves.
cmake_language(DEFER CALL set_property TARGET QWindowsIntegrationPlugin QOffscreenIntegrationPlugin
    QMinimalIntegrationPlugin QModernWindowsStylePlugin Test FbSupportPrivate
    PROPERTY DISABLE_PRECOMPILE_HEADERS ON)
# HarfBuzz's subsetter makes font subsets for embedding, which only PDF output asks for, and Qt
# does not call it: its files are left uncompiled.
file(GLOB tamrivo_harfbuzz_subsetter "${CMAKE_CURRENT_SOURCE_DIR}/src/3rdparty/harfbuzz-ng/src/hb-subset*.cc")
cmake_language(DEFER CALL set_source_files_properties ${tamrivo_harfbuzz_subsetter}
    TARGET_DIRECTORY BundledHarfbuzz PROPERTIES HEADER_FILE_ONLY ON)
