/*
 * Turns a JSON array of item objects into a vector of Item in one forward pass, without building a
 * tree. The parsing steps share one cursor: each starts where the last one stopped and moves it
 * past what it accepts. Known members are written straight into the Item being filled. Other
 * members are walked over with the same string and number readers, so skipped parts must be valid
 * JSON too. The first error ends the decode and drops the items read until then.
 */
#include "items/item_list_decoder.hpp"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

namespace velmora::items {
namespace {

// Nesting allowed inside skipped members; deeper input is rejected rather than
// walked, so hostile input cannot exhaust the stack.
constexpr int kMaxSkipDepth = 64;

// Good for one run(): the cursor starts at 0 and is not reset for a second pass. The input and the
// arena are borrowed, so both must outlive the decoder.
class Decoder {
public:
    Decoder(std::string_view json, std::deque<std::string>& arena) : s_(json), arena_(arena) {}

    Result<std::vector<Item>> run() {
        std::vector<Item> items;
        skipBlank();
        if (!eat('[')) return error("expected '[' at the start of the item list");
        skipBlank();
        if (eat(']')) return finish(std::move(items));
        // A capacity guess of one item per 180 bytes, plus one: 1,800 bytes reserve 11 slots. A
        // wrong guess costs memory or a regrowth, not correctness.
        items.reserve(s_.size() / 180 + 1);
        while (true) {
            Item item;
            if (auto st = object(item); !st) return std::unexpected(st.error());
            items.push_back(item);
            skipBlank();
            if (eat(',')) continue;
            if (eat(']')) return finish(std::move(items));
            return error("expected ',' or ']' after an item");
        }
    }

private:
    Result<std::vector<Item>> finish(std::vector<Item> items) {
        skipBlank();
        if (pos_ != s_.size()) return error("unexpected data after the item list");
        return items;
    }

    // The byte is the cursor's position at the time of the call, which is why some callers move it
    // back before they report.
    std::unexpected<Error> error(std::string_view what) const {
        return fail(fmt::format("invalid item list at byte {}: {}", pos_, what));
    }

    void skipBlank() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++pos_;
        }
    }
    bool eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Compares a prefix only: `nullx` matches `null`, and the caller then fails on the leftover
    // `x`. Near the end substr() gives a shorter view, which cannot match.
    bool eatWord(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    Status object(Item& item) {
        skipBlank();
        if (!eat('{')) return error("expected an item object");
        skipBlank();
        if (eat('}')) return {};
        while (true) {
            skipBlank();
            auto key = string();
            if (!key) return std::unexpected(key.error());
            skipBlank();
            if (!eat(':')) return error("expected ':' after a member name");
            skipBlank();
            if (auto st = member(*key, item); !st) return st;
            skipBlank();
            if (eat(',')) continue;
            if (eat('}')) return {};
            return error("expected ',' or '}' in an item");
        }
    }

    Status member(std::string_view key, Item& item) {
        // Tested before the name, so null is accepted for every member. The field stays untouched:
        // after `"itemLevel":5,"itemLevel":null` the level is still 5.
        if (eatWord("null")) return {};
        if (key == "itemId") return integer(item.ItemID, key);
        if (key == "name") return text(item.Name, key);
        if (key == "icon") return text(item.Icon, key);
        if (key == "quality") return text(item.QualityStr, key);
        if (key == "class") return text(item.Class, key);
        if (key == "subclass") return text(item.Subclass, key);
        if (key == "slot") return text(item.Slot, key);
        if (key == "itemLevel") return integer(item.ItemLevel, key);
        if (key == "requiredLevel") return integer(item.RequiredLevel, key);
        if (key == "contentPhase") return integer(item.ContentPhase, key);
        return skipValue(0);
    }

    Status text(std::string_view& out, std::string_view key) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return error(fmt::format("member \"{}\" is not a string", key));
        auto value = string();
        if (!value) return std::unexpected(value.error());
        out = *value;
        return {};
    }

    // number() checks the grammar and finds the end of the token; from_chars must then consume
    // exactly that token. `12` passes, `1.5` and `1e3` stop early at the dot or the e, and a value
    // beyond int64_t sets ec.
    Status integer(int64_t& out, std::string_view key) {
        size_t start = pos_;
        if (auto st = number(); !st) return st;
        auto digits = s_.substr(start, pos_ - start);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            pos_ = start;
            return error(fmt::format("member \"{}\" is not a whole number", key));
        }
        return {};
    }

    // A JSON number, checked against the grammar.
    Status number() {
        size_t start = pos_;
        eat('-');
        // A leading zero stands alone, so digits() must not run after it: of `07` only the `0` is
        // taken, and the caller then fails on the `7`.
        if (eat('0')) {
        } else if (!digits()) {
            pos_ = start;
            return error("expected a value");
        }
        if (eat('.') && !digits()) return error("expected digits after '.'");
        if (eat('e') || eat('E')) {
            if (!eat('+')) eat('-');
            if (!digits()) return error("expected digits in an exponent");
        }
        return {};
    }
    bool digits() {
        size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    // A JSON string; the view points into the input unless it held escapes.
    Result<std::string_view> string() {
        if (!eat('"')) return error("expected a string");
        size_t start = pos_;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            // The old pos_ gives the length without the quote, and the increment steps over it: in
            // `"abc"` start is 1 and the closing quote is at 4, so the view is 3 long and the
            // cursor ends at 5.
            if (c == '"') return s_.substr(start, pos_++ - start);
            if (c == '\\') return escapedString(start);
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return error("control character in a string");
            ++pos_;
        }
        return error("unterminated string");
    }

    // Entered with the cursor on the first backslash; the plain text before it is copied, the rest
    // decoded byte by byte.
    Result<std::string_view> escapedString(size_t start) {
        std::string out(s_.substr(start, pos_ - start));
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') {
                // The view is taken from the arena's element, not from `out`: a short string may
                // keep its characters inside the object, so a view made before the move could
                // point into a dead local.
                arena_.push_back(std::move(out));
                return std::string_view(arena_.back());
            }
            if (static_cast<unsigned char>(c) < 0x20) return error("control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last byte leaves the loop and ends as an unterminated string.
            if (pos_ >= s_.size()) break;
            switch (char e = s_[pos_++]) {
                case '"': case '\\': case '/': out.push_back(e); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u':
                    if (auto st = unicodeEscape(out); !st) return std::unexpected(st.error());
                    break;
                default: return error("invalid escape in a string");
            }
        }
        return error("unterminated string");
    }

    Result<uint32_t> hex4() {
        if (pos_ + 4 > s_.size()) return error("short \\u escape");
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
            else return error("invalid \\u escape");
        }
        return value;
    }

    // Characters above 0xFFFF arrive as two escapes and are joined here: D83D and DE00 give
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    Status unicodeEscape(std::string& out) {
        auto first = hex4();
        if (!first) return std::unexpected(first.error());
        uint32_t cp = *first;
        if (cp >= 0xD800 && cp <= 0xDBFF && eatWord("\\u")) {
            auto second = hex4();
            if (!second) return std::unexpected(second.error());
            if (*second >= 0xDC00 && *second <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
            } else {
                appendUtf8(out, 0xFFFD);
                cp = *second;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate
        appendUtf8(out, cp);
        return {};
    }

    // Surrogates must be replaced before the call, as nothing here checks for them. 0xE9 becomes
    // C3 A9, and 0x1F600 becomes F0 9F 98 80.
    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // `depth` counts the skipped containers around the value: a number inside 64 nested arrays
    // passes, one inside 65 is refused.
    Status skipValue(int depth) {
        if (depth > kMaxSkipDepth) return error("nesting too deep");
        skipBlank();
        if (pos_ >= s_.size()) return error("expected a value");
        char c = s_[pos_];
        if (c == '"') {
            auto st = string();
            if (!st) return std::unexpected(st.error());
            return {};
        }
        if (c == '{' || c == '[') return skipContainer(depth);
        if (eatWord("true") || eatWord("false") || eatWord("null")) return {};
        return number();
    }

    // The caller has seen the opening bracket, so the first read needs no bounds check. One loop
    // serves both kinds, and the expected closing bracket tells whether entries start with a key.
    Status skipContainer(int depth) {
        char close = s_[pos_++] == '{' ? '}' : ']';
        skipBlank();
        if (eat(close)) return {};
        while (true) {
            skipBlank();
            if (close == '}') {
                auto key = string();
                if (!key) return std::unexpected(key.error());
                skipBlank();
                if (!eat(':')) return error("expected ':' after a member name");
            }
            if (auto st = skipValue(depth + 1); !st) return st;
            skipBlank();
            if (eat(',')) continue;
            if (eat(close)) return {};
            return error("unterminated object or array");
        }
    }

    std::string_view s_;
    std::deque<std::string>& arena_;
    size_t pos_ = 0;
};

}  // namespace

// The items hold views, so the caller must keep the bytes behind `json` and the arena for as long
// as it uses them.
Result<std::vector<Item>> decodeItemList(std::string_view json, std::deque<std::string>& arena) {
    return Decoder(json, arena).run();
}

}  // namespace velmora::items
