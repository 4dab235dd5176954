/*
 * Turns gold snapshots, chat sessions and chat messages into JSON by way of constant tables that
 * pair each JSON key with a record member. Each to_json overload only hands its record and the
 * matching table to the shared writer, so a key is changed in the table alone.
 */
#pragma once
// JSON form of the store's records as the user interface receives them. Only
// for the binding layer: it pulls in nlohmann/json.

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "store/database.hpp"

namespace velmora::store {

namespace records_json {
using jsonrecord::describe;
using jsonrecord::field;

// clang-format off
inline constexpr auto kGoldSnapshot = describe<GoldSnapshot>("GoldSnapshot",
    field("id", &GoldSnapshot::ID),
    field("timestamp", &GoldSnapshot::Timestamp),
    field("character", &GoldSnapshot::Character),
    field("gold", &GoldSnapshot::Gold));

inline constexpr auto kChatSession = describe<ChatSession>("ChatSession",
    field("id", &ChatSession::ID),
    field("title", &ChatSession::Title),
    field("createdAt", &ChatSession::CreatedAt),
    field("updatedAt", &ChatSession::UpdatedAt));

// The keys are spelled differently from the columns, sessionId against session_id for one. Only
// provider carries omitEmpty, as empty text there means the message has none.
inline constexpr auto kChatMessageRecord = describe<ChatMessageRecord>("ChatMessageRecord",
    field("id", &ChatMessageRecord::ID),
    field("sessionId", &ChatMessageRecord::SessionID),
    field("role", &ChatMessageRecord::Role),
    field("content", &ChatMessageRecord::Content),
    field("provider", &ChatMessageRecord::Provider, jsonrecord::omitEmpty),
    field("createdAt", &ChatMessageRecord::CreatedAt));
// clang-format on
}  // namespace records_json

// nlohmann/json finds these overloads by argument-dependent lookup, so they must stay in the
// records' own namespace, outside records_json. Vectors of records then convert too.
inline void to_json(nlohmann::json& out, const GoldSnapshot& s) {
    jsonrecord::write(out, s, records_json::kGoldSnapshot);
}
inline void to_json(nlohmann::json& out, const ChatSession& s) {
    jsonrecord::write(out, s, records_json::kChatSession);
}
inline void to_json(nlohmann::json& out, const ChatMessageRecord& m) {
    jsonrecord::write(out, m, records_json::kChatMessageRecord);
}

}  // namespace velmora::store
