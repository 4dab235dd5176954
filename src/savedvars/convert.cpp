#include "savedvars/convert.hpp"

#include "savedvars/conversion.hpp"

namespace velmora::savedvars {

namespace {

struct ValueSource {
    using Node = const Value*;
    ValueKind kind(Node v) const { return v->kind(); }
    double number(Node v) const { return v->asNumber(); }
    std::string_view string(Node v) const { return v->asString(); }
    bool boolean(Node v) const { return v->asBoolean(); }
    template <typename F>
    void forEach(Node table, F&& f) const {
        for (const Entry& entry : table->asTable()) f(&entry.key, &entry.value);
    }
};

}  // namespace

model::AccountData luaTableToAccountData(const Value& table) {
    ValueSource source;
    return conversion::Converter<ValueSource>(source).account(&table);
}

Result<model::AccountData> convertVelmoraDB(const Value& velmoraDB) {
    if (velmoraDB.isNil()) return fail("VelmoraDB not found in file");
    if (!velmoraDB.isTable()) return fail("VelmoraDB is not a table");
    return luaTableToAccountData(velmoraDB);
}

}  // namespace velmora::savedvars
