#pragma once
// Reads the VelmoraDB global of a literal text (literal_reader.hpp) straight
// into the account model. Each character and each auction item is converted
// as soon as its table has been read, and its table freed; the caller may drop
// the text behind the reader as it goes (`passed`). So a large file is never
// held whole, as text or as a tree, next to the model built from it.

#include <cstddef>
#include <expected>
#include <functional>
#include <string_view>

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/literal_parser.hpp"

namespace velmora::savedvars {

// Told now and then that nothing before `offset` of the text is needed any more.
using TextPassed = std::function<void(size_t offset)>;

// The model, or the conversion's own error for a VelmoraDB that is nil or no
// table; or why the text is not literal (then nothing was converted).
std::expected<Result<model::AccountData>, NotLiteral> readLiteralAccount(std::string_view text,
                                                                         const TextPassed& passed = {},
                                                                         const LiteralLimits& limits = {});

}  // namespace velmora::savedvars
