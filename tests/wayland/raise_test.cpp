// SPDX-License-Identifier: MIT
// A later start on Wayland brings the running game to the front with the launcher's activation
// token, in either variable a launcher uses, and ends at once and silently with or without one.
#include "tests/support/game_process.h"
#include "tests/wayland/on_sway.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using tamrivo::testing::Ends;
using tamrivo::testing::OnSway;

// Checks what a second start of the game does while the first runs unfocused on a private sway.
// The fixture starts the game, waits for its mark and focus, then opens another window that takes
// the focus. Each test starts a later copy, with a token in one of two variables or with none, and
// expects it to end quickly, with exit code 0 and no output. With a token the first game must
// regain the focus; without one its window must still be there.
constexpr int MostMsForARefusedStart = 500;
constexpr int MostMsToComeForward = 2000;

// The clock starts on entry, so call this right after Start. The 5000 ms wait tells a copy that
// hangs from one that is merely slower than the limit. A failed ASSERT leaves this helper alone,
// and the calling test goes on.
void ExpectRefusedQuicklyAndSilently(QProcess& copy)
{
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Ends(copy, 5000)) << "the later start kept running";
    EXPECT_LT(timer.elapsed(), MostMsForARefusedStart) << "the later start took " << timer.elapsed() << " ms to end";
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_EQ(copy.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(copy.readAllStandardError().toStdString(), "");
}

// The game runs with the focus, then another window takes it.
class RaiseOnWayland : public OnSway {
protected:
    void SetUp() override
    {
        OnSway::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so it is checked
        // again before the desktop is used.
        if (IsSkipped() || HasFatalFailure()) return;
        game_ = session.Start();
        // The mark must be held before a later copy starts, or that copy could become the running
        // game itself.
        ASSERT_TRUE(tamrivo::testing::HoldsTheMark(*game_));
        ASSERT_TRUE(Desktop().Focuses(game_->processId())) << game_->readAllStandardError().toStdString();
        other_ = Desktop().OpenOtherWindow();
        ASSERT_NE(other_, nullptr) << "weston-flower showed no window with the focus";
    }

    // GoogleTest calls this after a skipped or failed SetUp as well, when either pointer may still
    // be null.
    void TearDown() override
    {
        if (other_) other_->kill();
        if (game_) tamrivo::testing::Kill(*game_);
    }

    qint64 Game() const { return game_->processId(); }

private:
    std::unique_ptr<QProcess> game_;
    std::unique_ptr<QProcess> other_;
};

struct TokenVariable {
    const char* name;
    const char* variable;
};

void PrintTo(const TokenVariable& row, std::ostream* out) { *out << row.name; }

// GLib and GTK launchers pass the token in DESKTOP_STARTUP_ID, others in XDG_ACTIVATION_TOKEN.
const TokenVariable TokenVariables[] = {
    {"XdgActivationToken", "XDG_ACTIVATION_TOKEN"},
    {"DesktopStartupId", "DESKTOP_STARTUP_ID"},
};

class RaiseWithToken : public RaiseOnWayland, public ::testing::WithParamInterface<TokenVariable> {};

TEST_P(RaiseWithToken, ALaterStartWithTheLaunchersTokenGivesTheGameTheFocus)
{
    const QString token = Desktop().ActivationToken("org.tamrivo.Tamrivo");
    // An empty token skips the test, or fails it under CI.
    tamrivo::testing::NeedOrSkip(!token.isEmpty(), "an activation token from sway (tamrivo_activation_token)");
    if (IsSkipped() || HasFatalFailure()) return;
    session.Set(GetParam().variable, token);
    auto later = session.Start();
    ExpectRefusedQuicklyAndSilently(*later);
    EXPECT_TRUE(Desktop().Focuses(Game(), MostMsToComeForward)) << "the game did not come forward";
}

INSTANTIATE_TEST_SUITE_P(Wayland, RaiseWithToken, ::testing::ValuesIn(TokenVariables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaiseOnWayland, ALaterStartWithoutATokenEndsAtOnceAndSilently)
{
    // Both variables are removed so that none inherited from the surroundings reaches the later
    // copy.
    session.Unset("XDG_ACTIVATION_TOKEN");
    session.Unset("DESKTOP_STARTUP_ID");
    auto later = session.Start();
    ExpectRefusedQuicklyAndSilently(*later);
    EXPECT_TRUE(Desktop().ViewOf(Game(), 0).has_value()) << "the running game's window went away";
}

}  // namespace
