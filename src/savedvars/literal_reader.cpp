#include "savedvars/literal_parser.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "savedvars/lua_number.hpp"

namespace velmora::savedvars {

namespace {

// Lua 5.1 flushes positional entries of a constructor in batches of this many
// (LFIELDS_PER_FLUSH); the batches run after the keyed entries before them,
// which decides which of two equal keys survives.
constexpr size_t kFlushBatch = 50;

bool isNewline(char c) { return c == '\n' || c == '\r'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || isNewline(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isAlpha(c) || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

bool isKeyword(std::string_view name) {
    static constexpr std::string_view kKeywords[] = {
        "and", "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
        "local", "nil", "not", "or",   "repeat", "return", "then",  "true", "until",    "while",
    };
    for (std::string_view keyword : kKeywords) {
        if (name == keyword) return true;
    }
    return false;
}

// Stops the parse: the text is not (valid) literal form.
struct Reject {
    size_t offset;
    const char* reason;
};

struct KeyHash {
    uint64_t operator()(const Value& key) const {
        switch (key.kind()) {
            case ValueKind::Boolean: return key.asBoolean() ? 1 : 2;
            case ValueKind::Number: {
                const double n = key.asNumber() == 0 ? 0.0 : key.asNumber();  // -0 is the key 0
                // Integral doubles keep their low bits zero: mix the high ones down.
                uint64_t h = std::bit_cast<uint64_t>(n);
                h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
                return h ^ (h >> 33);
            }
            case ValueKind::String: {
                uint64_t h = 0xcbf29ce484222325ull;
                for (char c : key.asString()) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
                return h;
            }
            default: return 0;
        }
    }
};

bool sameKey(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ValueKind::Boolean: return a.asBoolean() == b.asBoolean();
        case ValueKind::Number: return a.asNumber() == b.asNumber();
        case ValueKind::String: return a.asString() == b.asString();
        default: return false;  // every constructed table is a key of its own
    }
}

class Parser {
public:
    Parser(std::string_view text, TreeArena& arena, const LiteralLimits& limits, TableHook* hook)
        : text_(text), arena_(arena), limits_(limits), hook_(hook) {
        const uint64_t perByte = limits.treeBytesPerTextByte;
        const uint64_t room = limits.maxTreeBytes - std::min(limits.maxTreeBytes, limits.baseTreeBytes);
        const bool beyond = perByte != 0 && text.size() > room / perByte;
        treeBudget_ = beyond ? limits.maxTreeBytes
                             : std::min(limits.maxTreeBytes, limits.baseTreeBytes + perByte * text.size());
    }

    // Every statement; returns the last value assigned to `name`.
    Value chunk(std::string_view name) {
        Value result;
        for (;;) {
            skipSpace();
            if (atEnd()) return result;
            const size_t start = pos_;
            if (!isNameStart(text_[pos_])) throw Reject{pos_, "statement is not an assignment"};
            const std::string_view global = readName();
            if (isKeyword(global)) throw Reject{start, "statement is not an assignment"};
            skipSpace();
            if (!consumeAssign()) throw Reject{pos_, "statement is not a single assignment"};
            // Decided before the value is read: with a hook the text behind
            // the reader, `global` included, may be gone afterwards.
            const bool wanted = global == name;
            Value value = literal(wanted && hook_ != nullptr ? hook_->rootRole() : 0);
            if (wanted) result = value;
            skipSpace();
            if (!atEnd() && text_[pos_] == ';') ++pos_;
            if (hook_ != nullptr) hook_->passed(pos_);
        }
    }

private:
    struct Frame {
        size_t start = 0;      // first pending entry of this table
        double assigned = 0;   // positional entries flushed so far
        bool keyed = false;    // a `[k] =` or `name =` entry was met
        bool expectingKeyed = false;
        Value key;             // of the keyed entry whose value is being read
        int role = 0;          // what the hook calls this table (0: nothing)
        bool takenOver = false;
        TreeArena::Mark mark;  // where the arena stood when a taken-over table opened
    };

    // A string of the text as the tree keeps it: a view, unless the text may
    // be dropped before the tree is done with it.
    Value textString(std::string_view view) {
        checkLength(view);
        if (hook_ == nullptr || takingOver_ > 0) return Value::string(view);
        const std::string_view copy = arena_.copyString(view);
        checkMemory();
        return Value::string(copy);
    }

    void checkLength(std::string_view string) const {
        if (string.size() > limits_.maxStringBytes) throw Reject{pos_, "string longer than allowed"};
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    // ------------------------------------------------------------ lexing

    void skipSpace() {
        while (!atEnd()) {
            const char c = text_[pos_];
            if (isSpace(c)) {
                ++pos_;
            } else if (c == '-' && peek(1) == '-') {
                skipComment();
            } else {
                return;
            }
        }
    }

    void skipComment() {
        pos_ += 2;
        if (peek() == '[') {
            // "--[" without a complete long bracket is a line comment.
            size_t i = pos_ + 1;
            while (i < text_.size() && text_[i] == '=') ++i;
            if (i < text_.size() && text_[i] == '[') {
                const size_t opening = pos_;
                pos_ = i + 1;
                longBracketBody(static_cast<int>(i - opening - 1), opening);
                return;
            }
        }
        while (!atEnd() && !isNewline(text_[pos_])) ++pos_;
    }

    // At '[': the level of a long bracket `[==[` (consumed), or -1 when the
    // text is no long bracket (nothing consumed).
    int longBracketLevel() {
        size_t i = pos_ + 1;
        while (i < text_.size() && text_[i] == '=') ++i;
        if (i < text_.size() && text_[i] == '[') {
            const int level = static_cast<int>(i - pos_ - 1);
            pos_ = i + 1;
            return level;
        }
        if (i != pos_ + 1) throw Reject{pos_, "invalid long string delimiter"};
        return -1;
    }

    // The raw body of a long string or comment after its opening bracket.
    std::string_view longBracketBody(int level, size_t opening) {
        if (peek() == '\r' || peek() == '\n') skipNewline();
        std::string closing(static_cast<size_t>(level) + 2, '=');
        closing.front() = ']';
        closing.back() = ']';
        const size_t end = text_.find(closing, pos_);
        if (end == std::string_view::npos) throw Reject{opening, "unfinished long string"};
        const std::string_view body = text_.substr(pos_, end - pos_);
        // Lua 5.1 refuses a nested "[[" in a level-0 long string or comment.
        if (level == 0 && body.find("[[") != std::string_view::npos) throw Reject{opening, "nested long string"};
        pos_ = end + closing.size();
        return body;
    }

    // One line break: "\n", "\r", "\r\n" or "\n\r".
    void skipNewline() {
        const char first = text_[pos_++];
        if (!atEnd() && isNewline(text_[pos_]) && text_[pos_] != first) ++pos_;
    }

    std::string_view readName() {
        const size_t start = pos_;
        while (!atEnd() && isNameChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // "=" but not "==".
    bool consumeAssign() {
        if (peek() != '=' || peek(1) == '=') return false;
        ++pos_;
        return true;
    }

    Value longString() {
        const size_t opening = pos_;
        const int level = longBracketLevel();
        if (level < 0) throw Reject{opening, "value is not a literal"};
        const std::string_view body = longBracketBody(level, opening);
        if (body.find('\r') == std::string_view::npos) return textString(body);
        // Every line break, "\r\n" included, reads as "\n".
        scratch_.clear();
        for (size_t i = 0; i < body.size(); ++i) {
            if (!isNewline(body[i])) {
                scratch_.push_back(body[i]);
                continue;
            }
            scratch_.push_back('\n');
            if (i + 1 < body.size() && isNewline(body[i + 1]) && body[i + 1] != body[i]) ++i;
        }
        checkLength(scratch_);
        const std::string_view copy = arena_.copyString(scratch_);
        checkMemory();
        return Value::string(copy);
    }

    Value quotedString() {
        const size_t opening = pos_;
        const char quote = text_[pos_++];
        const size_t start = pos_;
        // Plain strings (no escapes) are views of the text.
        while (!atEnd()) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return textString(text_.substr(start, pos_ - 1 - start));
            }
            if (c == '\\') break;
            if (isNewline(c)) throw Reject{opening, "unfinished string"};
            ++pos_;
        }
        scratch_.assign(text_.substr(start, pos_ - start));
        while (!atEnd()) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                checkLength(scratch_);
                const std::string_view copy = arena_.copyString(scratch_);
                checkMemory();
                return Value::string(copy);
            }
            if (isNewline(c)) throw Reject{opening, "unfinished string"};
            if (c != '\\') {
                scratch_.push_back(c);
                ++pos_;
                continue;
            }
            ++pos_;
            if (atEnd()) break;
            escape();
        }
        throw Reject{opening, "unfinished string"};
    }

    // After a backslash.
    void escape() {
        const char c = text_[pos_];
        switch (c) {
            case 'a': scratch_.push_back('\a'); ++pos_; return;
            case 'b': scratch_.push_back('\b'); ++pos_; return;
            case 'f': scratch_.push_back('\f'); ++pos_; return;
            case 'n': scratch_.push_back('\n'); ++pos_; return;
            case 'r': scratch_.push_back('\r'); ++pos_; return;
            case 't': scratch_.push_back('\t'); ++pos_; return;
            case 'v': scratch_.push_back('\v'); ++pos_; return;
            case '\n':
            case '\r':
                scratch_.push_back('\n');
                skipNewline();
                return;
            default: break;
        }
        if (!isDigit(c)) {
            scratch_.push_back(c);  // \\, \", \' and any other character as itself
            ++pos_;
            return;
        }
        int code = 0;
        for (int i = 0; i < 3 && !atEnd() && isDigit(text_[pos_]); ++i) code = code * 10 + (text_[pos_++] - '0');
        if (code > 255) throw Reject{pos_, "escape sequence too large"};
        scratch_.push_back(static_cast<char>(code));
    }

    // A numeral as Lua 5.1's lexer takes it: digits and dots, an optional
    // exponent sign, then any letters, digits or underscores.
    Value numeral(bool negative) {
        const size_t start = pos_;
        uint64_t integer = 0;
        bool plain = true;  // only decimal digits, few enough to be exact
        while (!atEnd() && isDigit(text_[pos_])) {
            integer = integer * 10 + static_cast<uint64_t>(text_[pos_] - '0');
            ++pos_;
        }
        if (pos_ - start > 15) plain = false;
        while (!atEnd() && (isDigit(text_[pos_]) || text_[pos_] == '.')) {
            plain = false;
            ++pos_;
        }
        if (!atEnd() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            plain = false;
            ++pos_;
            if (!atEnd() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        }
        while (!atEnd() && isNameChar(text_[pos_])) {
            plain = false;
            ++pos_;
        }
        if (plain) {
            const double value = static_cast<double>(integer);
            return Value::number(negative ? -value : value);
        }
        const std::string_view digits = text_.substr(start, pos_ - start);
        const auto value = readLuaNumber(digits);
        if (!value) throw Reject{start, "malformed number"};
        if (!exactLikeLua(digits, *value)) throw Reject{start, "number left to the interpreter"};
        return Value::number(negative ? -*value : *value);
    }

    // Forms where the C library Lua uses may read differently than
    // readLuaNumber: hexadecimal beyond 64 bits (strtod keeps them, strtoul
    // saturates) and decimal underflow into the subnormal range.
    static bool exactLikeLua(std::string_view digits, double value) {
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            size_t first = 2;
            while (first < digits.size() && digits[first] == '0') ++first;
            return digits.size() - first <= 16;
        }
        if (value != 0) return !(std::fabs(value) < 0x1p-1022);
        for (char c : digits) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;
        }
        return true;
    }

    // A value that is no table; pos_ is at its first character.
    Value scalar() {
        const char c = text_[pos_];
        if (c == '"' || c == '\'') return quotedString();
        if (c == '[') return longString();
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return numeral(false);
        if (c == '-') {
            ++pos_;
            skipSpace();
            if (!atEnd() && (isDigit(text_[pos_]) || (text_[pos_] == '.' && isDigit(peek(1))))) return numeral(true);
            throw Reject{pos_, "value is not a literal"};
        }
        if (isNameStart(c)) {
            const size_t start = pos_;
            const std::string_view word = readName();
            if (word == "true") return Value::boolean(true);
            if (word == "false") return Value::boolean(false);
            if (word == "nil") return Value();
            throw Reject{start, "value is not a literal"};
        }
        throw Reject{pos_, "value is not a literal"};
    }

    // ------------------------------------------------------------ tables

    // One literal value; tables are read with an explicit stack. `role` is
    // the hook's role for it if it is a table.
    Value literal(int role) {
        const size_t base = frames_.size();
        for (;;) {
            // Expecting a value.
            skipSpace();
            if (atEnd()) throw Reject{pos_, "unexpected end of text"};
            Value value;
            if (text_[pos_] == '{') {
                ++pos_;
                if (frames_.size() - base >= static_cast<size_t>(limits_.maxTableDepth)) {
                    throw Reject{pos_, "tables nested too deeply"};
                }
                openTable(frames_.size() == base ? role : childRole());
                if (!nextField(value)) continue;
            } else {
                value = scalar();
            }
            // A complete value: hand it to the enclosing tables.
            for (;;) {
                if (frames_.size() == base) return value;
                store(value);
                skipSpace();
                const char c = peek();
                if (c == ',' || c == ';') {
                    ++pos_;
                    if (nextField(value)) continue;
                    break;
                }
                if (c == '}') {
                    ++pos_;
                    value = closeTable();
                    continue;
                }
                throw Reject{pos_, "'}' expected"};
            }
        }
    }

    // The role of a table opened as the value of the current field.
    int childRole() const {
        const Frame& parent = frames_.back();
        if (parent.role == 0) return 0;
        return hook_->childRole(parent.role, parent.expectingKeyed ? parent.key : Value());
    }

    void openTable(int role) {
        Frame frame;
        frame.start = pending_.size();
        frame.role = role;
        if (role != 0 && hook_->takesOver(role)) {
            frame.takenOver = true;
            frame.mark = arena_.mark();
            ++takingOver_;
        }
        frames_.push_back(frame);
        if (positional_.size() < frames_.size()) positional_.emplace_back();
        positional_[frames_.size() - 1].clear();
    }

    // At the start of a field: reads its key, if any. Returns true with the
    // finished table in `closed` when the table ends here instead.
    bool nextField(Value& closed) {
        skipSpace();
        Frame& frame = frames_.back();
        if (peek() == '}') {
            ++pos_;
            closed = closeTable();
            return true;
        }
        std::vector<Value>& batch = positional_[frames_.size() - 1];
        if (batch.size() == kFlushBatch) flush(frame, batch);
        frame.expectingKeyed = false;
        const char c = peek();
        if (c == '[' && peek(1) != '[' && peek(1) != '=') {
            const size_t opening = pos_++;
            skipSpace();
            if (atEnd() || text_[pos_] == '{') throw Reject{opening, "key is not a literal"};
            Value key = scalar();
            if (key.isNil()) throw Reject{opening, "table index is nil"};
            skipSpace();
            if (peek() != ']') throw Reject{pos_, "']' expected"};
            ++pos_;
            skipSpace();
            if (!consumeAssign()) throw Reject{pos_, "'=' expected"};
            frame.key = key;
            frame.expectingKeyed = true;
            frame.keyed = true;
        } else if (isNameStart(c)) {
            const size_t start = pos_;
            const std::string_view name = readName();
            skipSpace();
            if (!isKeyword(name) && consumeAssign()) {
                frame.key = textString(name);
                frame.expectingKeyed = true;
                frame.keyed = true;
            } else {
                pos_ = start;  // a positional value (true, false, nil)
            }
        }
        return false;
    }

    void store(const Value& value) {
        Frame& frame = frames_.back();
        if (frame.expectingKeyed) {
            pending_.push_back(Entry{frame.key, value});
            if (pending_.size() % 4096 == 0) checkMemory();
        } else {
            positional_[frames_.size() - 1].push_back(value);
        }
    }

    void flush(Frame& frame, std::vector<Value>& batch) {
        for (const Value& value : batch) {
            frame.assigned += 1;
            // A positional nil only matters when it removes a keyed entry.
            if (!value.isNil() || frame.keyed) pending_.push_back(Entry{Value::number(frame.assigned), value});
            if (pending_.size() % 4096 == 0) checkMemory();
        }
        batch.clear();
    }

    Value closeTable() {
        Frame& frame = frames_.back();
        flush(frame, positional_[frames_.size() - 1]);
        size_t end = pending_.size();
        if (frame.keyed) end = frame.start + settle(std::span<Entry>(pending_).subspan(frame.start));
        const Table table = arena_.copyTable(std::span<const Entry>(pending_.data() + frame.start, end - frame.start));
        pending_.resize(frame.start);
        const Frame closed = frame;
        frames_.pop_back();
        checkMemory();
        if (!closed.takenOver) return Value::table(table);
        const Value record = hook_->takeOver(closed.role, Value::table(table));
        takenOverBytes_ += limits_.takenOverWeight * (arena_.bytesUsed() - closed.mark.used);
        arena_.rewind(closed.mark);
        checkMemory();
        if (--takingOver_ == 0) hook_->passed(pos_);
        return record;
    }

    // A file that would need more is left to the interpreter and its own cap.
    void checkMemory() const {
        if (arena_.bytesAllocated() + pending_.capacity() * sizeof(Entry) + takenOverBytes_ > treeBudget_) {
            throw Reject{pos_, "the tree needs more memory than allowed"};
        }
    }

    // Entries in the order Lua assigns them: one entry per key with the last
    // value, nil values dropped. Returns the number kept (at the front).
    size_t settle(std::span<Entry> entries) {
        const size_t n = entries.size();
        if (n <= 8) {
            size_t kept = 0;
            for (size_t i = 0; i < n; ++i) {
                bool merged = false;
                for (size_t j = 0; j < kept; ++j) {
                    if (sameKey(entries[j].key, entries[i].key)) {
                        entries[j].value = entries[i].value;
                        merged = true;
                        break;
                    }
                }
                if (!merged) entries[kept++] = entries[i];
            }
            return dropNils(entries.first(kept));
        }
        size_t slots = 16;
        while (slots < 2 * n) slots *= 2;
        slots_.assign(slots, UINT32_MAX);
        const KeyHash hash;
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const Value key = entries[i].key;
            if (key.isTable()) {
                entries[kept++] = entries[i];
                continue;
            }
            size_t slot = hash(key) & (slots - 1);
            for (;;) {
                const uint32_t at = slots_[slot];
                if (at == UINT32_MAX) {
                    slots_[slot] = static_cast<uint32_t>(kept);
                    entries[kept++] = entries[i];
                    break;
                }
                if (sameKey(entries[at].key, key)) {
                    entries[at].value = entries[i].value;
                    break;
                }
                slot = (slot + 1) & (slots - 1);
            }
        }
        return dropNils(entries.first(kept));
    }

    static size_t dropNils(std::span<Entry> entries) {
        size_t kept = 0;
        for (const Entry& entry : entries) {
            if (!entry.value.isNil()) entries[kept++] = entry;
        }
        return kept;
    }

    std::string_view text_;
    TreeArena& arena_;
    const LiteralLimits& limits_;
    TableHook* hook_;
    int takingOver_ = 0;  // taken-over tables open around the reader
    uint64_t takenOverBytes_ = 0;
    uint64_t treeBudget_ = 0;
    size_t pos_ = 0;
    std::vector<Frame> frames_;
    std::vector<Entry> pending_;
    std::vector<std::vector<Value>> positional_;  // per nesting level, reused
    std::vector<uint32_t> slots_;
    std::string scratch_;
};

}  // namespace

bool parseLiteralGlobal(std::string_view text, std::string_view name, const LiteralLimits& limits,
                        Document& document, NotLiteral& why, TableHook* hook) {
    if (text.size() >= UINT32_MAX) {
        why = NotLiteral{0, "text too large"};
        return false;
    }
    try {
        Parser parser(text, document.arena, limits, hook);
        document.root = parser.chunk(name);
        return true;
    } catch (const Reject& reject) {
        why = NotLiteral{reject.offset, reject.reason};
    } catch (const std::bad_alloc&) {
        why = NotLiteral{0, "not enough memory"};
    }
    return false;
}

}  // namespace velmora::savedvars
