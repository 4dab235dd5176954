#pragma once
// The value tree every SavedVariables reader produces and the conversion to
// the account model consumes: nil, boolean, number, string, table (entries in
// the order the reader met them) and "other" (functions, userdata, ...).
//
// Values are small views. Tables live in a TreeArena; strings point into
// storage of the reader (the Lua interpreter, or the file text, or the arena
// for unescaped strings). Both must outlive every use of the tree: a Document
// bundles the root with its arena.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::savedvars {

enum class ValueKind { Nil, Boolean, Number, String, Table, Other };

struct Entry;
using Table = std::span<const Entry>;

class Value {
public:
    using Kind = ValueKind;

    Value() = default;
    static Value boolean(bool b) { return Value(Data(std::in_place_index<1>, b)); }
    static Value number(double n) { return Value(Data(std::in_place_index<2>, n)); }
    static Value string(std::string_view s) { return Value(Data(std::in_place_index<3>, s)); }
    static Value table(Table entries = {}) { return Value(Data(std::in_place_index<4>, entries)); }
    static Value other() { return Value(Data(std::in_place_index<5>)); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isTable() const { return kind() == Kind::Table; }

    // Each accessor requires the matching kind.
    bool asBoolean() const { return std::get<1>(data_); }
    double asNumber() const { return std::get<2>(data_); }
    std::string_view asString() const { return std::get<3>(data_); }
    Table asTable() const { return std::get<4>(data_); }

private:
    struct OtherTag {};
    using Data = std::variant<std::monostate, bool, double, std::string_view, Table, OtherTag>;
    explicit Value(Data data) : data_(data) {}
    Data data_;
};

struct Entry {
    Value key;
    Value value;
};

// Bump allocator for the tables (and, if a reader needs it, strings) of one
// tree; everything is released at once when the arena goes away.
class TreeArena {
public:
    TreeArena() = default;
    TreeArena(TreeArena&&) noexcept = default;
    TreeArena& operator=(TreeArena&&) noexcept = default;

    Table copyTable(std::span<const Entry> entries);
    std::string_view copyString(std::string_view text);
    size_t bytesAllocated() const { return allocated_; }

private:
    void* allocate(size_t bytes, size_t alignment);
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* cursor_ = nullptr;
    size_t left_ = 0;
    size_t allocated_ = 0;
};

// Builds nested tables depth first: open a table, add its entries (a nested
// table is finished before the entry holding it is added), close it.
class TreeBuilder {
public:
    explicit TreeBuilder(TreeArena& arena) : arena_(arena) {}

    void beginTable() { starts_.push_back(pending_.size()); }
    void add(Value key, Value value) { pending_.push_back(Entry{key, value}); }
    Value endTable();
    // Tables begun and not yet ended.
    size_t depth() const { return starts_.size(); }

private:
    TreeArena& arena_;
    std::vector<Entry> pending_;
    std::vector<size_t> starts_;
};

// A tree with the arena its tables live in.
struct Document {
    TreeArena arena;
    Value root;
};

}  // namespace velmora::savedvars
