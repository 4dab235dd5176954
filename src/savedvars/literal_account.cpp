#include "savedvars/literal_account.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "savedvars/conversion.hpp"
#include "savedvars/convert.hpp"
#include "savedvars/value_source.hpp"

namespace velmora::savedvars {

namespace {

// What a table is to the conversion; only the way down to the records matters.
enum Role : int {
    kNone = 0,
    kAccount,     // VelmoraDB
    kCharacters,  // VelmoraDB.characters
    kCharacter,   // VelmoraDB.characters[key]: taken over
    kAHPrices,    // VelmoraDB.ahPrices
    kAHItems,     // VelmoraDB.ahPrices.items
    kAHItem,      // VelmoraDB.ahPrices.items[key]: taken over
};

bool isField(const Value& key, std::string_view name) { return key.isString() && key.asString() == name; }

// The tree plus the records converted while it was read.
class RecordSource : public ValueSource {
public:
    model::CharacterPtr takeCharacter(Node v) {
        if (!v->isRecord()) return nullptr;
        auto* character = std::get_if<model::CharacterPtr>(&records_[v->recordNumber()]);
        return character != nullptr ? *character : nullptr;
    }

    conversion::ItemNode takeItem(Node v) {
        if (!v->isRecord()) return {};
        auto* item = std::get_if<conversion::ItemNode>(&records_[v->recordNumber()]);
        return item != nullptr ? std::move(*item) : conversion::ItemNode();
    }

    Value add(std::variant<model::CharacterPtr, conversion::ItemNode> record) {
        records_.push_back(std::move(record));
        return Value::record(static_cast<uint32_t>(records_.size() - 1));
    }

private:
    std::vector<std::variant<model::CharacterPtr, conversion::ItemNode>> records_;
};

// Converts characters and auction items as the parser finishes them. The
// roles follow the keys the conversion dispatches on, so every record ends up
// exactly where the conversion of the whole tree would look for it.
class RecordTaker final : public TableHook {
public:
    RecordTaker(RecordSource& source, const TextPassed& passed) : source_(source), passed_(passed) {}

    int rootRole() override { return kAccount; }

    int childRole(int parent, const Value& key) override {
        switch (parent) {
            case kAccount:
                if (isField(key, "characters")) return kCharacters;
                if (isField(key, "ahPrices")) return kAHPrices;
                return kNone;
            case kCharacters: return kCharacter;
            case kAHPrices: return isField(key, "items") ? kAHItems : kNone;
            case kAHItems: return kAHItem;
            default: return kNone;
        }
    }

    bool takesOver(int role) override { return role == kCharacter || role == kAHItem; }

    Value takeOver(int role, const Value& table) override {
        conversion::Converter<RecordSource> converter(source_);
        if (role == kCharacter) return source_.add(std::make_shared<const model::Character>(converter.character(&table)));
        // Built in a map node of its own, so the item map adopts it without a copy.
        std::map<int64_t, model::AHItem> holder;
        holder.emplace(0, converter.ahItem(0, &table));
        return source_.add(holder.extract(holder.begin()));
    }

    void passed(size_t offset) override {
        if (passed_) passed_(offset);
    }

private:
    RecordSource& source_;
    const TextPassed& passed_;
};

}  // namespace

std::expected<Result<model::AccountData>, NotLiteral> readLiteralAccount(std::string_view text,
                                                                         const TextPassed& passed,
                                                                         const LiteralLimits& limits) {
    RecordSource source;
    RecordTaker taker(source, passed);
    Document document;
    NotLiteral why;
    if (!parseLiteralGlobal(text, "VelmoraDB", limits, document, why, &taker)) return std::unexpected(std::move(why));
    if (auto checked = checkVelmoraDB(document.root); !checked) return Result<model::AccountData>(fail(checked.error()));
    return Result<model::AccountData>(conversion::Converter<RecordSource>(source).account(&document.root));
}

}  // namespace velmora::savedvars
