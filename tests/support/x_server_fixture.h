// SPDX-License-Identifier: MIT
// Tests that run the built game on a private X server, where a window can really be seen.
#pragma once

#include "tests/support/game_process.h"

#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace tamrivo::testing {

class OnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        NeedOrSkip(XServer::Available(), "Xvfb, xwininfo and ImageMagick's import");
        if (IsSkipped() || HasFatalFailure()) return;
        server_.emplace();
        ASSERT_TRUE(server_->Started()) << "Xvfb did not start";
        session.Set("DISPLAY", server_->Display());
        session.Set("QT_QPA_PLATFORM", "xcb");
    }

    const XServer& Server() const { return *server_; }

    // The top rows of the shown window, where the menu bar is: free of the board's randomness.
    QImage MenuBar(unsigned long window) const
    {
        const QImage picture = Server().SettledPicture(window);
        return picture.isNull() ? picture : picture.copy(0, 0, picture.width(), 16);
    }

    Session session;

private:
    std::optional<XServer> server_;
};

}  // namespace tamrivo::testing
