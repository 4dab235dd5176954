#pragma once
// The value tree every SavedVariables reader produces and the conversion to
// the account model consumes: nil, boolean, number, string, table (entries in
// the order the reader met them) and "other" (functions, userdata, ...).
//
// Values are small views. Tables live in a TreeArena; strings point into
// storage of the reader (the Lua interpreter, or the file text, or the arena
// for unescaped strings). Both must outlive every use of the tree: a Document
// bundles the root with its arena.
//
// A reader may also hand a finished table to its consumer while reading and
// keep only a record: a table whose contents the consumer holds under the
// record's number.

#include <cstddef>
#include <cstdint>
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
    static Value record(uint32_t number) { return Value(Data(std::in_place_index<6>, number)); }

    Kind kind() const { return data_.index() == 6 ? Kind::Table : static_cast<Kind>(data_.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isTable() const { return kind() == Kind::Table; }
    bool isRecord() const { return data_.index() == 6; }

    // Each accessor requires the matching kind.
    bool asBoolean() const { return std::get<1>(data_); }
    double asNumber() const { return std::get<2>(data_); }
    std::string_view asString() const { return std::get<3>(data_); }
    Table asTable() const { return std::get<4>(data_); }  // not for records
    uint32_t recordNumber() const { return std::get<6>(data_); }

private:
    struct OtherTag {};
    using Data = std::variant<std::monostate, bool, double, std::string_view, Table, OtherTag, uint32_t>;
    explicit Value(Data data) : data_(data) {}
    Data data_;
};

struct Entry {
    Value key;
    Value value;
};

// Bump allocator for the tables (and, if a reader needs it, strings) of one
// tree; everything is released at once when the arena goes away, or back to
// a mark when the tables made since are no longer needed.
class TreeArena {
public:
    struct Mark {
        size_t blocks = 0;
        std::byte* cursor = nullptr;
        size_t left = 0;
        size_t allocated = 0;
        size_t used = 0;
    };

    TreeArena() = default;
    TreeArena(TreeArena&&) noexcept = default;
    TreeArena& operator=(TreeArena&&) noexcept = default;

    Table copyTable(std::span<const Entry> entries);
    std::string_view copyString(std::string_view text);
    size_t bytesAllocated() const { return allocated_; }
    // The part of bytesAllocated() handed out so far.
    size_t bytesUsed() const { return used_; }

    Mark mark() const { return Mark{blocks_.size(), cursor_, left_, allocated_, used_}; }
    // Frees everything allocated after `mark`; views into it become invalid.
    void rewind(const Mark& mark);

private:
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        size_t size = 0;
    };
    void* allocate(size_t bytes, size_t alignment);
    std::vector<Block> blocks_;
    Block spare_;  // a standard block kept for reuse after a rewind
    std::byte* cursor_ = nullptr;
    size_t left_ = 0;
    size_t allocated_ = 0;
    size_t used_ = 0;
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
