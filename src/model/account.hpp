#pragma once
// The account model: one picture of the player's characters and the newest
// auction scan, built fresh by each load and never changed once handed out.
//
// Sharing: Characters holds std::shared_ptr<const Character>. A filtered view
// (one character for the advisor) is a new AccountData whose map holds the
// same pointers, so the records are shared, not copied, and stay immutable.
// Pointers in Characters are never null.
//
// Field names follow the JSON keys with an upper-case first letter; JSON
// encoding lives in model/account_json.hpp.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "model/money.hpp"
#include "model/time_zone.hpp"

namespace velmora::model {

struct BagItem {
    int64_t ID = 0;
    int64_t Count = 0;
    std::string Link;
    std::string Name;
    std::optional<int64_t> AuctionPrice;  // copper; absent when the addon attached none

    bool operator==(const BagItem&) const = default;
};

struct Bag {
    int64_t Size = 0;
    std::map<int64_t, BagItem> Items;  // by slot number

    bool operator==(const Bag&) const = default;
};

struct EquipmentSlot {
    int64_t ID = 0;
    std::string Link;
    std::string Name;

    bool operator==(const EquipmentSlot&) const = default;
};

struct Profession {
    int64_t Skill = 0;
    int64_t MaxSkill = 0;
    std::string Icon;

    bool operator==(const Profession&) const = default;
};

struct Guild {
    std::string Name;
    std::string Rank;
    int64_t RankIndex = 0;

    bool operator==(const Guild&) const = default;
};

struct Cooldown {
    int64_t SpellID = 0;
    int64_t ReadyAt = 0;    // Unix seconds
    int64_t Remaining = 0;  // seconds left when recorded
    bool Ready = false;

    bool operator==(const Cooldown&) const = default;
};

struct TalentTree {
    std::string Name;
    int64_t Points = 0;
    std::string Icon;

    bool operator==(const TalentTree&) const = default;
};

struct SpecInfo {
    int64_t ActiveSpec = 0;
    std::map<int64_t, TalentTree> Trees;  // by tree number
    std::optional<int64_t> PrimaryTree;
    std::optional<std::string> PrimaryTreeName;
    int64_t TotalPoints = 0;

    bool operator==(const SpecInfo&) const = default;
};

// Character-sheet statistics; a value the addon did not record is 0.
struct CombatStats {
    double BonusHealing = 0;
    double BonusDamage = 0;
    double SpellCritRating = 0;
    double SpellCritPercent = 0;
    double SpellHitRating = 0;
    double SpellHasteRating = 0;
    double MP5 = 0;
    double MP5NotCasting = 0;
    double AttackPower = 0;
    double MeleeHitRating = 0;
    double MeleeCritRating = 0;
    double MeleeCritPercent = 0;
    double MeleeHasteRating = 0;
    double ExpertiseRating = 0;
    double RangedAttackPower = 0;
    double Armor = 0;
    double DefenseRating = 0;
    double DodgeRating = 0;
    double ParryRating = 0;
    double BlockRating = 0;
    double Resilience = 0;
    double Strength = 0;
    double Agility = 0;
    double Stamina = 0;
    double Intellect = 0;
    double Spirit = 0;
    double Health = 0;
    double Mana = 0;

    bool operator==(const CombatStats&) const = default;
};

// The 28 statistics in their fixed order with their JSON keys and the
// SavedVariables keys (the same text), for code that walks them generically.
struct CombatStatField {
    std::string_view key;
    double CombatStats::*member;
};
inline constexpr CombatStatField kCombatStatFields[] = {
    {"bonusHealing", &CombatStats::BonusHealing},
    {"bonusDamage", &CombatStats::BonusDamage},
    {"spellCritRating", &CombatStats::SpellCritRating},
    {"spellCritPercent", &CombatStats::SpellCritPercent},
    {"spellHitRating", &CombatStats::SpellHitRating},
    {"spellHasteRating", &CombatStats::SpellHasteRating},
    {"mp5", &CombatStats::MP5},
    {"mp5NotCasting", &CombatStats::MP5NotCasting},
    {"attackPower", &CombatStats::AttackPower},
    {"meleeHitRating", &CombatStats::MeleeHitRating},
    {"meleeCritRating", &CombatStats::MeleeCritRating},
    {"meleeCritPercent", &CombatStats::MeleeCritPercent},
    {"meleeHasteRating", &CombatStats::MeleeHasteRating},
    {"expertiseRating", &CombatStats::ExpertiseRating},
    {"rangedAttackPower", &CombatStats::RangedAttackPower},
    {"armor", &CombatStats::Armor},
    {"defenseRating", &CombatStats::DefenseRating},
    {"dodgeRating", &CombatStats::DodgeRating},
    {"parryRating", &CombatStats::ParryRating},
    {"blockRating", &CombatStats::BlockRating},
    {"resilience", &CombatStats::Resilience},
    {"strength", &CombatStats::Strength},
    {"agility", &CombatStats::Agility},
    {"stamina", &CombatStats::Stamina},
    {"intellect", &CombatStats::Intellect},
    {"spirit", &CombatStats::Spirit},
    {"health", &CombatStats::Health},
    {"mana", &CombatStats::Mana},
};

struct Character {
    std::string Name;
    std::string Realm;
    std::string Class;
    std::string Race;
    int64_t Level = 0;
    std::string Faction;
    int64_t Money = 0;                        // copper
    std::map<int64_t, Bag> Bags;              // carried containers by container number
    std::map<int64_t, Bag> Bank;              // bank containers (-1 is the main bank)
    int64_t BankLastUpdate = 0;               // 0: the bank was never recorded
    std::map<int64_t, EquipmentSlot> Equipment;  // by inventory slot (equipment_slots.hpp)
    std::map<std::string, Profession> Professions;
    std::map<std::string, Cooldown> Cooldowns;
    std::optional<model::Guild> Guild;
    std::optional<SpecInfo> Spec;
    std::optional<model::CombatStats> CombatStats;
    int64_t LastUpdate = 0;

    std::string GoldString() const { return formatMoney(Money); }

    bool operator==(const Character&) const = default;
};

using CharacterPtr = std::shared_ptr<const Character>;

struct AHItem {
    int64_t ItemID = 0;
    std::string Name;
    std::string Category;
    std::string SubCategory;
    std::string Icon;
    int64_t Quality = 0;
    int64_t CurrentPrice = 0;  // copper per item
    int64_t LastUpdate = 0;
    std::map<std::string, int64_t> History;  // "YYYY-MM-DD" -> copper
    std::string Source;
    bool NeedsEnrichment = false;

    // Percentage change of CurrentPrice against the oldest non-zero history
    // price dated (midnight UTC) no earlier than local "now" moved back by
    // `days` calendar days; 0 when there is no such price.
    double PriceChange(int64_t days, const Clock& clock = SystemClock::instance(),
                       const TimeZone& zone = TimeZone::local()) const;

    // The same against a cut-off computed once (priceWindowStart), for code
    // that evaluates many items.
    double PriceChangeSince(int64_t cutoff) const;

    // "BUY" below -15 %, "SELL" above 20 %, else "HOLD" (7-day change).
    static constexpr double kBuyBelowPercent = -15;
    static constexpr double kSellAbovePercent = 20;
    std::string_view Signal(const Clock& clock = SystemClock::instance(),
                            const TimeZone& zone = TimeZone::local()) const;

    bool operator==(const AHItem&) const = default;
};

// Local "now" moved back by `days` calendar days, as Unix seconds: the start
// of the window of AHItem::PriceChange.
int64_t priceWindowStart(int64_t days, const Clock& clock = SystemClock::instance(),
                         const TimeZone& zone = TimeZone::local());

struct AHPrices {
    std::map<int64_t, AHItem> Items;  // by item ID
    int64_t ScanTime = 0;
    std::string Realm;
    std::string Faction;

    bool operator==(const AHPrices&) const = default;
};

struct AccountData {
    std::map<std::string, CharacterPtr> Characters;  // by the addon's character key
    int64_t TotalGold = 0;
    int64_t LastSync = 0;
    std::string AddonVersion;
    std::optional<model::AHPrices> AHPrices;

    // TotalGold = sum of every character's Money (saturating, never overflowing).
    void CalculateTotals();
    std::string TotalGoldString() const { return formatMoney(TotalGold); }

    // Compares characters by value, not by pointer.
    bool operator==(const AccountData& other) const;
};

}  // namespace velmora::model
