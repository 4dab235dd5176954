#pragma once
// Turns a value tree of the VelmoraDB global into the account model: the entry
// point for readers that build a tree (value.hpp). The coercions themselves
// live in conversion.hpp, which the Lua reader also uses straight on the
// interpreter. Inside the table nothing fails: a field of the wrong kind takes
// its default and a malformed entry is skipped.

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/value.hpp"

namespace velmora::savedvars {

// Fails with "VelmoraDB not found in file" for nil and "VelmoraDB is not a
// table" for any other non-table value.
Result<model::AccountData> convertVelmoraDB(const Value& velmoraDB);
Status checkVelmoraDB(const Value& velmoraDB);

// The conversion of a VelmoraDB table (any other value gives an empty model).
model::AccountData luaTableToAccountData(const Value& table);

}  // namespace velmora::savedvars
