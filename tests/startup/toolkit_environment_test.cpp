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
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tamrivo {
namespace {

// One table row: what `IsUsableScaleSetting` must say of `value` when it stands in `variable`. The
// same value can be judged differently by variable, as "1000" fails for QT_SCALE_FACTOR and passes
// for QT_QPA_PLATFORM.
struct Setting {
    const char* variable;
    const char* value;
    bool usable;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Setting`. The value goes through `Quoted`, so that an empty value or one with spaces around it
// can be told apart in a failure report.
void PrintTo(const Setting& s, std::ostream* out) { *out << s.variable << "=" << Quoted(s.value); }

class ScaleSettingTest : public ::testing::TestWithParam<Setting> {};

TEST_P(ScaleSettingTest, IsUsableOnlyWhereItGivesARatioFromOneToEight)
{
    EXPECT_EQ(IsUsableScaleSetting(GetParam().variable, GetParam().value), GetParam().usable);
}

// The rows sit on both sides of each limit, such as 8 and 8.01, or 768 and 769, so a limit that
// moves or turns from inclusive to exclusive fails here. 0x60 is 96, written in another base to
// show that the prefix is understood.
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

// Prints the expected form, not `given`, because the raw text holds escape sequences that a
// terminal would obey when a test is listed or fails.
void PrintTo(const Text& t, std::ostream* out) { *out << t.printed; }

class QuotedTextTest : public ::testing::TestWithParam<Text> {};

TEST_P(QuotedTextTest, ReachesTheTerminalAsCharactersToRead)
{
    EXPECT_EQ(Quoted(GetParam().given), GetParam().printed);
}

// The expected texts are raw literals, so `\x1b` in them is four characters, while in the first
// argument it is one byte. "\xc2\x9b" is kept apart from "2J" because a hex escape takes in every
// hex digit that follows, and would swallow the 2. The last row shows that bytes above ASCII are
// escaped even where they form a harmless letter.
INSTANTIATE_TEST_SUITE_P(Printed, QuotedTextTest,
                         ::testing::Values(Text{"", R"("")"}, Text{":0.0", R"(":0.0")"}, Text{"a \"b\" \\c", R"("a \"b\" \\c")"},
                                           Text{"\x1b]0;owned\x07", R"("\x1b]0;owned\x07")"}, Text{"\r\n\t\x7f", R"("\x0d\x0a\x09\x7f")"},
                                           // UTF-8 too: C1 controls such as U+009B, the CSI, are two bytes of it.
                                           Text{"\xc2\x9b" "2J", R"("\xc2\x9b2J")"}, Text{"\xc3\xa9", R"("\xc3\xa9")"}));

// Long enough to see what was wrong, short enough for one line of a terminal.
TEST(QuotedTextTest, ALongTextIsCutAndMarkedAsCut)
{
    // A text of exactly the longest length is still whole, so it gets no mark; the cut starts one
    // byte later.
    const std::string exact(LongestQuotedText, 'a');
    EXPECT_EQ(Quoted(exact), '"' + exact + '"');
    std::string escapes;
    // The limit counts bytes of the input, not characters printed: each escape byte becomes four
    // characters, so the quoted part may be four times `LongestQuotedText` long.
    for (std::size_t i = 0; i < LongestQuotedText; ++i) escapes += "\\x1b";
    // The mark stands after the closing quote, where it can't be mistaken for part of the text,
    // and gives the full length before the cut.
    EXPECT_EQ(Quoted(std::string(100000, '\x1b')), '"' + escapes + "\"... (100000 bytes)");
}

#ifndef _WIN32

// One environment variable set or unset for a test, and put back as it was afterwards.
class ScopedVariable {
public:
    // Keeps the pointer `name`, not a copy, so the name must outlive the object; a string literal
    // does. The old value has to be read before `Set` overwrites it.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        // Copied into a string at once, because the pointer from `getenv` may no longer hold once
        // the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    // Several of these in one scope are undone in reverse order, so even two for the same variable
    // would end at the first value.
    ~ScopedVariable() { Set(old_); }
    // A copy would put the old value back a second time, perhaps over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // An empty string sets the variable to empty and only `nullopt` removes it. The tests depend
    // on the difference, since an unset variable and an empty one are separate cases.
    void Set(const std::optional<std::string>& value) const
    {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    // `nullopt` if the variable was unset before, so that it is removed again and not left empty.
    std::optional<std::string> old_;
};

// Returns a copy, which stays valid when the variable changes later, and keeps unset (`nullopt`)
// apart from empty.
std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Scale variables that are usable one by one, together.
struct Together {
    // Becomes part of the test's name, so it must be unique in its table and made of letters and
    // digits.
    const char* name;
    // A null pointer here, in `screens` or in `fontDpi` means that the variable is unset.
    const char* scale;
    const char* screens;
    const char* fontDpi;
    bool kept;  // all three, or none of them
};

void PrintTo(const Together& t, std::ostream* out) { *out << t.name; }

class ScaleProductTest : public ::testing::TestWithParam<Together> {};

TEST_P(ScaleProductTest, IsKeptOnlyWhereTheProductIsAtMostEight)
{
    // Needed because building a `std::string` from a null pointer is undefined.
    const auto given = [](const char* value) { return value != nullptr ? std::optional<std::string>(value) : std::nullopt; };
    // All three variables are fixed, even those the case leaves unset, so that a scale in the
    // environment of whoever runs the tests can't enter the product.
    const ScopedVariable scale("QT_SCALE_FACTOR", given(GetParam().scale));
    const ScopedVariable screens("QT_SCREEN_SCALE_FACTORS", given(GetParam().screens));
    const ScopedVariable fontDpi("QT_FONT_DPI", given(GetParam().fontDpi));
    DropUnusableScaleSettings();
    // Where the product is too large, even the values that would pass alone must be gone.
    const auto expected = [&given](const char* value) { return GetParam().kept ? given(value) : std::nullopt; };
    EXPECT_EQ(Variable("QT_SCALE_FACTOR"), expected(GetParam().scale));
    EXPECT_EQ(Variable("QT_SCREEN_SCALE_FACTORS"), expected(GetParam().screens));
    EXPECT_EQ(Variable("QT_FONT_DPI"), expected(GetParam().fontDpi));
}

// The product is scale × largest screen scale × fonts' resolution / 96. With 2, 2 and 200 it is 4
// × 2.08, about 8.3, so all three go; with 192 it is 4 × 2 = 8, which is still kept. By name, 2
// with "HDMI-1=1;DP-2=8" gives 16 on the second screen, though the first has only 2.
INSTANTIATE_TEST_SUITE_P(
    Scale, ScaleProductTest,
    ::testing::Values(Together{"EightAndEightTimesTheFonts", "8", nullptr, "768", false},
                      Together{"EightAndEightForAScreen", "8", "8", nullptr, false},
                      Together{"EightForTheSecondScreenByName", "2", "HDMI-1=1;DP-2=8", nullptr, false},
                      Together{"AllThreeJustAboveEight", "2", "2", "200", false},
                      Together{"AllThreeAtEight", "2", "2", "192", true},
                      Together{"FourAndTwiceTheFonts", "4", nullptr, "192", true},
                      // Fonts below the standard resolution leave the screen's ratio as it is.
                      Together{"EightAndSmallFonts", "8", nullptr, "48", true},
                      Together{"EightAlone", "8", nullptr, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything in `folder`, one name a line.
std::string Entries(const QString& folder)
{
    std::string entries;
    // The filters bring in hidden names, sockets and broken links, which a plain listing would
    // pass over. The list is sorted by name, so two calls can be compared as text. A folder that
    // doesn't exist gives an empty text too.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        entries += name.toStdString() + "\n";
    }
    return entries;
}

// What the toolkit is given in XDG_RUNTIME_DIR while it starts.
enum class Given { AsItIs, WhereTheLinkLeads, APrivateFolder };

// What XDG_RUNTIME_DIR holds when the toolkit starts, made inside `home`.
struct RuntimeFolderCase {
    const char* name;
    // Makes what the case needs inside `home` and returns the value for the variable, `nullopt`
    // for unset. It changes the disk, so a test calls it just once.
    std::function<std::optional<std::string>(const QString& home)> given;
    Given used;
};

void PrintTo(const RuntimeFolderCase& c, std::ostream* out) { *out << c.name; }

std::string MadeFolder(const QString& home, const char* name, mode_t mode)
{
    // The mode is set by `chmod` after `mkdir`, because the umask takes bits away from the mode
    // given to `mkdir`: with a umask of 077, 0755 would come out as 0700 and the folder would no
    // longer be open to others.
    const std::string path = (home + "/" + name).toStdString();
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), mode);
    return path;
}

const RuntimeFolderCase RuntimeFolders[] = {
    {"Unset", [](const QString&) { return std::nullopt; }, Given::APrivateFolder},
    {"Empty", [](const QString&) { return std::string(); }, Given::APrivateFolder},
    {"Missing", [](const QString& home) { return (home + "/missing").toStdString(); }, Given::APrivateFolder},
    {"AFile",
     [](const QString& home) {
         QFile file(home + "/file");
         if (!file.open(QIODevice::WriteOnly)) return std::string();
         return file.fileName().toStdString();
     },
     Given::APrivateFolder},
    {"OpenToOthers", [](const QString& home) { return MadeFolder(home, "open", 0755); }, Given::APrivateFolder},
    {"ALinkToAGoodOne",
     [](const QString& home) {
         // The folder's name, "good", is also the path that the test expects when the link has
         // been followed, so the two must change together.
         const std::string link = (home + "/link").toStdString();
         return ::symlink(MadeFolder(home, "good", 0700).c_str(), link.c_str()) == 0 ? link : std::string();
     },
     Given::WhereTheLinkLeads},
    {"ALinkToOneOpenToOthers",
     [](const QString& home) {
         // Here it is the mode of the folder behind the link that has to rule it out.
         const std::string link = (home + "/link").toStdString();
         return ::symlink(MadeFolder(home, "open", 0755).c_str(), link.c_str()) == 0 ? link : std::string();
     },
     Given::APrivateFolder},
    {"Good", [](const QString& home) { return MadeFolder(home, "good", 0700); }, Given::AsItIs},
};

class StartUpRuntimeFolderTest : public ::testing::TestWithParam<RuntimeFolderCase> {};

// Qt takes what it is given when the folder is good, and otherwise makes its own in the
// temporary folder and leaves it there.
TEST_P(StartUpRuntimeFolderTest, GivesTheToolkitAGoodOneAndLeavesNothingBehind)
{
    QTemporaryDir home;
    QTemporaryDir temporary;
    // Set before `StartUpRuntimeFolder` is built, so that a folder made in the temporary folder
    // lands where the last checks look for leftovers.
    const ScopedVariable temporaryFolder("TMPDIR", temporary.path().toStdString());
    const std::optional<std::string> given = GetParam().given(home.path());
    const ScopedVariable runtime("XDG_RUNTIME_DIR", given);
    // Taken after `given` has made its own entries, so any later difference comes from the code
    // under test.
    const std::string homeBefore = Entries(home.path());
    {
        // Only its lifetime matters: the constructor prepares the variable, and the end of this
        // block must undo it before the checks below.
        const StartUpRuntimeFolder folder;
        const std::optional<std::string> during = Variable("XDG_RUNTIME_DIR");
        // An assertion, not an expectation, because `during` is dereferenced below.
        ASSERT_TRUE(during.has_value()) << "no runtime folder while the toolkit starts";
        if (GetParam().used == Given::AsItIs) {
            EXPECT_EQ(during, given) << "a good runtime folder was replaced";
        } else if (GetParam().used == Given::WhereTheLinkLeads) {
            EXPECT_EQ(during, (home.path() + "/good").toStdString()) << "the link was not followed";
        } else {
            struct stat info {};
            // `lstat` does not follow links, so a link to a folder fails the check for a
            // directory.
            ASSERT_EQ(::lstat(during->c_str(), &info), 0) << *during;
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_NE(during, given);
            // An empty listing shows that the folder wasn't one already in use; that it exists at
            // all was settled by `lstat` above.
            EXPECT_EQ(Entries(QString::fromStdString(*during)), "");
        }
    }
    EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), given) << "the variable was not put back";
    EXPECT_EQ(Entries(temporary.path()), "") << "left in the temporary folder";
    EXPECT_EQ(Entries(home.path()), homeBefore) << "made or removed beside the given runtime folder";
}

INSTANTIATE_TEST_SUITE_P(RuntimeFolder, StartUpRuntimeFolderTest, ::testing::ValuesIn(RuntimeFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// A socket that listens where a bus would, and answers as much of a connection's first words
// as it is told: libdbus waits for each answer with no time limit.
enum class Says {
    // No thread accepts, yet a client's `connect` succeeds, since the kernel holds the connection
    // in the listen queue. The client then waits for words that never come.
    Nothing,
    OkAndHangsUp,
    OnlyOk,           // to the authentication, then silence
    AllButHello,      // the whole handshake, but no reply to the first message
    Everything,
};

// Plays the bus for one connection. The constructor binds and listens on the test's own thread, so
// the socket is ready when it returns; a second thread runs `Answer`, and the destructor wakes and
// joins it.
class Listener {
public:
    Listener(const QString& path, Says says) : says_(says)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to fit in `sun_path`, 108 bytes on Linux with the closing zero; a longer
        // one is cut short, and the socket would be bound under another name.
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path.toStdString();
        EXPECT_EQ(::listen(fd_, 4), 0);
        // Started last, when `fd_` is listening and `says_` is set, as the thread uses both.
        if (says_ != Says::Nothing) answerer_ = std::thread([this] { Answer(); });
    }
    // The order matters: the shutdowns come before the join, or a thread blocked in `accept4` or
    // `recv` would hold it up for ever, and `fd_` is closed after it, so that its number can't be
    // reused while the thread still needs it. The socket file is not removed.
    ~Listener()
    {
        ::shutdown(fd_, SHUT_RDWR);  // ends a waiting accept
        // Reads `client_` once, so that the number tested is the number shut down.
        if (const int client = client_; client >= 0) ::shutdown(client, SHUT_RDWR);  // and a waiting recv
        if (answerer_.joinable()) answerer_.join();
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    // Counts complete lines and doesn't read what they ask: the first gets the OK, the second the
    // agreement on passing descriptors, and later ones nothing. With `Everything`, it then waits
    // for bytes after "BEGIN", replies and hangs up.
    void Answer()
    {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // The usual way out when no client came and the destructor shut the listening socket down.
        if (client < 0) return;
        // Published so that the destructor can end a `recv` that would otherwise wait on a quiet
        // client.
        client_ = client;
        std::string heard;
        std::size_t answered = 0;
        char said[256];
        for (ssize_t got; (got = ::recv(client, said, sizeof said, 0)) > 0;) {
            // A stream may split a line over several reads or join several in one, so everything
            // heard is kept and searched as a whole.
            heard.append(said, static_cast<std::size_t>(got));
            const std::string answers[] = {"OK 0123456789abcdef0123456789abcdef\r\n", "AGREE_UNIX_FD\r\n"};
            // If two lines come in one read, the count is 2 with `answered` at 0, and both answers
            // go out in order. The limit of 2 also keeps the index inside `answers`.
            while (answered < 2 && CountLines(heard) > answered) {
                // Leaves only the inner loop: the connection stays open and is still read, so the
                // client sees silence and not a hang-up.
                if (answered == 1 && says_ == Says::OnlyOk) break;
                ::send(client, answers[answered].data(), answers[answered].size(), MSG_NOSIGNAL);
                ++answered;
                if (says_ == Says::OkAndHangsUp) {
                    ::shutdown(client, SHUT_RDWR);
                    break;
                }
            }
            // After "BEGIN" comes the first message; any bytes in reply will do.
            if (says_ == Says::Everything && heard.find("BEGIN\r\n") != std::string::npos &&
                heard.size() > heard.find("BEGIN\r\n") + 7) {
                ::send(client, "l\2\1\1", 4, MSG_NOSIGNAL);
                // Reached once at least one byte follows "BEGIN\r\n", which is 7 bytes long;
                // "BEGIN\r\n" alone is not yet a message.
                break;
            }
        }
        // Cleared before the close, so that the destructor won't take up a number that may by then
        // belong to another descriptor.
        client_ = -1;
        ::close(client);
    }

    // A line counts once its "\r\n" has arrived: "A\r\nB" is one line, and becomes two when the
    // rest comes.
    static std::size_t CountLines(const std::string& text)
    {
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
        return lines;
    }

    int fd_ = -1;
    // Written by the answering thread and read by the destructor on the test's thread, hence
    // atomic; -1 means no open connection.
    std::atomic<int> client_ = -1;
    Says says_;
    std::thread answerer_;
};

// What the session offers of a bus, made inside `runtime`.
struct BusCase {
    const char* name;
    // A function, because the address contains the path of a temporary folder that is only known
    // when the test runs. `nullopt` leaves the variable unset.
    std::function<std::optional<std::string>(const QString& runtime)> address;
    // The caller must hold the listener it returns until the bus has been chosen; null means that
    // nobody listens.
    std::function<std::unique_ptr<Listener>(const QString& runtime)> prepare;
    bool runtimeSet;
    // What the address becomes; the one given when unset.
    std::optional<std::string> expected;
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.name; }

std::optional<std::string> NoAddress(const QString&) { return std::nullopt; }
std::unique_ptr<Listener> Nothing(const QString&) { return nullptr; }

std::unique_ptr<Listener> FileAt(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return nullptr;
}

// The socket file stays after its listener has gone, which is all libdbus looks at for the user bus.
std::unique_ptr<Listener> SocketFileAt(const QString& path)
{
    // A temporary, destroyed at the end of this statement: binding creates the file, and closing
    // the socket doesn't remove it.
    Listener(path, Says::Nothing);
    return nullptr;
}

std::optional<std::string> AddressIn(const QString& runtime, const char* entries)
{
    // `arg` replaces every occurrence of the lowest-numbered marker only. An address with two
    // entries therefore gets the folder in both, and in "%1/an%20swers" the "%20" stays as the
    // escape for a space.
    return QString(entries).arg(runtime).toStdString();
}

// In the last column `nullopt` means that the variable must be left as it was, also when it was
// unset, and "disabled:" that the bus was turned down. Cases that are silent at some step run
// until the time limit, so each one adds that wait to the test run.
const BusCase Buses[] = {
    {"AnAddressThatReachesNothingIsLeftToLibdbus", [](const QString&) { return std::string("unix:path=/nonexistent/bus"); },
     Nothing, true, std::nullopt},
    {"AnEmptyAddressIsKept", [](const QString&) { return std::string(); }, Nothing, false, std::nullopt},
    {"AnotherTransportIsLeftToLibdbus", [](const QString&) { return std::string("tcp:host=localhost,port=1"); }, Nothing,
     true, std::nullopt},
    {"ABusThatAnswersIsKept", [](const QString& r) { return AddressIn(r, "unix:path=%1/answers,guid=0"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/answers", Says::Everything); }, true, std::nullopt},
    {"AnEscapedPathIsRead", [](const QString& r) { return AddressIn(r, "unix:path=%1/an%20swers"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/an swers", Says::Everything); }, true, std::nullopt},
    // A bus that answers part of the handshake is as silent as one that answers none of it.
    {"ABusThatAnswersOnlyTheAuthenticationIsRefused", [](const QString& r) { return AddressIn(r, "unix:path=%1/half"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/half", Says::OnlyOk); }, true, "disabled:"},
    {"ABusThatNeverAnswersHelloIsRefused", [](const QString& r) { return AddressIn(r, "unix:path=%1/half"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/half", Says::AllButHello); }, true, "disabled:"},
    {"ABusThatHangsUpIsLeftToLibdbus", [](const QString& r) { return AddressIn(r, "unix:path=%1/gone"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/gone", Says::OkAndHangsUp); }, true, std::nullopt},
    {"ABusThatIsSilentIsRefused", [](const QString& r) { return AddressIn(r, "unix:path=%1/silent"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/silent", Says::Nothing); }, true, "disabled:"},
    // libdbus goes on to the next entry only where it reaches nothing.
    {"ASilentBusAfterOneThatReachesNothingIsRefused",
     [](const QString& r) { return AddressIn(r, "unix:path=%1/none;unix:path=%1/silent"); },
     [](const QString& r) { return std::make_unique<Listener>(r + "/silent", Says::Nothing); }, true, "disabled:"},
    {"TheUserBusIsLeftToBeFound", NoAddress, [](const QString& r) { return SocketFileAt(r + "/bus"); }, true, std::nullopt},
    {"ASilentUserBusIsRefused", NoAddress, [](const QString& r) { return std::make_unique<Listener>(r + "/bus", Says::Nothing); },
     true, "disabled:"},
    {"AFileIsNoBus", NoAddress, [](const QString& r) { return FileAt(r + "/bus"); }, true, "disabled:"},
    {"NoRuntimeFolderNoBus", NoAddress, Nothing, false, "disabled:"},
    {"AnEmptyRuntimeFolderNoBus", NoAddress, Nothing, true, "disabled:"},
};

class SessionBusTest : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusTest, IsKeptWhereItAnswersOrLibdbusRefusesItAtOnce)
{
    QTemporaryDir runtime;
    // Declared after `runtime`, so it is destroyed first, and its thread has ended before the
    // folder is deleted.
    const auto listener = GetParam().prepare(runtime.path());
    const ScopedVariable folder("XDG_RUNTIME_DIR",
                                GetParam().runtimeSet ? std::optional(runtime.path().toStdString()) : std::nullopt);
    const std::optional<std::string> given = GetParam().address(runtime.path());
    // Set even when the case gives no address, so that the session bus of whoever runs the tests
    // is never the one contacted.
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", given);
    QElapsedTimer timer;
    timer.start();
    ChooseTheSessionBus();
    // The extra second allows for a slow machine; what the check catches is a wait that goes on
    // well past the limit.
    EXPECT_LT(timer.elapsed(), SessionBusAnswerMs + 1000) << "the wait for an answer has no limit";
    EXPECT_EQ(Variable("DBUS_SESSION_BUS_ADDRESS"), GetParam().expected ? GetParam().expected : given);
}

INSTANTIATE_TEST_SUITE_P(SessionBus, SessionBusTest, ::testing::ValuesIn(Buses),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace tamrivo
