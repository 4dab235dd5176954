#pragma once
// The question log: what signed-in users asked their advisors and were
// answered, kept for a retention the operator sets.

#include <cstdint>

#include "cloud/wire/records.hpp"
#include "cloudservice/db/store.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

class QueryLogStore : sql::Store {
public:
    explicit QueryLogStore(sql::Pool& pool) : Store(pool) {}

    Status add(int64_t accountID, const cloud::QueryLogRequest& entry, int64_t now);
    // Removes the entries logged before `before`; answers how many.
    Result<int64_t> removeOlder(int64_t before);
};

}  // namespace velmora::cloudservice
