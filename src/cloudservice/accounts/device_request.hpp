#pragma once
// What the program sends to sign in: its device identifier, and the state it
// hands a browser sign-in to recognise the answer by.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloudservice/http/reply.hpp"

namespace velmora::cloudservice {

// The "device_id" of a device sign-in's body.
Checked<std::string> readDeviceID(const nlohmann::json& body);
// A device identifier: 1 to 64 letters, digits and hyphens.
bool validDeviceID(std::string_view id);
// A program's sign-in state: empty (an older program sends none) or up to 128
// letters, digits, hyphens and underscores.
bool validClientState(std::string_view state);

}  // namespace velmora::cloudservice
