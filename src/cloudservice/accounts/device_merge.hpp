#pragma once
// When a device's anonymous account joins a user's at a browser sign-in, what
// it did keeps counting for the person: each area that keeps records per
// account moves them, all within one transaction.

#include <cstdint>
#include <functional>
#include <span>

#include "cloudservice/db/sql.hpp"

namespace velmora::cloudservice {

// One area's move from the anonymous account `from` to the user's `into`.
using DeviceMergeStep = std::function<Status(sql::Connection& db, int64_t from, int64_t into)>;

// A statement of a move: it names the account moved from as $1 and, when
// `namesBoth`, the one moved to as $2.
struct MoveStatement {
    const char* text;
    bool namesBoth;
};

// Runs the statements in order; stops at the first failure.
Status runMove(sql::Connection& db, std::span<const MoveStatement> statements, int64_t from, int64_t into);

}  // namespace velmora::cloudservice
