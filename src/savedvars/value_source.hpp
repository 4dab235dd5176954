#pragma once
// A value tree as a source for the conversion (conversion.hpp).

#include <cassert>
#include <string_view>

#include "savedvars/value.hpp"

namespace velmora::savedvars {

struct ValueSource {
    using Node = const Value*;
    ValueKind kind(Node v) const { return v->kind(); }
    double number(Node v) const { return v->asNumber(); }
    std::string_view string(Node v) const { return v->asString(); }
    bool boolean(Node v) const { return v->asBoolean(); }
    template <typename F>
    void forEach(Node table, F&& f) const {
        // A record's contents were converted when it was read; only a source
        // that holds them hands them out (RecordSource).
        assert(!table->isRecord());
        if (table->isRecord()) return;
        for (const Entry& entry : table->asTable()) f(&entry.key, &entry.value);
    }
};

}  // namespace velmora::savedvars
