#include "model/account_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text.hpp"
#include "model/account_json_value.hpp"

namespace velmora::model {

using nlohmann::json;

// ---------------------------------------------------------------- writing

namespace {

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

json number(double value) { return std::isfinite(value) ? json(value) : json(0.0); }

template <typename Map, typename Encode>
json intKeyed(const Map& map, Encode encode) {
    json out = json::object();
    for (const auto& [key, value] : map) out[std::to_string(key)] = encode(value);
    return out;
}

template <typename Map, typename Encode>
json textKeyed(const Map& map, Encode encode) {
    json out = json::object();
    for (const auto& [key, value] : map) out[keyText(key)] = encode(value);
    return out;
}

json bagItemJson(const BagItem& item) {
    json j = {{"id", item.ID}, {"count", item.Count}, {"link", text(item.Link)}, {"name", text(item.Name)}};
    if (item.AuctionPrice) j["auctionPrice"] = *item.AuctionPrice;
    return j;
}

json bagJson(const Bag& bag) { return {{"size", bag.Size}, {"items", intKeyed(bag.Items, bagItemJson)}}; }

json equipmentJson(const EquipmentSlot& slot) {
    return {{"id", slot.ID}, {"link", text(slot.Link)}, {"name", text(slot.Name)}};
}

json professionJson(const Profession& profession) {
    json j = {{"skill", profession.Skill}, {"maxSkill", profession.MaxSkill}};
    if (!profession.Icon.empty()) j["icon"] = text(profession.Icon);
    return j;
}

json cooldownJson(const Cooldown& cooldown) {
    return {{"spellId", cooldown.SpellID},
            {"readyAt", cooldown.ReadyAt},
            {"remaining", cooldown.Remaining},
            {"ready", cooldown.Ready}};
}

json treeJson(const TalentTree& tree) {
    json j = {{"name", text(tree.Name)}, {"points", tree.Points}};
    if (!tree.Icon.empty()) j["icon"] = text(tree.Icon);
    return j;
}

json specJson(const SpecInfo& spec) {
    return {{"activeSpec", spec.ActiveSpec},
            {"trees", intKeyed(spec.Trees, treeJson)},
            {"primaryTree", spec.PrimaryTree ? json(*spec.PrimaryTree) : json(nullptr)},
            {"primaryTreeName", spec.PrimaryTreeName ? text(*spec.PrimaryTreeName) : json(nullptr)},
            {"totalPoints", spec.TotalPoints}};
}

json combatStatsJson(const CombatStats& stats) {
    json j = json::object();
    for (const auto& field : kCombatStatFields) j[std::string(field.key)] = number(stats.*field.member);
    return j;
}

json guildJson(const Guild& guild) {
    return {{"name", text(guild.Name)}, {"rank", text(guild.Rank)}, {"rankIndex", guild.RankIndex}};
}

}  // namespace

json toJsonValue(const Character& c) {
    json j = {
        {"name", text(c.Name)},
        {"realm", text(c.Realm)},
        {"class", text(c.Class)},
        {"race", text(c.Race)},
        {"level", c.Level},
        {"faction", text(c.Faction)},
        {"money", c.Money},
        {"bags", intKeyed(c.Bags, bagJson)},
        {"equipment", intKeyed(c.Equipment, equipmentJson)},
        {"professions", textKeyed(c.Professions, professionJson)},
        {"cooldowns", textKeyed(c.Cooldowns, cooldownJson)},
        {"lastUpdate", c.LastUpdate},
    };
    if (!c.Bank.empty()) j["bank"] = intKeyed(c.Bank, bagJson);
    if (c.BankLastUpdate != 0) j["bankLastUpdate"] = c.BankLastUpdate;
    if (c.Guild) j["guild"] = guildJson(*c.Guild);
    if (c.Spec) j["spec"] = specJson(*c.Spec);
    if (c.CombatStats) j["combatStats"] = combatStatsJson(*c.CombatStats);
    return j;
}

json toJsonValue(const AHItem& item) {
    json j = {
        {"itemId", item.ItemID},
        {"name", text(item.Name)},
        {"category", text(item.Category)},
        {"quality", item.Quality},
        {"currentPrice", item.CurrentPrice},
        {"lastUpdate", item.LastUpdate},
        {"history", textKeyed(item.History, [](int64_t price) { return json(price); })},
        {"source", text(item.Source)},
        {"needsEnrichment", item.NeedsEnrichment},
    };
    if (!item.SubCategory.empty()) j["subCategory"] = text(item.SubCategory);
    if (!item.Icon.empty()) j["icon"] = text(item.Icon);
    return j;
}

json toJsonValue(const AHPrices& prices) {
    return {{"items", intKeyed(prices.Items, [](const AHItem& item) { return toJsonValue(item); })},
            {"scanTime", prices.ScanTime},
            {"realm", text(prices.Realm)},
            {"faction", text(prices.Faction)}};
}

json toJsonValue(const AccountData& account) {
    json characters = json::object();
    for (const auto& [key, character] : account.Characters) {
        if (character) characters[keyText(key)] = toJsonValue(*character);
    }
    json j = {{"characters", std::move(characters)},
              {"totalGold", account.TotalGold},
              {"lastSync", account.LastSync},
              {"addonVersion", text(account.AddonVersion)}};
    if (account.AHPrices) j["ahPrices"] = toJsonValue(*account.AHPrices);
    return j;
}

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

// A member that is missing or null leaves the field at its default.
const json* member(const json& object, std::string_view name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void intMember(const json& object, std::string_view name, int64_t& out) {
    if (const json* v = member(object, name)) inMember(name, [&] { readInt(*v, out); });
}

void optionalIntMember(const json& object, std::string_view name, std::optional<int64_t>& out) {
    if (const json* v = member(object, name)) inMember(name, [&] { readInt(*v, out.emplace()); });
}

void stringMember(const json& object, std::string_view name, std::string& out) {
    const json* v = member(object, name);
    if (!v) return;
    if (!v->is_string()) inMember(name, [&] { wrongType(*v, "a string"); });
    out = v->get_ref<const std::string&>();
}

void optionalStringMember(const json& object, std::string_view name, std::optional<std::string>& out) {
    const json* v = member(object, name);
    if (!v) return;
    if (!v->is_string()) inMember(name, [&] { wrongType(*v, "a string"); });
    out = v->get_ref<const std::string&>();
}

void boolMember(const json& object, std::string_view name, bool& out) {
    const json* v = member(object, name);
    if (!v) return;
    if (!v->is_boolean()) inMember(name, [&] { wrongType(*v, "a boolean"); });
    out = v->get<bool>();
}

void floatMember(const json& object, std::string_view name, double& out) {
    const json* v = member(object, name);
    if (!v) return;
    if (!v->is_number()) inMember(name, [&] { wrongType(*v, "a number"); });
    out = v->get<double>();
}

void requireObject(const json& value) {
    if (!value.is_object()) wrongType(value, "an object");
}

int64_t intKey(const std::string& key) {
    std::string_view digits = key;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw DecodeError{key, "member name is not a decimal integer"};
    }
    return value;
}

template <typename Map, typename Decode>
void intKeyedMember(const json& object, std::string_view name, Map& out, Decode decode) {
    const json* v = member(object, name);
    if (!v) return;
    inMember(name, [&] {
        requireObject(*v);
        for (const auto& [key, item] : v->items()) {
            const int64_t k = intKey(key);
            inMember(key, [&] { decode(item, out[k]); });
        }
    });
}

template <typename Map, typename Decode>
void textKeyedMember(const json& object, std::string_view name, Map& out, Decode decode) {
    const json* v = member(object, name);
    if (!v) return;
    inMember(name, [&] {
        requireObject(*v);
        for (const auto& [key, item] : v->items()) {
            inMember(key, [&] { decode(item, out[key]); });
        }
    });
}

// A record member that is null or missing decodes to the record's defaults.
template <typename Record, typename Decode>
void decodeRecord(const json& value, Record& out, Decode decode) {
    if (value.is_null()) return;
    requireObject(value);
    decode(value, out);
}

void decodeBagItem(const json& v, BagItem& out) {
    decodeRecord(v, out, [](const json& j, BagItem& o) {
        intMember(j, "id", o.ID);
        intMember(j, "count", o.Count);
        stringMember(j, "link", o.Link);
        stringMember(j, "name", o.Name);
        optionalIntMember(j, "auctionPrice", o.AuctionPrice);
    });
}

void decodeBag(const json& v, Bag& out) {
    decodeRecord(v, out, [](const json& j, Bag& o) {
        intMember(j, "size", o.Size);
        intKeyedMember(j, "items", o.Items, decodeBagItem);
    });
}

void decodeEquipment(const json& v, EquipmentSlot& out) {
    decodeRecord(v, out, [](const json& j, EquipmentSlot& o) {
        intMember(j, "id", o.ID);
        stringMember(j, "link", o.Link);
        stringMember(j, "name", o.Name);
    });
}

void decodeProfession(const json& v, Profession& out) {
    decodeRecord(v, out, [](const json& j, Profession& o) {
        intMember(j, "skill", o.Skill);
        intMember(j, "maxSkill", o.MaxSkill);
        stringMember(j, "icon", o.Icon);
    });
}

void decodeCooldown(const json& v, Cooldown& out) {
    decodeRecord(v, out, [](const json& j, Cooldown& o) {
        intMember(j, "spellId", o.SpellID);
        intMember(j, "readyAt", o.ReadyAt);
        intMember(j, "remaining", o.Remaining);
        boolMember(j, "ready", o.Ready);
    });
}

void decodeTree(const json& v, TalentTree& out) {
    decodeRecord(v, out, [](const json& j, TalentTree& o) {
        stringMember(j, "name", o.Name);
        intMember(j, "points", o.Points);
        stringMember(j, "icon", o.Icon);
    });
}

template <typename Record, typename Decode>
void optionalRecordMember(const json& object, std::string_view name, std::optional<Record>& out,
                          Decode decode) {
    const json* v = member(object, name);
    if (!v) return;
    inMember(name, [&] { decodeRecord(*v, out.emplace(), decode); });
}

void decodeCharacter(const json& v, Character& out) {
    decodeRecord(v, out, [](const json& j, Character& o) {
        stringMember(j, "name", o.Name);
        stringMember(j, "realm", o.Realm);
        stringMember(j, "class", o.Class);
        stringMember(j, "race", o.Race);
        intMember(j, "level", o.Level);
        stringMember(j, "faction", o.Faction);
        intMember(j, "money", o.Money);
        intKeyedMember(j, "bags", o.Bags, decodeBag);
        intKeyedMember(j, "bank", o.Bank, decodeBag);
        intMember(j, "bankLastUpdate", o.BankLastUpdate);
        intKeyedMember(j, "equipment", o.Equipment, decodeEquipment);
        textKeyedMember(j, "professions", o.Professions, decodeProfession);
        textKeyedMember(j, "cooldowns", o.Cooldowns, decodeCooldown);
        optionalRecordMember(j, "guild", o.Guild, [](const json& g, Guild& guild) {
            stringMember(g, "name", guild.Name);
            stringMember(g, "rank", guild.Rank);
            intMember(g, "rankIndex", guild.RankIndex);
        });
        optionalRecordMember(j, "spec", o.Spec, [](const json& s, SpecInfo& spec) {
            intMember(s, "activeSpec", spec.ActiveSpec);
            intKeyedMember(s, "trees", spec.Trees, decodeTree);
            optionalIntMember(s, "primaryTree", spec.PrimaryTree);
            optionalStringMember(s, "primaryTreeName", spec.PrimaryTreeName);
            intMember(s, "totalPoints", spec.TotalPoints);
        });
        optionalRecordMember(j, "combatStats", o.CombatStats, [](const json& s, CombatStats& stats) {
            for (const auto& field : kCombatStatFields) floatMember(s, field.key, stats.*field.member);
        });
        intMember(j, "lastUpdate", o.LastUpdate);
    });
}

void decodeAHItem(const json& v, AHItem& out) {
    decodeRecord(v, out, [](const json& j, AHItem& o) {
        intMember(j, "itemId", o.ItemID);
        stringMember(j, "name", o.Name);
        stringMember(j, "category", o.Category);
        stringMember(j, "subCategory", o.SubCategory);
        stringMember(j, "icon", o.Icon);
        intMember(j, "quality", o.Quality);
        intMember(j, "currentPrice", o.CurrentPrice);
        intMember(j, "lastUpdate", o.LastUpdate);
        textKeyedMember(j, "history", o.History, [](const json& price, int64_t& copper) {
            if (!price.is_null()) readInt(price, copper);
        });
        stringMember(j, "source", o.Source);
        boolMember(j, "needsEnrichment", o.NeedsEnrichment);
    });
}

void decodeAHPrices(const json& v, AHPrices& out) {
    decodeRecord(v, out, [](const json& j, AHPrices& o) {
        intKeyedMember(j, "items", o.Items, decodeAHItem);
        intMember(j, "scanTime", o.ScanTime);
        stringMember(j, "realm", o.Realm);
        stringMember(j, "faction", o.Faction);
    });
}

void decodeAccount(const json& v, AccountData& out) {
    decodeRecord(v, out, [](const json& j, AccountData& o) {
        if (const json* characters = member(j, "characters")) {
            inMember("characters", [&] {
                requireObject(*characters);
                for (const auto& [key, value] : characters->items()) {
                    // A null character carries nothing; pointers in the map are never null.
                    if (value.is_null()) continue;
                    auto character = std::make_shared<Character>();
                    inMember(key, [&] { decodeCharacter(value, *character); });
                    o.Characters[key] = std::move(character);
                }
            });
        }
        intMember(j, "totalGold", o.TotalGold);
        intMember(j, "lastSync", o.LastSync);
        stringMember(j, "addonVersion", o.AddonVersion);
        optionalRecordMember(j, "ahPrices", o.AHPrices, decodeAHPrices);
    });
}

}  // namespace

Result<AccountData> accountDataFromJsonValue(const json& value) {
    try {
        AccountData out;
        decodeAccount(value, out);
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
