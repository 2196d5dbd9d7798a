// SPDX-License-Identifier: MIT
// Requests to come forward, left as files in the user's own runtime folder: no other user can
// reach them there, and no flood of connections holds them up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrivo {

// Writes `request` into a new file of the folder open as `folder`; the file gets its request's
// name only once it is whole, so a reader never finds half of one.
void LeaveRequest(int folder, std::string_view request);

bool IsRequestName(std::string_view name);

// Reads and removes the request file `name`: its text, or nothing if it is no request file of
// this user's, or longer than any request.
std::optional<std::string> TakeRequest(int folder, const std::string& name);

// Every request file in `folder`, removed; with `andPieces`, also the pieces that starts left
// which ended while writing (only when no start can be writing one for this copy).
std::vector<std::string> TakeAllRequests(int folder, bool andPieces = false);

}  // namespace tamrivo
