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
    // The tree may take base + perTextByte x text size bytes, at most max;
    // the game's files need about 1.6 bytes per byte of text.
    uint64_t baseTreeBytes = uint64_t{64} << 20;
    uint64_t treeBytesPerTextByte = 4;
    uint64_t maxTreeBytes = uint64_t{1} << 30;
};

// Why a text is outside the literal form, and where (byte offset).
struct NotLiteral {
    size_t offset = 0;
    std::string reason;
};

// Fills `document` and returns true, or fills `why` and returns false.
bool parseLiteralGlobal(std::string_view text, std::string_view name, const LiteralLimits& limits,
                        Document& document, NotLiteral& why);

}  // namespace velmora::savedvars
