// SPDX-License-Identifier: MIT
// The one-copy mark on Windows: a named mutex in the session's namespace, named by the user's SID.
#include "single_instance/single_instance.h"

#include "single_instance/later_starts_windows.h"

#include <memory>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

// The system drops the mutex when the process ends in any way, and only a mutex this user owns
// refuses a start. docs/design/single-instance.md says why, and how the window comes forward.

namespace tamrivo {

namespace {

struct LocalFreeDeleter {
    void operator()(void* memory) const { ::LocalFree(static_cast<HLOCAL>(memory)); }
};

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// The user of `process`, as a TOKEN_USER buffer; empty if it cannot be read.
std::unique_ptr<BYTE[]> UserOf(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return nullptr;
    const std::unique_ptr<void, HandleCloser> token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0) return nullptr;
    auto user = std::make_unique<BYTE[]>(size);
    if (!::GetTokenInformation(rawToken, TokenUser, user.get(), size, &size)) return nullptr;
    return user;
}

std::unique_ptr<BYTE[]> ThisUser()
{
    return UserOf(::GetCurrentProcess());
}

PSID SidOf(const std::unique_ptr<BYTE[]>& user)
{
    return reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid;
}

std::wstring MutexNameFor(PSID sid)
{
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return {};
    const std::unique_ptr<void, LocalFreeDeleter> held(text);
    return L"Local\\Tamrivo-" + std::wstring(text);
}

bool OwnedBy(HANDLE mutex, PSID sid)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const std::unique_ptr<void, LocalFreeDeleter> held(descriptor);
    return ::EqualSid(owner, sid) != FALSE;
}

bool RunsAs(DWORD processId, PSID sid)
{
    const std::unique_ptr<void, HandleCloser> process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return false;
    const std::unique_ptr<BYTE[]> user = UserOf(process.get());
    return user && ::EqualSid(SidOf(user), sid);
}

struct Search {
    PSID sid;
    UINT message;
};

BOOL CALLBACK AskToComeForward(HWND window, LPARAM context)
{
    const auto& search = *reinterpret_cast<const Search*>(context);
    DWORD processId = 0;
    if (::GetPropW(window, AnswersLaterStartsProperty) == nullptr || ::GetWindowThreadProcessId(window, &processId) == 0 ||
        !RunsAs(processId, search.sid)) {
        return TRUE;  // not the running copy: look on
    }
    ::AllowSetForegroundWindow(processId);
    ::PostMessageW(window, search.message, 0, 0);
    return FALSE;
}

}  // namespace

SingleInstance::~SingleInstance()
{
    if (held_ != NotHeld) ::CloseHandle(reinterpret_cast<HANDLE>(held_));
}

// The mutex is the kernel's alone: no file to remove.
void SingleInstance::ForgetLockFile() noexcept {}

bool SingleInstance::TryAcquire()
{
    const std::unique_ptr<BYTE[]> user = ThisUser();
    if (!user) return true;
    const std::wstring name = MutexNameFor(SidOf(user));
    if (name.empty()) return true;

    // The user, not the token's default owner (Administrators in an elevated process), owns
    // the mutex, so that every copy of this user's tells it for one of its own. With no DACL
    // given, the token's default one applies.
    SECURITY_DESCRIPTOR ownedByTheUser{};
    if (!::InitializeSecurityDescriptor(&ownedByTheUser, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&ownedByTheUser, SidOf(user), FALSE)) {
        return true;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &ownedByTheUser, FALSE};
    HANDLE mutex = ::CreateMutexW(&attributes, FALSE, name.c_str());
    if (mutex == nullptr) return true;  // e.g. the name is someone else's and shut to us
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        held_ = reinterpret_cast<std::intptr_t>(mutex);
        return true;
    }
    const bool aLiveCopyOfOurs = OwnedBy(mutex, SidOf(user));
    ::CloseHandle(mutex);
    if (aLiveCopyOfOurs) {
        Search search{SidOf(user), ::RegisterWindowMessageW(BringForwardMessageName)};
        if (search.message != 0) ::EnumWindows(AskToComeForward, reinterpret_cast<LPARAM>(&search));
    }
    return !aLiveCopyOfOurs;
}

}  // namespace tamrivo
