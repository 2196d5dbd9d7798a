// SPDX-License-Identifier: MIT
// Reads the version information, the icon and the application manifest back from the built
// program, as Windows shows and applies them.
#include "tamrivo_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; *text; ++text) narrow += *text < 128 ? static_cast<char>(*text) : '?';
    return narrow;
}

// The version block, queried the way Explorer's property page does.
class VersionInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring program = Wide(TAMRIVO_PROGRAM);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
        ASSERT_GT(size, 0u) << TAMRIVO_PROGRAM << " has no version information";
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block_.data()));
    }

    const void* Query(const std::wstring& path, UINT* length) const
    {
        void* value = nullptr;
        if (!VerQueryValueW(block_.data(), path.c_str(), &value, length)) return nullptr;
        return value;
    }

    std::vector<char> block_;
};

// The four numbers as the build configured them, most significant first.
constexpr WORD Version[] = {TAMRIVO_VERSION_NUMBERS};

std::string Numbers(DWORD most, DWORD least)
{
    return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." + std::to_string(HIWORD(least)) +
           "." + std::to_string(LOWORD(least));
}

TEST_F(VersionInfo, NumericVersionsAreTheConfiguredOnes)
{
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::string expected = Numbers(MAKELONG(Version[1], Version[0]), MAKELONG(Version[3], Version[2]));
    EXPECT_EQ(Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), expected) << "file version";
    EXPECT_EQ(Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS), expected) << "product version";
}

// Windows finds the strings through the first translation entry; a table under another
// language or code page shows as empty fields.
TEST_F(VersionInfo, StringsAreFoundThroughTheTranslationEntry)
{
    struct Translation {
        WORD language;
        WORD codePage;
    };
    UINT length = 0;
    const auto* translation = static_cast<const Translation*>(Query(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr) << "no translation entry";
    ASSERT_GE(length, sizeof(Translation));

    wchar_t table[64];
    swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);

    constexpr struct {
        const char* name;
        const char* expected;
    } Strings[] = {
        {"FileVersion", TAMRIVO_VERSION_TEXT},
        {"ProductVersion", TAMRIVO_VERSION_TEXT},
        {"ProductName", "Tamrivo"},
        {"InternalName", "Tamrivo"},
    };
    for (const auto& string : Strings) {
        const auto* value = static_cast<const wchar_t*>(Query(table + Wide(string.name), &length));
        ASSERT_NE(value, nullptr) << string.name << " is missing";
        EXPECT_EQ(Narrow(value), string.expected) << string.name;
    }
}

#pragma pack(push, 2)
// An icon file's directory entry and its counterpart in an icon group resource.
struct IconFileEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes, offset;
};
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

struct IconImage {
    int width;
    std::vector<unsigned char> bytes;
};

int Width(BYTE stored) { return stored == 0 ? 256 : stored; }

std::vector<IconImage> ImagesOfIconFile(const std::vector<unsigned char>& file)
{
    std::vector<IconImage> images;
    if (file.size() < 6) return images;
    WORD count;
    std::memcpy(&count, file.data() + 4, sizeof count);
    for (WORD i = 0; i < count; ++i) {
        IconFileEntry entry;
        if (6 + (i + 1) * sizeof entry > file.size()) break;
        std::memcpy(&entry, file.data() + 6 + i * sizeof entry, sizeof entry);
        if (entry.offset + entry.bytes > file.size()) break;
        images.push_back({Width(entry.width), {file.begin() + entry.offset, file.begin() + entry.offset + entry.bytes}});
    }
    return images;
}

class ProgramIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = LoadLibraryExW(Wide(TAMRIVO_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program_, nullptr) << "cannot open " << TAMRIVO_PROGRAM;
    }
    void TearDown() override
    {
        if (program_) FreeLibrary(program_);
    }

    std::vector<unsigned char> Resource(LPCWSTR name, LPCWSTR type) const
    {
        HRSRC found = FindResourceW(program_, name, type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(program_, found);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
        return {bytes, bytes + SizeofResource(program_, found)};
    }

    // The images of the group that Explorer shows: the program's first icon group.
    std::vector<IconImage> GroupImages() const
    {
        const std::vector<unsigned char> group = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
        std::vector<IconImage> images;
        if (group.size() < 6) return images;
        WORD count;
        std::memcpy(&count, group.data() + 4, sizeof count);
        for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(IconGroupEntry) <= group.size(); ++i) {
            IconGroupEntry entry;
            std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
            images.push_back({Width(entry.width), Resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3))});
        }
        return images;
    }

    HMODULE program_ = nullptr;
};

TEST_F(ProgramIcon, GroupHoldsTheIconFileImages)
{
    std::ifstream in(TAMRIVO_ICON, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << TAMRIVO_ICON;
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    const std::vector<IconImage> expected = ImagesOfIconFile(file);
    const std::vector<IconImage> linked = GroupImages();

    std::set<int> widths;
    for (const IconImage& image : linked) widths.insert(image.width);
    EXPECT_EQ(widths, (std::set<int>{16, 32, 48})) << "the icon group lacks a size or has another";

    ASSERT_EQ(linked.size(), expected.size()) << "the group and the icon file hold different numbers of images";
    for (std::size_t i = 0; i < linked.size(); ++i) {
        EXPECT_EQ(linked[i].width, expected[i].width) << "image " << i;
        EXPECT_TRUE(linked[i].bytes == expected[i].bytes)
            << "the " << expected[i].width << "-pixel image differs from " << TAMRIVO_ICON;
    }
}

// The manifest as the loader applies it: an activation context made from the program's own
// manifest resource, asked what Windows asks it when the program starts. A manifest that Windows
// cannot parse gives no context at all.
class Manifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = program_.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE)
            << "Windows reads no manifest of id 1 from " << TAMRIVO_PROGRAM << " (error " << GetLastError() << ")";
    }
    void TearDown() override
    {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }

    // A windowsSettings element's text, or nothing when the manifest does not set it.
    std::optional<std::string> Setting(const wchar_t* nameSpace, const wchar_t* name) const
    {
        wchar_t value[256];
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context_, nameSpace, name, value, std::size(value), &written)) return std::nullopt;
        return Narrow(value);
    }

    template <typename Information>
    std::vector<unsigned char> Query(ULONG what) const
    {
        SIZE_T size = 0;
        QueryActCtxW(0, context_, nullptr, what, nullptr, 0, &size);
        std::vector<unsigned char> information(std::max<SIZE_T>(size, sizeof(Information)));
        if (!QueryActCtxW(0, context_, nullptr, what, information.data(), information.size(), &size)) return {};
        return information;
    }

    const std::wstring program_ = Wide(TAMRIVO_PROGRAM);
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(Manifest, IsTheProgramsOnlyManifest)
{
    HMODULE program = LoadLibraryExW(program_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    std::set<ULONG_PTR> ids;
    EnumResourceNamesW(
        program, MAKEINTRESOURCEW(24),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            reinterpret_cast<std::set<ULONG_PTR>*>(found)->insert(reinterpret_cast<ULONG_PTR>(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    FreeLibrary(program);
    EXPECT_EQ(ids, (std::set<ULONG_PTR>{1})) << "a program file's manifest is resource 24 with id 1, and only that";
}

TEST_F(Manifest, RunsAsTheInvokerWithoutUiAccess)
{
    const auto information = Query<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION>(RunlevelInformationInActivationContext);
    ASSERT_FALSE(information.empty()) << "no run level information (error " << GetLastError() << ")";
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    std::memcpy(&level, information.data(), sizeof level);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(Manifest, DeclaresWindows10And11Only)
{
    // Windows 11 shares Windows 10's identifier.
    constexpr GUID Windows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    // Elements as Windows 10 lays them out since version 1903: a GUID, a type and the highest
    // version tested (an 8-byte field the MinGW headers do not have yet).
    struct Element {
        GUID id;
        ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
        ULONGLONG maxVersionTested;
    };
    const auto information = Query<DWORD>(CompatibilityInformationInActivationContext);
    ASSERT_FALSE(information.empty()) << "no compatibility information (error " << GetLastError() << ")";
    DWORD count;
    std::memcpy(&count, information.data(), sizeof count);
    ASSERT_EQ(count, 1u) << "the manifest should name exactly one supported system";
    ASSERT_GE(information.size(), alignof(Element) + sizeof(Element));
    Element element;
    std::memcpy(&element, information.data() + alignof(Element), sizeof element);
    EXPECT_EQ(element.type, ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS);
    EXPECT_TRUE(IsEqualGUID(element.id, Windows10)) << "the supported system is not Windows 10 and 11";
}

// Qt's Windows platform asks for per-monitor v2 awareness at start-up and falls back to
// per-monitor; the manifest must say the same, or Qt's request is refused and the program runs
// with whatever the manifest said.
TEST_F(Manifest, DeclaresTheDpiAwarenessThatQtSets)
{
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), "PerMonitorV2");
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), "true/pm");
}

// Settings that would change how the program draws, reads text or uses memory.
TEST_F(Manifest, ChangesNothingElse)
{
    constexpr struct {
        const wchar_t* nameSpace;
        const wchar_t* name;
    } Unwanted[] = {
        {L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage"},
        {L"http://schemas.microsoft.com/SMI/2017/WindowsSettings", L"gdiScaling"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware"},
        {L"http://schemas.microsoft.com/SMI/2020/WindowsSettings", L"heapType"},
        {L"http://schemas.microsoft.com/SMI/2011/WindowsSettings", L"disableWindowFiltering"},
    };
    for (const auto& setting : Unwanted)
        EXPECT_EQ(Setting(setting.nameSpace, setting.name), std::nullopt) << Narrow(setting.name) << " is set";

    // A dependency on Common Controls 6 would restyle every native control and message box.
    const auto information =
        Query<ACTIVATION_CONTEXT_DETAILED_INFORMATION>(ActivationContextDetailedInformation);
    ASSERT_FALSE(information.empty()) << "no details of the activation context (error " << GetLastError() << ")";
    ACTIVATION_CONTEXT_DETAILED_INFORMATION details;
    std::memcpy(&details, information.data(), sizeof details);
    EXPECT_EQ(details.ulAssemblyCount, 1u) << "the manifest depends on other assemblies";
}

}  // namespace
