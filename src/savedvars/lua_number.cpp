#include "savedvars/lua_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace velmora::savedvars {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }  // C isspace
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Hexadecimal digits only (after "0x"); saturates like strtoul.
std::optional<double> readHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    bool saturated = false;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        if (value > (std::numeric_limits<uint64_t>::max() >> 4)) saturated = true;
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    if (saturated) value = std::numeric_limits<uint64_t>::max();
    return static_cast<double>(value);
}

// digits [. digits] [e [sign] digits], at least one mantissa digit.
std::optional<double> readDecimal(std::string_view text) {
    size_t i = 0;
    size_t mantissaDigits = 0;
    size_t integerDigits = 0;  // without leading zeros, for the overflow direction
    bool leading = true;
    while (i < text.size() && isDigit(text[i])) {
        if (text[i] != '0') leading = false;
        if (!leading) ++integerDigits;
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++mantissaDigits;
            ++i;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
        if (j >= text.size() || !isDigit(text[j])) return std::nullopt;
        while (j < text.size() && isDigit(text[j])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
            ++j;
        }
        if (negative) exponent = -exponent;
        i = j;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // strtod answers HUGE_VAL on overflow and 0 on underflow.
        const bool overflow = static_cast<int64_t>(integerDigits) + exponent > 0;
        return overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> readLuaNumber(std::string_view text) {
    std::string_view s = trimSpace(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::optional<double> value;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        value = readHex(s.substr(2));
    } else {
        value = readDecimal(s);
    }
    if (value && negative) *value = -*value;
    return value;
}

std::string numberText(double value) {
    if (std::isfinite(value) && std::trunc(value) == value) {
        if (value == 0) return "0";  // also -0
        if (std::fabs(value) < 0x1p63) return fmt::format("{}", static_cast<int64_t>(value));
        return fmt::format("{:.0f}", value);
    }
    return fmt::format("{}", value);
}

int64_t truncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (value < -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace velmora::savedvars
