// SPDX-License-Identifier: MIT
// Runs the window tests on the offscreen platform, so they need no display.
#include "startup/scale_settings.h"
#include "accessibility/screen_reader_keys.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());

    // The toolkit sees the scale settings that the game lets through.
    tamrivo::DropUnusableScaleSettings();
    // The game's own application, which delivers keys as the game does.
    tamrivo::GameApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
