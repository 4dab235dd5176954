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

#include "core/text.hpp"
#include "model/account_json_value.hpp"

namespace velmora::model {

using nlohmann::json;

// ---------------------------------------------------------------- records

namespace {

// One table per record drives both its writing and its reading: each field's
// key, its member, and whether writing leaves it out when it is empty (zero,
// empty, absent). Every other field is written every time, an absent
// optional as null.
template <typename Record, typename Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    bool omitEmpty = false;
};

template <typename Record, typename Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
    return {key, member, false};
}

template <typename Record, typename Member>
constexpr Field<Record, Member> omittedWhenEmpty(std::string_view key, Member Record::*member) {
    return {key, member, true};
}

// clang-format off
constexpr std::tuple kBagItemFields{
    field("id", &BagItem::ID),
    field("count", &BagItem::Count),
    field("link", &BagItem::Link),
    field("name", &BagItem::Name),
    omittedWhenEmpty("auctionPrice", &BagItem::AuctionPrice)};

constexpr std::tuple kBagFields{
    field("size", &Bag::Size),
    field("items", &Bag::Items)};

constexpr std::tuple kEquipmentSlotFields{
    field("id", &EquipmentSlot::ID),
    field("link", &EquipmentSlot::Link),
    field("name", &EquipmentSlot::Name)};

constexpr std::tuple kProfessionFields{
    field("skill", &Profession::Skill),
    field("maxSkill", &Profession::MaxSkill),
    omittedWhenEmpty("icon", &Profession::Icon)};

constexpr std::tuple kCooldownFields{
    field("spellId", &Cooldown::SpellID),
    field("readyAt", &Cooldown::ReadyAt),
    field("remaining", &Cooldown::Remaining),
    field("ready", &Cooldown::Ready)};

constexpr std::tuple kTalentTreeFields{
    field("name", &TalentTree::Name),
    field("points", &TalentTree::Points),
    omittedWhenEmpty("icon", &TalentTree::Icon)};

constexpr std::tuple kSpecInfoFields{
    field("activeSpec", &SpecInfo::ActiveSpec),
    field("trees", &SpecInfo::Trees),
    field("primaryTree", &SpecInfo::PrimaryTree),
    field("primaryTreeName", &SpecInfo::PrimaryTreeName),
    field("totalPoints", &SpecInfo::TotalPoints)};

constexpr std::tuple kGuildFields{
    field("name", &Guild::Name),
    field("rank", &Guild::Rank),
    field("rankIndex", &Guild::RankIndex)};

constexpr std::tuple kCharacterFields{
    field("name", &Character::Name),
    field("realm", &Character::Realm),
    field("class", &Character::Class),
    field("race", &Character::Race),
    field("level", &Character::Level),
    field("faction", &Character::Faction),
    field("money", &Character::Money),
    field("bags", &Character::Bags),
    omittedWhenEmpty("bank", &Character::Bank),
    omittedWhenEmpty("bankLastUpdate", &Character::BankLastUpdate),
    field("equipment", &Character::Equipment),
    field("professions", &Character::Professions),
    field("cooldowns", &Character::Cooldowns),
    omittedWhenEmpty("guild", &Character::Guild),
    omittedWhenEmpty("spec", &Character::Spec),
    omittedWhenEmpty("combatStats", &Character::CombatStats),
    field("lastUpdate", &Character::LastUpdate)};

constexpr std::tuple kAHItemFields{
    field("itemId", &AHItem::ItemID),
    field("name", &AHItem::Name),
    field("category", &AHItem::Category),
    omittedWhenEmpty("subCategory", &AHItem::SubCategory),
    omittedWhenEmpty("icon", &AHItem::Icon),
    field("quality", &AHItem::Quality),
    field("currentPrice", &AHItem::CurrentPrice),
    field("lastUpdate", &AHItem::LastUpdate),
    field("history", &AHItem::History),
    field("source", &AHItem::Source),
    field("needsEnrichment", &AHItem::NeedsEnrichment)};

constexpr std::tuple kAHPricesFields{
    field("items", &AHPrices::Items),
    field("scanTime", &AHPrices::ScanTime),
    field("realm", &AHPrices::Realm),
    field("faction", &AHPrices::Faction)};

constexpr std::tuple kAccountFields{
    field("characters", &AccountData::Characters),
    field("totalGold", &AccountData::TotalGold),
    field("lastSync", &AccountData::LastSync),
    field("addonVersion", &AccountData::AddonVersion),
    omittedWhenEmpty("ahPrices", &AccountData::AHPrices)};
// clang-format on

constexpr const auto& fieldsOf(const BagItem&) { return kBagItemFields; }
constexpr const auto& fieldsOf(const Bag&) { return kBagFields; }
constexpr const auto& fieldsOf(const EquipmentSlot&) { return kEquipmentSlotFields; }
constexpr const auto& fieldsOf(const Profession&) { return kProfessionFields; }
constexpr const auto& fieldsOf(const Cooldown&) { return kCooldownFields; }
constexpr const auto& fieldsOf(const TalentTree&) { return kTalentTreeFields; }
constexpr const auto& fieldsOf(const SpecInfo&) { return kSpecInfoFields; }
constexpr const auto& fieldsOf(const Guild&) { return kGuildFields; }
constexpr const auto& fieldsOf(const Character&) { return kCharacterFields; }
constexpr const auto& fieldsOf(const AHItem&) { return kAHItemFields; }
constexpr const auto& fieldsOf(const AHPrices&) { return kAHPricesFields; }
constexpr const auto& fieldsOf(const AccountData&) { return kAccountFields; }

template <typename T>
concept Described = requires(const T& record) { fieldsOf(record); };

template <typename T>
inline constexpr bool isOptional = false;
template <typename T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <typename T>
inline constexpr bool isMap = false;
template <typename K, typename V>
inline constexpr bool isMap<std::map<K, V>> = true;

template <typename T>
inline constexpr bool isShared = false;
template <typename T>
inline constexpr bool isShared<std::shared_ptr<T>> = true;

template <typename T>
bool isEmpty(const T& value) {
    if constexpr (isOptional<T>) {
        return !value.has_value();
    } else if constexpr (requires { value.empty(); }) {
        return value.empty();
    } else {
        return value == T{};
    }
}

// ---------------------------------------------------------------- writing

json text(std::string_view value) {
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

std::string keyText(int64_t key) { return std::to_string(key); }

template <typename T>
json encode(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return text(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::isfinite(value) ? json(value) : json(0.0);
    } else if constexpr (isOptional<T>) {
        return value ? encode(*value) : json(nullptr);
    } else if constexpr (isMap<T>) {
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
        for (const auto& stat : kCombatStatFields) out[std::string(stat.key)] = encode(value.*stat.member);
        return out;
    } else if constexpr (Described<T>) {
        json out = json::object();
        std::apply(
            [&](const auto&... fields) {
                auto put = [&](const auto& f) {
                    const auto& member = value.*f.member;
                    if (!f.omitEmpty || !isEmpty(member)) out[std::string(f.key)] = encode(member);
                };
                (put(fields), ...);
            },
            fieldsOf(value));
        return out;
    } else {
        static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, bool>, "a member type without a JSON form");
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

[[noreturn]] void wrongType(const json& value, std::string_view expected) {
    throw DecodeError{std::string(), fmt::format("expected {}, got {}", expected, value.type_name())};
}

// Runs `decode`, prefixing the member name to the path of a failure.
template <typename Decode>
void inMember(std::string_view name, Decode decode) {
    try {
        decode();
    } catch (DecodeError& e) {
        e.path = e.path.empty() ? std::string(name) : fmt::format("{}.{}", name, e.path);
        throw;
    }
}

void readInt(const json& value, int64_t& out) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<int64_t>();
    } else if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) wrongType(value, "a 64-bit integer");
        out = static_cast<int64_t>(u);
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Integral floats (1.0, 2e3) are accepted; 2^63 itself is out of range.
        if (!(std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)) wrongType(value, "an integer");
        out = static_cast<int64_t>(d);
    } else {
        wrongType(value, "an integer");
    }
}

void requireObject(const json& value) {
    if (!value.is_object()) wrongType(value, "an object");
}

void readKey(const std::string& key, std::string& out) { out = key; }

void readKey(const std::string& key, int64_t& out) {
    std::string_view digits = key;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw DecodeError{key, "member name is not a decimal integer"};
    }
}

template <typename T>
void readMember(const json& object, std::string_view key, T& out);

// Reads a value that is not null into `out`. A null member, or a null record
// in a map, leaves its defaults; a null character is left out of the account.
template <typename T>
void decode(const json& value, T& out) {
    if constexpr (std::is_same_v<T, int64_t>) {
        readInt(value, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) wrongType(value, "a string");
        out = value.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) wrongType(value, "a boolean");
        out = value.get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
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
                auto record = std::make_shared<std::remove_const_t<typename Item::element_type>>();
                inMember(key, [&] { decode(item, *record); });
                out[k] = std::move(record);
            } else {
                auto& slot = out[k];
                if (!item.is_null()) inMember(key, [&] { decode(item, slot); });
            }
        }
    } else if constexpr (std::is_same_v<T, CombatStats>) {
        requireObject(value);
        for (const auto& stat : kCombatStatFields) readMember(value, stat.key, out.*stat.member);
    } else {
        static_assert(Described<T>, "a member type without a JSON form");
        requireObject(value);
        std::apply([&](const auto&... fields) { (readMember(value, fields.key, out.*fields.member), ...); },
                   fieldsOf(out));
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
        if (!value.is_null()) decode(value, out);
        return out;
    } catch (const DecodeError& e) {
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
        if (auto close = message.find("] "); message.starts_with('[') && close != std::string_view::npos) {
            message.remove_prefix(close + 2);
        }
        return fail(std::string(message));
    }
    return accountDataFromJsonValue(value);
}

}  // namespace velmora::model
