// SPDX-License-Identifier: MIT
// Tests that run the built game natively on a private sway, as a player on a Wayland desktop
// starts it: Qt chooses its platform itself.
#pragma once

#include "tests/support/game_process.h"
#include "tests/support/sway_desktop.h"

#include <gtest/gtest.h>

#include <optional>

namespace tamrivo::testing {

class OnSway : public ::testing::Test {
protected:
    explicit OnSway(SwayDesktop::TitleBars titleBars = SwayDesktop::TitleBars::None) : titleBars_(titleBars) {}

    void SetUp() override
    {
        NeedOrSkip(SwayDesktop::Available(), "sway, swaymsg, grim and Qt's Wayland plugin (qt6-wayland)");
        if (IsSkipped() || HasFatalFailure()) return;
        desktop_.emplace(titleBars_);
        ASSERT_TRUE(desktop_->Started()) << "sway did not start";
        session.Unset("QT_QPA_PLATFORM");
        session.Set("WAYLAND_DISPLAY", desktop_->Display());
    }

    const SwayDesktop& Desktop() const { return *desktop_; }

    Session session;

private:
    SwayDesktop::TitleBars titleBars_;
    std::optional<SwayDesktop> desktop_;
};

}  // namespace tamrivo::testing
