/*
 * Runs a move's statements on the caller's connection and opens no transaction, so undoing earlier
 * ones after a failure is the caller's part.
 */
#include "cloudservice/accounts/device_merge.hpp"

namespace velmora::cloudservice {

Status runMove(sql::Connection& db, std::span<const MoveStatement> statements, int64_t from, int64_t into) {
    for (const auto& [text, namesBoth] : statements) {
        auto status = namesBoth ? db.run(text, {from, into}) : db.run(text, {from});
        if (!status) return status;
    }
    return {};
}

}  // namespace velmora::cloudservice
