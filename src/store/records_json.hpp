#pragma once
// JSON form of the store's records as the user interface receives them. Only
// for the binding layer: it pulls in nlohmann/json.

#include <nlohmann/json.hpp>

#include "store/database.hpp"

namespace velmora::store {

inline void to_json(nlohmann::json& out, const GoldSnapshot& s) {
    out = {{"id", s.ID}, {"timestamp", s.Timestamp}, {"character", s.Character}, {"gold", s.Gold}};
}

inline void to_json(nlohmann::json& out, const ChatSession& s) {
    out = {{"id", s.ID}, {"title", s.Title}, {"createdAt", s.CreatedAt}, {"updatedAt", s.UpdatedAt}};
}

inline void to_json(nlohmann::json& out, const ChatMessageRecord& m) {
    out = {{"id", m.ID}, {"sessionId", m.SessionID}, {"role", m.Role}, {"content", m.Content}};
    if (!m.Provider.empty()) out["provider"] = m.Provider;
    out["createdAt"] = m.CreatedAt;
}

}  // namespace velmora::store
