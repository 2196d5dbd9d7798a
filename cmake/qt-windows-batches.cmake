# SPDX-License-Identifier: MIT
# Read by the configure step of the static Windows Qt (scripts/build-windows), right after Qt's
# own project(). That Qt is a unity build, its files compiled in batches, except Core and Widgets:
# a program takes a static library object by object, and a batch is one object, so the game would
# carry the start-up code and the imports of every file in a batch for one function it calls
# (measured: 5 per cent more program, and an import of MPR.dll for drives the game never asks
# about). The plugins and the test library are linked whole anyway.
cmake_language(DEFER CALL set_property TARGET Core Widgets PROPERTY UNITY_BUILD OFF)
