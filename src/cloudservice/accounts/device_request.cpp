/*
 * Checks the text a program sends when signing in, by length first and then character by
 * character.
 */
#include "cloudservice/accounts/device_request.hpp"

#include <algorithm>
#include <cctype>

#include "cloudservice/http/json_body.hpp"

namespace velmora::cloudservice {

bool validDeviceID(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    // std::isalnum is undefined for negative values, so the cast keeps bytes above 127 legal to
    // test. An empty id has to be refused beforehand, since all_of is true for an empty range.
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

bool validClientState(std::string_view state) {
    // No test for empty here: it passes.
    if (state.size() > 128) return false;
    return std::all_of(state.begin(), state.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

Checked<std::string> readDeviceID(const nlohmann::json& body) {
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    auto id = textField(body, "device_id", true, 64);
    if (!id) return std::unexpected(id.error());
    if (!validDeviceID(*id)) return invalid("device_id", "expected letters, digits and hyphens");
    return id;
}

}  // namespace velmora::cloudservice
