// SPDX-License-Identifier: MIT
// What the toolkit is given of the environment: scale values read as Qt reads them, text from
// the environment made safe to print, and on Linux the runtime folder and the session bus.
#include "startup/quoted_text.h"
#include "startup/scale_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#ifndef _WIN32
#include "startup/runtime_folder.h"
#include "startup/session_bus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tamrivo {
namespace {

struct Setting {
    const char* variable;
    const char* value;
    bool usable;
};

void PrintTo(const Setting& s, std::ostream* out) { *out << s.variable << "=" << Quoted(s.value); }

class ScaleSettingTest : public ::testing::TestWithParam<Setting> {};

TEST_P(ScaleSettingTest, IsUsableOnlyWhereItGivesARatioFromOneToEight)
{
    EXPECT_EQ(IsUsableScaleSetting(GetParam().variable, GetParam().value), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    Scale, ScaleSettingTest,
    ::testing::Values(
        // One scale for every screen: the ends of the range, and what Qt's reading lets through.
        Setting{"QT_SCALE_FACTOR", "1", true}, Setting{"QT_SCALE_FACTOR", "1.25", true}, Setting{"QT_SCALE_FACTOR", "8", true},
        Setting{"QT_SCALE_FACTOR", " 2 ", true}, Setting{"QT_SCALE_FACTOR", "", true},
        Setting{"QT_SCALE_FACTOR", "0.99", false}, Setting{"QT_SCALE_FACTOR", "0.5", false},
        Setting{"QT_SCALE_FACTOR", "8.01", false}, Setting{"QT_SCALE_FACTOR", "0", false},
        Setting{"QT_SCALE_FACTOR", "-1", false}, Setting{"QT_SCALE_FACTOR", "56", false},
        Setting{"QT_SCALE_FACTOR", "1000", false}, Setting{"QT_SCALE_FACTOR", "1e9", false},
        Setting{"QT_SCALE_FACTOR", "1e-300", false}, Setting{"QT_SCALE_FACTOR", "nan", false},
        Setting{"QT_SCALE_FACTOR", "inf", false}, Setting{"QT_SCALE_FACTOR", "-inf", false},
        Setting{"QT_SCALE_FACTOR", "abc", false}, Setting{"QT_SCALE_FACTOR", "2x", false},
        // One per screen, in order or by name; a part Qt would skip spoils the list.
        Setting{"QT_SCREEN_SCALE_FACTORS", "2;1.5", true}, Setting{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=2;DP-2=1.5", true},
        Setting{"QT_SCREEN_SCALE_FACTORS", "2;", true}, Setting{"QT_SCREEN_SCALE_FACTORS", "odd=name=2", true},
        Setting{"QT_SCREEN_SCALE_FACTORS", "1e9", false}, Setting{"QT_SCREEN_SCALE_FACTORS", "inf", false},
        Setting{"QT_SCREEN_SCALE_FACTORS", "2;0.5", false}, Setting{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=0", false},
        Setting{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=", false}, Setting{"QT_SCREEN_SCALE_FACTORS", "2;abc;1.5", false},
        // The fonts' resolution, a whole number in any base C reads, 24 to 768.
        Setting{"QT_FONT_DPI", "96", true}, Setting{"QT_FONT_DPI", "0x60", true}, Setting{"QT_FONT_DPI", "24", true},
        Setting{"QT_FONT_DPI", "768", true}, Setting{"QT_FONT_DPI", "23", false}, Setting{"QT_FONT_DPI", "769", false},
        Setting{"QT_FONT_DPI", "0", false}, Setting{"QT_FONT_DPI", "-96", false}, Setting{"QT_FONT_DPI", "96.5", false},
        Setting{"QT_FONT_DPI", "1e9", false}, Setting{"QT_FONT_DPI", "1000000000", false},
        // Variables that give no ratio are not this check's business.
        Setting{"QT_QPA_PLATFORM", "1000", true}, Setting{"QT_ENABLE_HIGHDPI_SCALING", "-5", true}));

struct Text {
    const char* given;
    const char* printed;
};

void PrintTo(const Text& t, std::ostream* out) { *out << t.printed; }

class QuotedTextTest : public ::testing::TestWithParam<Text> {};

TEST_P(QuotedTextTest, ReachesTheTerminalAsCharactersToRead)
{
    EXPECT_EQ(Quoted(GetParam().given), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Printed, QuotedTextTest,
                         ::testing::Values(Text{"", R"("")"}, Text{":0.0", R"(":0.0")"}, Text{"a \"b\" \\c", R"("a \"b\" \\c")"},
                                           Text{"\x1b]0;owned\x07", R"("\x1b]0;owned\x07")"}, Text{"\r\n\t\x7f", R"("\x0d\x0a\x09\x7f")"},
                                           // UTF-8 too: C1 controls such as U+009B, the CSI, are two bytes of it.
                                           Text{"\xc2\x9b" "2J", R"("\xc2\x9b2J")"}, Text{"\xc3\xa9", R"("\xc3\xa9")"}));

#ifndef _WIN32

// One environment variable set or unset for a test, and put back as it was afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value) const
    {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Everything in `folder`, one name a line.
std::string Entries(const QString& folder)
{
    std::string entries;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        entries += name.toStdString() + "\n";
    }
    return entries;
}

// What XDG_RUNTIME_DIR holds when the toolkit starts, made inside `home`.
struct RuntimeFolderCase {
    const char* name;
    std::function<std::optional<std::string>(const QString& home)> given;
    bool usable;
};

void PrintTo(const RuntimeFolderCase& c, std::ostream* out) { *out << c.name; }

std::string MadeFolder(const QString& home, const char* name, mode_t mode)
{
    const std::string path = (home + "/" + name).toStdString();
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), mode);
    return path;
}

const RuntimeFolderCase RuntimeFolders[] = {
    {"Unset", [](const QString&) { return std::nullopt; }, false},
    {"Empty", [](const QString&) { return std::string(); }, false},
    {"Missing", [](const QString& home) { return (home + "/missing").toStdString(); }, false},
    {"AFile",
     [](const QString& home) {
         QFile file(home + "/file");
         if (!file.open(QIODevice::WriteOnly)) return std::string();
         return file.fileName().toStdString();
     },
     false},
    {"OpenToOthers", [](const QString& home) { return MadeFolder(home, "open", 0755); }, false},
    {"ALinkToAGoodOne",
     [](const QString& home) {
         const std::string link = (home + "/link").toStdString();
         return ::symlink(MadeFolder(home, "good", 0700).c_str(), link.c_str()) == 0 ? link : std::string();
     },
     false},
    {"Good", [](const QString& home) { return MadeFolder(home, "good", 0700); }, true},
};

class StartUpRuntimeFolderTest : public ::testing::TestWithParam<RuntimeFolderCase> {};

// Qt takes what it is given when the folder is good, and otherwise makes its own in the
// temporary folder and leaves it there.
TEST_P(StartUpRuntimeFolderTest, GivesTheToolkitAGoodOneAndLeavesNothingBehind)
{
    QTemporaryDir home;
    QTemporaryDir temporary;
    const ScopedVariable temporaryFolder("TMPDIR", temporary.path().toStdString());
    const std::optional<std::string> given = GetParam().given(home.path());
    const ScopedVariable runtime("XDG_RUNTIME_DIR", given);
    const std::string homeBefore = Entries(home.path());
    {
        const StartUpRuntimeFolder folder;
        const std::optional<std::string> during = Variable("XDG_RUNTIME_DIR");
        ASSERT_TRUE(during.has_value()) << "no runtime folder while the toolkit starts";
        if (GetParam().usable) {
            EXPECT_EQ(during, given) << "a good runtime folder was replaced";
        } else {
            struct stat info {};
            ASSERT_EQ(::lstat(during->c_str(), &info), 0) << *during;
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_NE(during, given);
            EXPECT_EQ(Entries(QString::fromStdString(*during)), "");
        }
    }
    EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), given) << "the variable was not put back";
    EXPECT_EQ(Entries(temporary.path()), "") << "left in the temporary folder";
    EXPECT_EQ(Entries(home.path()), homeBefore) << "made or removed beside the given runtime folder";
}

INSTANTIATE_TEST_SUITE_P(RuntimeFolder, StartUpRuntimeFolderTest, ::testing::ValuesIn(RuntimeFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// What the session offers of a bus, made inside `runtime`.
struct BusCase {
    const char* name;
    std::optional<std::string> address;
    std::function<void(const QString& runtime)> prepare;
    bool runtimeSet;
    std::optional<std::string> expected;
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.name; }

void ListenAt(const QString& path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path.toStdString();
    ::close(listener);  // the socket file stays, which is all libdbus looks at
}

const BusCase Buses[] = {
    {"AnAddressIsKept", "unix:path=/run/user/1000/bus", [](const QString&) {}, true, "unix:path=/run/user/1000/bus"},
    {"AnEmptyAddressIsKept", "", [](const QString&) {}, false, ""},
    {"TheUserBusIsLeftToBeFound", std::nullopt, [](const QString& runtime) { ListenAt(runtime + "/bus"); }, true, std::nullopt},
    {"AFileIsNoBus", std::nullopt,
     [](const QString& runtime) {
         QFile file(runtime + "/bus");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
     },
     true, "disabled:"},
    {"NoRuntimeFolderNoBus", std::nullopt, [](const QString&) {}, false, "disabled:"},
    {"AnEmptyRuntimeFolderNoBus", std::nullopt, [](const QString&) {}, true, "disabled:"},
};

class SessionBusTest : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusTest, IsLeftAloneWhereThereIsOneAndRefusedWhereThereIsNone)
{
    QTemporaryDir runtime;
    GetParam().prepare(runtime.path());
    const ScopedVariable folder("XDG_RUNTIME_DIR",
                                GetParam().runtimeSet ? std::optional(runtime.path().toStdString()) : std::nullopt);
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", GetParam().address);
    ChooseTheSessionBus();
    EXPECT_EQ(Variable("DBUS_SESSION_BUS_ADDRESS"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SessionBus, SessionBusTest, ::testing::ValuesIn(Buses),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace tamrivo
