// SPDX-License-Identifier: MIT
// Tamrivo: block the cells around the cat before it runs off the board.
#include "accessibility/board_accessible.h"
#include "single_instance/single_instance.h"
#include "startup/quit_signals.h"
#include "startup/toolkit_start.h"
#include "window/main_window.h"

#include "tamrivo_version.h"

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamrivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAMRIVO_VERSION_TEXT));

    // From here on a termination request ends the program: at once until the event loop runs,
    // then through the window's close.
    tamrivo::QuitSignals quitSignals;

    // A second copy ends at once and silently, before it connects to the display.
    tamrivo::SingleInstance instance;
    if (!instance.TryAcquire()) return 0;

    tamrivo::TimeOfDayRandom random;
    const auto app = tamrivo::StartToolkit(argc > 0 ? argv[0] : nullptr);
    // The menu entry's name, by which a Wayland desktop ties the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAMRIVO_APP_ID));
    tamrivo::frmMain window(random);
    tamrivo::AttachBoardAccessibility(window);
    quitSignals.CloseOnSignal(window);
    window.show();
    instance.BringForwardOnLaterStarts(window);
    return app->exec();
}
