/*
 * Checks that the root value is a table, then runs the shared conversion template over the tree
 * through a ValueSource.
 */
#include "savedvars/convert.hpp"

#include "savedvars/conversion.hpp"
#include "savedvars/value_source.hpp"

namespace velmora::savedvars {

model::AccountData luaTableToAccountData(const Value& table) {
    ValueSource source;
    return conversion::Converter<ValueSource>(source).account(&table);
}

Status checkVelmoraDB(const Value& velmoraDB) {
    // Nil is no table either, so this test must come first to keep its own message.
    if (velmoraDB.isNil()) return fail("VelmoraDB not found in file");
    if (!velmoraDB.isTable()) return fail("VelmoraDB is not a table");
    return {};
}

Result<model::AccountData> convertVelmoraDB(const Value& velmoraDB) {
    if (auto checked = checkVelmoraDB(velmoraDB); !checked) return fail(std::move(checked.error()));
    return luaTableToAccountData(velmoraDB);
}

}  // namespace velmora::savedvars
