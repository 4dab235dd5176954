#pragma once
// The literal reader's core, free of the project's result types so it also
// builds in the fuzzing harness (readLiteralGlobal in literal_reader.hpp is
// the interface to use).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "savedvars/value.hpp"

namespace velmora::savedvars {

struct LiteralLimits {
    // Deeper tables are left to the interpreter, whose own bound (about 198
    // levels) then decides; the data layout never goes below depth 6.
    int maxTableDepth = 150;
    // Longer strings are left to the interpreter; the game's longest are
    // item links of a few hundred bytes.
    size_t maxStringBytes = size_t{16} << 20;
    // The tree may take base + perTextByte x text size bytes, at most max;
    // the game's files need about 1.6 bytes per byte of text.
    uint64_t baseTreeBytes = uint64_t{64} << 20;
    uint64_t treeBytesPerTextByte = 4;
    uint64_t maxTreeBytes = uint64_t{1} << 30;
    // A table a hook takes over still counts, this many times its tree's
    // bytes: what the hook built from it stays (the account model takes
    // about 1.3 times the tree's bytes).
    uint64_t takenOverWeight = 2;
};

// Why a text is outside the literal form, and where (byte offset).
struct NotLiteral {
    size_t offset = 0;
    std::string reason;
};

// Lets a consumer take finished tables over while the text is read, so the
// tree never holds them. Roles name what a table is to the consumer; 0 means
// "of no interest", and tables inside such a table are never asked about.
//
// With a hook the tree keeps no view of the text outside the tables being
// taken over (such strings are copied), so after each take-over the text
// before the reader's position may be dropped: see `passed`.
class TableHook {
public:
    virtual ~TableHook() = default;
    // The role of the table assigned to the global being read.
    virtual int rootRole() = 0;
    // The role of a table stored in a table of role `parent` (never 0) under
    // `key`, which is nil for a positional entry.
    virtual int childRole(int parent, const Value& key) = 0;
    // Whether a table of this role is taken over when it is complete.
    virtual bool takesOver(int role) = 0;
    // Takes a complete table over and returns what its parent stores instead
    // (a record). The table and everything in it are freed afterwards.
    virtual Value takeOver(int role, const Value& table) = 0;
    // Nothing before `offset` of the text is read or referenced any more.
    virtual void passed(size_t offset) = 0;
};

// Fills `document` and returns true, or fills `why` and returns false.
bool parseLiteralGlobal(std::string_view text, std::string_view name, const LiteralLimits& limits,
                        Document& document, NotLiteral& why, TableHook* hook = nullptr);

}  // namespace velmora::savedvars
