// SPDX-License-Identifier: MIT
// How a later start on Windows finds the running copy's window and asks it to come forward.
#pragma once

namespace tamrivo {

// The running copy's window carries this property once it answers later starts: a mark of the
// game's own, where a title could be anyone's.
inline constexpr wchar_t AnswersLaterStartsProperty[] = L"Tamrivo.AnswersLaterStarts";
// Registered by name, so that both copies agree on its number.
inline constexpr wchar_t BringForwardMessageName[] = L"Tamrivo.BringForward";

}  // namespace tamrivo
