#pragma once
// Reads SavedVariables in the form the game writes them - global assignments
// of literal values - without compiling or running anything, and without the
// interpreter's limit on constants per chunk. The values are the ones Lua 5.1
// would build: positional entries numbered in order, nil entries absent, one
// entry per key.
//
// Anything outside that form (expressions, calls, locals, malformed text, or
// nesting deeper than the bound) is reported as not literal; the caller then
// hands the text to the Lua sandbox, which stays the authority on such files.

#include <expected>
#include <string_view>

#include "savedvars/literal_parser.hpp"
#include "savedvars/value.hpp"

namespace velmora::savedvars {

// The value the chunk leaves in global `name` (nil when never assigned; the
// last assignment wins). Strings of the tree may point into `text`, which must
// outlive the document.
inline std::expected<Document, NotLiteral> readLiteralGlobal(std::string_view text, std::string_view name,
                                                             const LiteralLimits& limits = {}) {
    Document document;
    NotLiteral why;
    if (!parseLiteralGlobal(text, name, limits, document, why)) return std::unexpected(std::move(why));
    return document;
}

}  // namespace velmora::savedvars
