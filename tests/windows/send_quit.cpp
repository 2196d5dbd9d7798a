// SPDX-License-Identifier: MIT
// Asks the running game to end the way Windows does: a close request, or the end of the session.
// Usage: tamrivo_send_quit close|end-session
// Exit status: 0 sent (and, at the session's end, the game agreed), 1 usage, 2 no game window,
// 3 the game refused to let the session end.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) return 1;
    const HWND window = FindWindowW(nullptr, L"Tamrivo");
    if (!window) return 2;

    if (std::strcmp(argv[1], "close") == 0) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 2;
    if (std::strcmp(argv[1], "end-session") != 0) return 1;

    DWORD_PTR agreed = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &agreed))
        return 2;
    if (!agreed) return 3;
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, nullptr);
    return 0;
}
