#pragma once
// Numbers the way Lua 5.1 reads and the reader writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::savedvars {

// Lua 5.1's string-to-number rule (luaO_str2d): white space around the text
// is allowed; the rest is a decimal number ("12", "-0.5", "1e3", ".5", "5.")
// or a hexadecimal integer with an optional sign ("0x1F", "-0x10"). Decimal
// points are always ".", whatever the process locale. Forms that only some
// C libraries add to strtod (inf, nan, hexadecimal fractions) are refused.
std::optional<double> readLuaNumber(std::string_view text);

// The number's text form: decimal digits when integral ("60", "-1",
// "100000000000000000000"), otherwise the shortest text that reads back to
// the same double ("2.5", "0.1", "1e-07").
std::string numberText(double value);

// Truncation toward zero; NaN gives 0, values beyond the 64-bit range clamp.
int64_t truncateToInt64(double value);

}  // namespace velmora::savedvars
