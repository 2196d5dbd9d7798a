// SPDX-License-Identifier: MIT
// Prints what a shortcut file opens and which icon it shows, read through the shell's own
// shortcut object, as Explorer and the Start menu read them.
// Usage: tamrivo_read_shortcut WINDOWS_PATH.lnk
// Output: the target's path on the first line, then the icon's file and index, comma-separated.
// Exit status: 0 read, 1 usage, 2 the file is no shortcut the shell can read.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring Wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

int Read(const std::wstring& file)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return 2;
    IPersistFile* persist = nullptr;
    wchar_t target[MAX_PATH] = L"";
    wchar_t icon[MAX_PATH] = L"";
    int index = 0;
    const bool read = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
                      SUCCEEDED(persist->Load(file.c_str(), STGM_READ)) &&
                      SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
                      SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index));
    if (persist) persist->Release();
    link->Release();
    if (!read) return 2;
    std::printf("%s\n%s,%d\n", Utf8(target).c_str(), Utf8(icon).c_str(), index);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int status = Read(Wide(argv[1]));
    CoUninitialize();
    return status;
}
