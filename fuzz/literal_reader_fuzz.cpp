// The literal reader on arbitrary bytes: it must never crash or hang, and on
// every text it accepts that Lua 5.1 also runs, global `x` must hold the same
// value in both. A second read with a hook that takes tables over at two
// depths (one inside the other) and wipes the text it has passed must give
// the same value again.
//
// Run: ./fuzz_literal_reader -max_len=4096 -max_total_time=60 [corpus folder]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <lua.hpp>

#include "savedvars/literal_parser.hpp"

namespace {

using velmora::savedvars::Document;
using velmora::savedvars::Entry;
using velmora::savedvars::Value;
using velmora::savedvars::ValueKind;

std::string number(double n) { return fmt::format("{:.17g}", n == 0 ? 0.0 : n); }

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) out += fmt::format("{:02x}", c);
    return out + "\"";
}

std::string joined(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    for (const auto& e : entries) out += e + ",";
    return out + "}";
}

// Tables list their entries sorted, so equal values give equal texts; a
// record reads as the text its table had when it was taken over.
std::string canonical(const Value& v, const std::vector<std::string>& records = {}) {
    if (v.isRecord()) return records.at(v.recordNumber());
    switch (v.kind()) {
        case ValueKind::Nil: return "nil";
        case ValueKind::Boolean: return v.asBoolean() ? "true" : "false";
        case ValueKind::Number: return number(v.asNumber());
        case ValueKind::String: return quoted(v.asString());
        case ValueKind::Table: {
            std::vector<std::string> entries;
            for (const Entry& e : v.asTable()) {
                entries.push_back(canonical(e.key, records) + "=" + canonical(e.value, records));
            }
            return joined(std::move(entries));
        }
        case ValueKind::Other: return "other";
    }
    return "?";
}

std::string canonical(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
        case LUA_TNUMBER: return number(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* s = lua_tolstring(L, index, &length);
            return quoted(std::string_view(s, length));
        }
        case LUA_TTABLE: {
            if (!lua_checkstack(L, 4)) std::abort();
            const int table = index < 0 ? lua_gettop(L) + index + 1 : index;
            std::vector<std::string> entries;
            lua_pushnil(L);
            while (lua_next(L, table) != 0) {
                const int top = lua_gettop(L);
                entries.push_back(canonical(L, top - 1) + "=" + canonical(L, top));
                lua_pop(L, 1);
            }
            return joined(std::move(entries));
        }
        default: return "other";
    }
}

class WipingHook final : public velmora::savedvars::TableHook {
public:
    explicit WipingHook(std::string& text) : text_(text) {}
    int rootRole() override { return 1; }
    int childRole(int parent, const Value& key) override {
        if (key.isBoolean() || parent >= 4) return 0;
        return parent + 1;
    }
    bool takesOver(int role) override { return role == 2 || role == 4; }
    Value takeOver(int, const Value& table) override {
        records.push_back(canonical(table, records));
        return Value::record(static_cast<uint32_t>(records.size() - 1));
    }
    void passed(size_t offset) override {
        if (offset < wiped_ || offset > text_.size()) std::abort();
        std::fill(text_.begin() + static_cast<std::ptrdiff_t>(wiped_), text_.begin() + static_cast<std::ptrdiff_t>(offset), '#');
        wiped_ = offset;
    }
    std::vector<std::string> records;

private:
    std::string& text_;
    size_t wiped_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Document document;
    velmora::savedvars::NotLiteral why;
    if (!velmora::savedvars::parseLiteralGlobal(text, "x", {}, document, why)) return 0;
    const std::string ours = canonical(document.root);

    std::string wiped(text);
    WipingHook hook(wiped);
    Document hooked;
    if (!velmora::savedvars::parseLiteralGlobal(wiped, "x", {}, hooked, why, &hook)) {
        std::fprintf(stderr, "refused with a hook: %s\n", why.reason.c_str());
        std::abort();
    }
    if (const std::string again = canonical(hooked.root, hook.records); again != ours) {
        std::fprintf(stderr, "without hook: %s\nwith hook:    %s\n", ours.c_str(), again.c_str());
        std::abort();
    }

    // A literal chunk needs no library and cannot loop.
    lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, text.data(), text.size(), "=fuzz") == 0 && lua_pcall(L, 0, 0, 0) == 0) {
        lua_getglobal(L, "x");
        const std::string lua = canonical(L, -1);
        if (lua != ours) {
            std::fprintf(stderr, "literal reader: %s\nLua:            %s\n", ours.c_str(), lua.c_str());
            std::abort();
        }
    }
    lua_close(L);
    return 0;
}
