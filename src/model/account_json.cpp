/*
 * Converts the account model to and from JSON. Writing starts in toJsonValue, where encode picks a
 * form for each C++ type at compile time and recurses through members and maps; toJson then dumps
 * the result as text. Reading runs the other way: fromJson parses, and accountDataFromJsonValue
 * lets decode and readMember call each other down the tree. Both directions walk the same
 * constexpr field tables, so a key is spelled once for both. A reading failure travels up as a
 * DecodeError that gathers its path, and becomes a failed Result at the public boundary.
 */
#include "model/account_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "core/json_record.hpp"
#include "core/text.hpp"
#include "model/account_json_value.hpp"

namespace velmora::model {

using nlohmann::json;

// ---------------------------------------------------------------- records

namespace {

// One description per record (core/json_record.hpp) drives both the writing
// and the strict reading below: each field's key, its member, and whether it is
// written when empty. The lenient readers of the other records are not used:
// a member of the wrong type in an account is an error.
using jsonrecord::describe;
using jsonrecord::field;
using jsonrecord::omitEmpty;

// clang-format off
constexpr auto kBagItem = describe<BagItem>("BagItem",
    field("id", &BagItem::ID),
    field("count", &BagItem::Count),
    field("link", &BagItem::Link),
    field("name", &BagItem::Name),
    field("auctionPrice", &BagItem::AuctionPrice, omitEmpty));

constexpr auto kBag = describe<Bag>("Bag",
    field("size", &Bag::Size),
    field("items", &Bag::Items));

constexpr auto kEquipmentSlot = describe<EquipmentSlot>("EquipmentSlot",
    field("id", &EquipmentSlot::ID),
    field("link", &EquipmentSlot::Link),
    field("name", &EquipmentSlot::Name));

constexpr auto kProfession = describe<Profession>("Profession",
    field("skill", &Profession::Skill),
    field("maxSkill", &Profession::MaxSkill),
    field("icon", &Profession::Icon, omitEmpty));

constexpr auto kCooldown = describe<Cooldown>("Cooldown",
    field("spellId", &Cooldown::SpellID),
    field("readyAt", &Cooldown::ReadyAt),
    field("remaining", &Cooldown::Remaining),
    field("ready", &Cooldown::Ready));

constexpr auto kTalentTree = describe<TalentTree>("TalentTree",
    field("name", &TalentTree::Name),
    field("points", &TalentTree::Points),
    field("icon", &TalentTree::Icon, omitEmpty));

constexpr auto kSpecInfo = describe<SpecInfo>("SpecInfo",
    field("activeSpec", &SpecInfo::ActiveSpec),
    field("trees", &SpecInfo::Trees),
    field("primaryTree", &SpecInfo::PrimaryTree),
    field("primaryTreeName", &SpecInfo::PrimaryTreeName),
    field("totalPoints", &SpecInfo::TotalPoints));

constexpr auto kGuild = describe<Guild>("Guild",
    field("name", &Guild::Name),
    field("rank", &Guild::Rank),
    field("rankIndex", &Guild::RankIndex));

// Members without omitEmpty are written even when empty, so a reader of the JSON can count on
// their keys. Leaving out the flagged ones loses nothing on the way back, because readMember takes
// a missing key as the default.
constexpr auto kCharacter = describe<Character>("Character",
    field("name", &Character::Name),
    field("realm", &Character::Realm),
    field("class", &Character::Class),
    field("race", &Character::Race),
    field("level", &Character::Level),
    field("faction", &Character::Faction),
    field("money", &Character::Money),
    field("bags", &Character::Bags),
    field("bank", &Character::Bank, omitEmpty),
    field("bankLastUpdate", &Character::BankLastUpdate, omitEmpty),
    field("equipment", &Character::Equipment),
    field("professions", &Character::Professions),
    field("cooldowns", &Character::Cooldowns),
    field("guild", &Character::Guild, omitEmpty),
    field("spec", &Character::Spec, omitEmpty),
    field("combatStats", &Character::CombatStats, omitEmpty),
    field("lastUpdate", &Character::LastUpdate));

constexpr auto kAHItem = describe<AHItem>("AHItem",
    field("itemId", &AHItem::ItemID),
    field("name", &AHItem::Name),
    field("category", &AHItem::Category),
    field("subCategory", &AHItem::SubCategory, omitEmpty),
    field("icon", &AHItem::Icon, omitEmpty),
    field("quality", &AHItem::Quality),
    field("currentPrice", &AHItem::CurrentPrice),
    field("lastUpdate", &AHItem::LastUpdate),
    field("history", &AHItem::History),
    field("source", &AHItem::Source),
    field("needsEnrichment", &AHItem::NeedsEnrichment));

constexpr auto kAHPrices = describe<AHPrices>("AHPrices",
    field("items", &AHPrices::Items),
    field("scanTime", &AHPrices::ScanTime),
    field("realm", &AHPrices::Realm),
    field("faction", &AHPrices::Faction));

constexpr auto kAccount = describe<AccountData>("AccountData",
    field("characters", &AccountData::Characters),
    field("totalGold", &AccountData::TotalGold),
    field("lastSync", &AccountData::LastSync),
    field("addonVersion", &AccountData::AddonVersion),
    field("ahPrices", &AccountData::AHPrices, omitEmpty));
// clang-format on

constexpr const auto& descriptionOf(const BagItem&) { return kBagItem; }
// The argument serves only to select the overload by type; its contents are not looked at.
constexpr const auto& descriptionOf(const Bag&) { return kBag; }
constexpr const auto& descriptionOf(const EquipmentSlot&) { return kEquipmentSlot; }
constexpr const auto& descriptionOf(const Profession&) { return kProfession; }
constexpr const auto& descriptionOf(const Cooldown&) { return kCooldown; }
constexpr const auto& descriptionOf(const TalentTree&) { return kTalentTree; }
constexpr const auto& descriptionOf(const SpecInfo&) { return kSpecInfo; }
constexpr const auto& descriptionOf(const Guild&) { return kGuild; }
constexpr const auto& descriptionOf(const Character&) { return kCharacter; }
constexpr const auto& descriptionOf(const AHItem&) { return kAHItem; }
constexpr const auto& descriptionOf(const AHPrices&) { return kAHPrices; }
constexpr const auto& descriptionOf(const AccountData&) { return kAccount; }

// Holds for a type that has a descriptionOf overload. A new record needs both a table and an
// overload, otherwise encode and decode stop at their static_assert.
template <typename T>
concept Described = requires(const T& record) { descriptionOf(record); };

using jsonrecord::isOptional;

// Matches std::map with its default comparator and allocator only; another container ends at the
// static_assert instead of being written in some unplanned form.
template <typename T>
inline constexpr bool isMap = false;
template <typename K, typename V>
inline constexpr bool isMap<std::map<K, V>> = true;

// Consulted for the mapped type of a map. A shared_ptr held directly as a member has no JSON form
// here and does not compile.
template <typename T>
inline constexpr bool isShared = false;
template <typename T>
inline constexpr bool isShared<std::shared_ptr<T>> = true;

// ---------------------------------------------------------------- writing

json text(std::string_view value) {
    // Pure ASCII is valid UTF-8 already, so only text with a byte of 0x80 or more goes through
    // validUtf8. The loop variable is unsigned because a plain char may be signed, and then could
    // not reach 0x80.
    for (unsigned char c : value) {
        if (c >= 0x80) return json(velmora::text::validUtf8(value));
    }
    return json(std::string(value));
}

std::string keyText(std::string_view key) {
    for (unsigned char c : key) {
        if (c >= 0x80) return velmora::text::validUtf8(key);
    }
    return std::string(key);
}

// The decimal form that readKey parses back: 16 becomes "16".
std::string keyText(int64_t key) { return std::to_string(key); }

// Each branch is chosen by the type alone, and the ones not taken are discarded at compile time.
// Containers and records call encode again for their parts until a string, number or boolean is
// reached.
template <typename T>
json encode(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return text(value);
    } else if constexpr (std::is_same_v<T, double>) {
        // The library would dump NaN or an infinity as null, which is not a number to whoever
        // reads it.
        return std::isfinite(value) ? json(value) : json(0.0);
    } else if constexpr (isOptional<T>) {
        // An empty optional becomes null, which readMember later treats like a missing member, so
        // it reads back as empty.
        return value ? encode(*value) : json(nullptr);
    } else if constexpr (isMap<T>) {
        // Starting from an explicit object matters: a default json is null, and an empty map has
        // to come out as {}.
        json out = json::object();
        for (const auto& [key, item] : value) {
            if constexpr (isShared<std::decay_t<decltype(item)>>) {
                if (item) out[keyText(key)] = encode(*item);  // a map's pointers are never written as null
            } else {
                out[keyText(key)] = encode(item);
            }
        }
        return out;
    } else if constexpr (std::is_same_v<T, CombatStats>) {
        json out = json::object();
        // Combat stats have their own key and member table, without an omit flag, so each stat in
        // it is written even at zero.
        for (const auto& stat : kCombatStatFields) out[std::string(stat.key)] = encode(value.*stat.member);
        return out;
    } else if constexpr (Described<T>) {
        json out = json::object();
        // The fold visits the fields in table order, but the library's default object sorts its
        // keys, so the order of a table does not show in the output.
        std::apply(
            [&](const auto&... fields) {
                auto put = [&](const auto& f) {
                    if (jsonrecord::writes(f, value)) out[std::string(f.key)] = encode(value.*f.member);
                };
                (put(fields), ...);
            },
            descriptionOf(value).fields);
        return out;
    } else {
        // Stops a new member type, such as int or float, from slipping through the library's own
        // conversions without a matching branch in decode.
        static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, bool>,
                      "a member type without a JSON form");
        return json(value);
    }
}

}  // namespace

json toJsonValue(const Character& c) { return encode(c); }
json toJsonValue(const AHItem& item) { return encode(item); }
json toJsonValue(const AHPrices& prices) { return encode(prices); }
json toJsonValue(const AccountData& account) { return encode(account); }

namespace {
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

std::string toJson(const AccountData& account) { return dump(toJsonValue(account)); }
std::string toJson(const Character& character) { return dump(toJsonValue(character)); }
std::string toJson(const AHPrices& prices) { return dump(toJsonValue(prices)); }

// ---------------------------------------------------------------- reading

namespace {

// Thrown inside this file only; the public readers turn it into an Error.
// `path` grows as the failure unwinds through the members it sits in.
struct DecodeError {
    std::string path;
    std::string problem;
};

// The path starts empty because this function does not know where the value sits; each enclosing
// inMember adds its name.
[[noreturn]] void wrongType(const json& value, std::string_view expected) {
    throw DecodeError{std::string(), fmt::format("expected {}, got {}", expected, value.type_name())};
}

// Runs `decode`, prefixing the member name to the path of a failure.
template <typename Decode>
void inMember(std::string_view name, Decode decode) {
    // The catch takes a non-const reference and rethrows with a bare throw, so the same object
    // carries the longer path upward. A failure in "realm" inside "ahPrices" has the path "realm"
    // first and "ahPrices.realm" one level up.
    try {
        decode();
    } catch (DecodeError& e) {
        e.path = e.path.empty() ? std::string(name) : fmt::format("{}.{}", name, e.path);
        throw;
    }
}

void readInt(const json& value, int64_t& out) {
    // The library counts unsigned values as integers too, hence the second test. Its parser stores
    // 5 as unsigned and -5 as signed, so ordinary non-negative numbers take the next branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<int64_t>();
    } else if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        // Without this check 9223372036854775808 would turn negative in the cast below.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) wrongType(value, "a 64-bit integer");
        out = static_cast<int64_t>(u);
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Integral floats (1.0, 2e3) are accepted; 2^63 itself is out of range.
        if (!(std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)) wrongType(value, "an integer");
        // The cast is defined only because the range was tested first. 1.5 fails the trunc
        // comparison, NaN fails it as well, and -2^63 passes since it is the smallest int64_t.
        out = static_cast<int64_t>(d);
    } else {
        wrongType(value, "an integer");
    }
}

// Has to run before members are looked up: find on a non-object simply finds nothing, so a wrong
// type would pass as an empty record.
void requireObject(const json& value) {
    if (!value.is_object()) wrongType(value, "an object");
}

void readKey(const std::string& key, std::string& out) { out = key; }

void readKey(const std::string& key, int64_t& out) {
    std::string_view digits = key;
    // from_chars does not accept a leading plus sign, so "+12" is trimmed to "12".
    if (digits.starts_with('+')) digits.remove_prefix(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // The whole key must be consumed: "12a" stops early and is refused, as are an empty key and
    // one beyond 64 bits.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        // The key is the path here because readKey runs outside inMember for that key; outer
        // members are still prefixed.
        throw DecodeError{key, "member name is not a decimal integer"};
    }
}

// Declared ahead because decode and readMember call each other.
template <typename T>
void readMember(const json& object, std::string_view key, T& out);

// Reads a value that is not null into `out`. A null member, or a null record
// in a map, leaves its defaults; a null character is left out of the account.
template <typename T>
void decode(const json& value, T& out) {
    // Callers filter out null beforehand, so a null arriving here would be reported as a wrong
    // type.
    if constexpr (std::is_same_v<T, int64_t>) {
        readInt(value, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) wrongType(value, "a string");
        out = value.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) wrongType(value, "a boolean");
        out = value.get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
        // Integers count as numbers too, so 3 is read as 3.0.
        if (!value.is_number()) wrongType(value, "a number");
        out = value.get<double>();
    } else if constexpr (isOptional<T>) {
        decode(value, out.emplace());
    } else if constexpr (isMap<T>) {
        requireObject(value);
        for (const auto& [key, item] : value.items()) {
            typename T::key_type k{};
            readKey(key, k);
            using Item = typename T::mapped_type;
            if constexpr (isShared<Item>) {
                if (item.is_null()) continue;
                // The map may hold pointers to const records, so the record is built and filled as
                // non-const and stored only once it is complete.
                auto record = std::make_shared<std::remove_const_t<typename Item::element_type>>();
                inMember(key, [&] { decode(item, *record); });
                out[k] = std::move(record);
            } else {
                // Taking the slot before the null test is what keeps the key of a null entry. Keys
                // "+7" and "7" share one slot, and the later one is decoded over what the earlier
                // left.
                auto& slot = out[k];
                if (!item.is_null()) inMember(key, [&] { decode(item, slot); });
            }
        }
    } else if constexpr (std::is_same_v<T, CombatStats>) {
        requireObject(value);
        for (const auto& stat : kCombatStatFields) readMember(value, stat.key, out.*stat.member);
    } else {
        // Reading ignores the omit flag: a missing member is accepted for every field.
        static_assert(Described<T>, "a member type without a JSON form");
        requireObject(value);
        std::apply([&](const auto&... fields) { (readMember(value, fields.key, out.*fields.member), ...); },
                   descriptionOf(out).fields);
    }
}

// A member that is missing or null leaves the field at its default.
template <typename T>
void readMember(const json& object, std::string_view key, T& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    inMember(key, [&] { decode(*it, out); });
}

}  // namespace

Result<AccountData> accountDataFromJsonValue(const json& value) {
    try {
        AccountData out;
        // A null document gives an empty account, not an error.
        if (!value.is_null()) decode(value, out);
        return out;
    } catch (const DecodeError& e) {
        // The path is empty when the root itself has the wrong type; the message then stands
        // without a "path: " prefix.
        if (e.path.empty()) return fail(e.problem);
        return fail(fmt::format("{}: {}", e.path, e.problem));
    }
}

Result<AccountData> fromJson(std::string_view text) {
    json value;
    try {
        value = json::parse(text);
    } catch (const json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string_view message = e.what();
        // Skips the bracket and the space after it, and only when the message opens with a tag;
        // otherwise the text is kept whole.
        if (auto close = message.find("] "); message.starts_with('[') && close != std::string_view::npos) {
            message.remove_prefix(close + 2);
        }
        // The view points into the exception, so the text is copied before the handler ends.
        return fail(std::string(message));
    }
    return accountDataFromJsonValue(value);
}

}  // namespace velmora::model
