// SPDX-License-Identifier: MIT
// The request that a refused start sends: only a whole request with safe ids is understood.
#include "single_instance/activation_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

using tamrivo::ActivationRequest;

// One row of the decoding table: the exact bytes handed to Decode and the result they must give.
struct Text {
    const char* name;
    std::string text;
    // An empty optional means the whole text is refused; an ActivationRequest with two empty ids
    // means it is understood but carries no id.
    std::optional<ActivationRequest> understood;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the row's name rather
// than its text, which may hold control bytes.
void PrintTo(const Text& row, std::ostream* out) { *out << row.name; }

// Exactly at the limit, so it must be accepted; the IdTooLong row adds one more character and must
// be refused. It stands above the table because the table's initialiser reads it.
const std::string LongestId(tamrivo::MaxActivationIdLength, 'a');

// The accepted rows fix the format: the heading line, then an optional x11 line, then an optional
// wayland line, each ended by a newline. One bad line refuses the whole text, so no row expects a
// partly filled request.
const Text Texts[] = {
    {"Plain", "tamrivo-activate\n", ActivationRequest{}},
    {"StartupId", "tamrivo-activate\nx11 host;1;2;3_TIME42\n", ActivationRequest{"host;1;2;3_TIME42", ""}},
    {"Token", "tamrivo-activate\nwayland {8d3c-e4}\n", ActivationRequest{"", "{8d3c-e4}"}},
    {"Both", "tamrivo-activate\nx11 a/b/1-2-h_TIME7\nwayland t~0@x\n", ActivationRequest{"a/b/1-2-h_TIME7", "t~0@x"}},
    {"LongestId", "tamrivo-activate\nx11 " + LongestId + "\n", ActivationRequest{LongestId, ""}},
    {"Empty", "", std::nullopt},
    {"AnotherHeading", "tamrivo-activate-not\n", std::nullopt},
    {"CutShort", "tamrivo-activate\nx11 abc", std::nullopt},
    {"IdTooLong", "tamrivo-activate\nx11 " + LongestId + "a\n", std::nullopt},
    {"EmptyId", "tamrivo-activate\nx11 \n", std::nullopt},
    {"SpaceInId", "tamrivo-activate\nx11 a b\n", std::nullopt},
    {"QuoteInId", "tamrivo-activate\nx11 a\"b\n", std::nullopt},
    {"BackslashInId", "tamrivo-activate\nwayland a\\b\n", std::nullopt},
    {"EscapeInId", "tamrivo-activate\nx11 a\x1b[2Jb\n", std::nullopt},
    {"EqualsInId", "tamrivo-activate\nx11 ID=x\n", std::nullopt},
    {"NonAsciiInId", "tamrivo-activate\nx11 caf\xc3\xa9\n", std::nullopt},
    {"ZeroByteInId", std::string("tamrivo-activate\nx11 a\0b\n", 24), std::nullopt},
    {"SameLineTwice", "tamrivo-activate\nx11 a\nx11 b\n", std::nullopt},
    {"OutOfOrder", "tamrivo-activate\nwayland a\nx11 b\n", std::nullopt},
    {"UnknownLine", "tamrivo-activate\nraise now\n", std::nullopt},
    {"TrailingBytes", "tamrivo-activate\nx11 a\n\n", std::nullopt},
    {"FarTooLong", "tamrivo-activate\n" + std::string(tamrivo::MaxActivationRequestLength, 'x'), std::nullopt},
};

class Decoding : public ::testing::TestWithParam<Text> {};

TEST_P(Decoding, UnderstandsOnlyAWholeRequestWithSafeIds)
{
    // Comparing optionals checks both whether the text was understood and, if so, both ids.
    EXPECT_EQ(tamrivo::Decode(GetParam().text), GetParam().understood);
}

// GoogleTest builds test names from these strings, so a new row needs a unique name of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(ActivationRequest, Decoding, ::testing::ValuesIn(Texts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActivationRequest, ALaunchersSafeIdsGoThroughAndUnsafeOnesAreLeftOut)
{
    ::setenv("DESKTOP_STARTUP_ID", "openbox/tamrivo/3-0-host_TIME1234", 1);
    ::setenv("XDG_ACTIVATION_TOKEN", "bad token\n", 1);
    // Read while both variables are still set; they are removed before the checks so that later
    // tests don't inherit them.
    const ActivationRequest request = tamrivo::ActivationRequestFromEnvironment();
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    // The token holds a space and a newline, so it comes back empty, while the startup id beside
    // it is kept.
    EXPECT_EQ(request, (ActivationRequest{"openbox/tamrivo/3-0-host_TIME1234", ""}));
    EXPECT_EQ(tamrivo::Decode(tamrivo::Encode(request)), request) << "a request does not survive its own encoding";
    // The environment is read afresh here, now without either variable, which leaves the heading
    // alone.
    EXPECT_EQ(tamrivo::Encode(tamrivo::ActivationRequestFromEnvironment()), "tamrivo-activate\n");
}

struct Stamp {
    const char* id;
    // Zero is also the expected answer when the id yields no usable time.
    uint32_t time;
};

TEST(ActivationRequest, TheTimeOfTheUsersActionIsTheNumberAfterTheLastTimeMark)
{
    // The digits must run to the end of the id and fit 32 bits: 4294967295 is returned as it is,
    // while 4294967296 and 12ab give 0. With two marks the later one counts, so x_TIME1_TIME77
    // gives 77.
    const Stamp stamps[] = {
        {"a/b/1-2-host_TIME1234", 1234},
        {"host;1;2;3_TIME4294967295", 4294967295u},
        {"x_TIME1_TIME77", 77},
        {"no-time-here", 0},
        {"x_TIME", 0},
        {"x_TIME12ab", 0},
        {"x_TIME-5", 0},
        {"x_TIME4294967296", 0},
    };
    for (const Stamp& stamp : stamps) EXPECT_EQ(tamrivo::StartupIdTime(stamp.id), stamp.time) << stamp.id;
}

}  // namespace
