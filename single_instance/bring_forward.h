// SPDX-License-Identifier: MIT
// Brings the game's window to the front for a later start of the game.
#pragma once

#include "single_instance/activation_request.h"

class QWidget;

namespace tamrivo {

// Shows the window if it was minimised, raises and activates it, passing the window manager
// the launcher's id of the user's action where the platform has a use for it, so that focus
// stealing prevention stays the window manager's to apply. Nothing inside the window changes.
void BringForward(QWidget& window, const ActivationRequest& request);

}  // namespace tamrivo
