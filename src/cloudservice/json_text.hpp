#pragma once
// JSON as the service writes it, in answers and in the database alike:
// compact, and never failing on text that is not UTF-8 (it is replaced).

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::cloudservice {

inline std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::cloudservice
