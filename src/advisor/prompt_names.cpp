#include "advisor/prompt_names.hpp"

#include <fmt/format.h>

#include "items/item_db.hpp"

namespace velmora::advisor {
namespace {

// The code point at the start of `text` and its length in bytes; a broken
// sequence reads as one byte of code point 0.
std::pair<char32_t, size_t> nextCodePoint(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > text.size()) return {0, 1};
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next >> 6) != 0x2) return {0, 1};
        point = (point << 6) | (next & 0x3F);
    }
    return {point, length};
}

bool allowed(char32_t point) {
    if (point < 0x80) {
        const char c = static_cast<char>(point);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(" '-,.:()&/!").find(c) != std::string_view::npos;
    }
    // Letters of other scripts (accents, Cyrillic, CJK, ...); not the
    // punctuation, symbol and format blocks, nor anything invisible.
    if (point < 0xC0 || point == 0xD7 || point == 0xF7) return false;
    if (point >= 0x2000 && point <= 0x2BFF) return false;
    if (point >= 0x3000 && point <= 0x303F) return false;
    if (point >= 0xD800 && point <= 0xF8FF) return false;
    if (point >= 0xFE00 && point <= 0xFE6F) return false;
    if (point >= 0xFF00 && point <= 0xFF20) return false;
    if (point >= 0xFFF0) return false;
    return true;
}

}  // namespace

std::string plainText(std::string_view text, size_t limit) {
    std::string out;
    size_t characters = 0;
    bool blank = false;
    while (!text.empty() && characters < limit) {
        auto [point, length] = nextCodePoint(text);
        const auto piece = text.substr(0, length);
        text.remove_prefix(length);
        const bool isBlank = point == ' ' || point == '\t' || point == '\n' || point == '\r';
        if (isBlank) {
            blank = !out.empty();
            continue;
        }
        if (!allowed(point)) continue;
        if (blank) {
            out += ' ';
            ++characters;
            blank = false;
            if (characters >= limit) break;
        }
        out += piece;
        ++characters;
    }
    return out;
}

std::string promptItemName(items::ItemDatabase* items, int64_t id, std::string_view outsideName) {
    if (items) {
        if (auto known = items->Get(id); known && !known->Name.empty()) return std::string(known->Name);
    }
    auto plain = plainText(outsideName);
    if (plain.empty()) return fmt::format("Item #{}", id);
    return plain;
}

}  // namespace velmora::advisor
