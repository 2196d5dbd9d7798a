// SPDX-License-Identifier: MIT
// The one-copy mutex on Windows, in process and against a second process; a plain program, so
// that it runs wherever the Windows build does (also under Wine), with or without a test library.
#include "single_instance/single_instance.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <windows.h>

namespace {

int failures = 0;

void Check(bool passed, const char* what)
{
    std::printf("%s: %s\n", passed ? "ok" : "FAILED", what);
    if (!passed) ++failures;
}

// Starts this program again as `role`; false if it could not be started.
bool Spawn(const char* role, PROCESS_INFORMATION& process)
{
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" ";
    commandLine += std::wstring(role, role + std::strlen(role));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process) != FALSE;
}

int WaitForExit(PROCESS_INFORMATION& process)
{
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Runs this program again as `role`; its exit code, or -1 if it could not be run.
int RunAgain(const char* role)
{
    PROCESS_INFORMATION process{};
    return Spawn(role, process) ? WaitForExit(process) : -1;
}

// True once another process holds the mark, as a second copy started now finds.
bool MarkHeldElsewhere()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (RunAgain("second-copy") == 1) return true;
        ::Sleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // As a second process: 0 when it got the mark, 1 when it was refused.
    if (argc > 1 && std::strcmp(argv[1], "second-copy") == 0) return tamrivo::SingleInstance().TryAcquire() ? 0 : 1;
    // As a running copy that is killed from outside.
    if (argc > 1 && std::strcmp(argv[1], "holder") == 0) {
        tamrivo::SingleInstance holder;
        if (!holder.TryAcquire()) return 1;
        ::Sleep(INFINITE);
    }

    std::optional<tamrivo::SingleInstance> running;
    running.emplace();
    Check(running->TryAcquire(), "the first copy gets the mark");
    Check(!tamrivo::SingleInstance().TryAcquire(), "a second copy in the same process is refused");
    Check(RunAgain("second-copy") == 1, "a second copy in another process is refused");
    running.reset();
    Check(RunAgain("second-copy") == 0, "once the first copy lets go, the next one starts");
    Check(tamrivo::SingleInstance().TryAcquire(), "and so does one in this process");

    PROCESS_INFORMATION holder{};
    Check(Spawn("holder", holder) && MarkHeldElsewhere(), "a copy in another process holds the mark");
    ::TerminateProcess(holder.hProcess, 9);
    WaitForExit(holder);
    Check(RunAgain("second-copy") == 0, "a copy killed outright leaves no mark behind");
    return failures == 0 ? 0 : 1;
}
