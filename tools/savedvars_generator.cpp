#include "savedvars_generator.hpp"

#include <array>
#include <iterator>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace velmora::tools {

namespace {

// splitmix64: the same sequence on every platform and standard library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int64_t between(int64_t low, int64_t high) {  // inclusive
        return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) { return items[next() % N]; }

private:
    uint64_t state_;
};

constexpr std::array<std::string_view, 16> kNames = {
    "Arwen", "Thrall", "Zülja", "Kaelis", "Morgrim", "Sylvara", "Dorn", "Velanna",
    "Grommash", "Elyndra", "Tovik", "Brakka", "Lirael", "Oskar", "Nyxa", "Haldor"};
constexpr std::array<std::string_view, 4> kRealms = {"Dreamscythe", "Nightslayer", "Thunderstrike", "Spineshatter"};
constexpr std::array<std::string_view, 9> kClasses = {"WARRIOR", "PALADIN", "HUNTER", "ROGUE", "PRIEST",
                                                     "SHAMAN", "MAGE", "WARLOCK", "DRUID"};
constexpr std::array<std::string_view, 10> kRaces = {"Human", "Dwarf", "Night Elf", "Gnome", "Draenei",
                                                    "Orc", "Undead", "Tauren", "Troll", "Blood Elf"};
constexpr std::array<std::string_view, 12> kProfessions = {
    "Alchemy", "Blacksmithing", "Enchanting", "Engineering", "Herbalism", "Jewelcrafting",
    "Leatherworking", "Mining", "Skinning", "Tailoring", "Cooking", "First Aid"};
constexpr std::array<std::string_view, 12> kAdjectives = {
    "Glowing", "Ancient", "Runed", "Fel-Tempered", "Stormforged", "Netherweave",
    "Primal", "Khorium", "Gul'dan's", "Shattered", "Felsteel", "Spellstrike"};
constexpr std::array<std::string_view, 12> kNouns = {
    "Cloth", "Bracers", "Pendant", "Hood", "Leggings", "Ring", "Potion of Healing",
    "Elixir", "Gem", "Ore", "Leather", "Blade"};
constexpr std::array<std::string_view, 8> kCategories = {"Armor", "Weapon", "Trade Goods", "Consumable",
                                                        "Gem", "Recipe", "Quest", "Other"};
constexpr std::array<std::string_view, 6> kSubCategories = {"Cloth", "Leather", "Mail", "Plate", "Herb", "Potion"};
constexpr std::array<std::string_view, 5> kQualityColors = {"ff9d9d9d", "ffffffff", "ff1eff00", "ff0070dd", "ffa335ee"};

// Days since 1970-01-01 to a civil date (H. Hinnant's algorithm).
std::string dateText(int64_t unixSeconds) {
    int64_t z = unixSeconds / 86400 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

// The game's writer: nested tables, one `["key"] = value,` per line.
class Writer {
public:
    std::string take() { return std::move(out_); }

    void open(std::string_view key) {
        line(fmt::format("[\"{}\"] = {{", key));
        ++depth_;
    }
    void open(int64_t key) {
        line(fmt::format("[{}] = {{", key));
        ++depth_;
    }
    void close() {
        --depth_;
        line("},");
    }
    void text(std::string_view key, std::string_view value) {
        line(fmt::format("[\"{}\"] = {},", key, quoted(value)));
    }
    void integer(std::string_view key, int64_t value) { line(fmt::format("[\"{}\"] = {},", key, value)); }
    void number(std::string_view key, double value) { line(fmt::format("[\"{}\"] = {},", key, value)); }
    void boolean(std::string_view key, bool value) {
        line(fmt::format("[\"{}\"] = {},", key, value ? "true" : "false"));
    }
    void raw(std::string_view text) { out_ += text; }

    static std::string quoted(std::string_view value) {
        std::string q = "\"";
        for (unsigned char c : value) {
            switch (c) {
                case '"': q += "\\\""; break;
                case '\\': q += "\\\\"; break;
                case '\n': q += "\\n"; break;
                case '\r': q += "\\r"; break;
                default:
                    if (c < 0x20) {
                        q += fmt::format("\\{:03}", c);
                    } else {
                        q.push_back(static_cast<char>(c));
                    }
            }
        }
        q += "\"";
        return q;
    }

private:
    void line(std::string_view text) {
        out_.append(static_cast<size_t>(depth_), '\t');
        out_ += text;
        out_ += '\n';
    }
    std::string out_;
    int depth_ = 1;
};

struct Item {
    int64_t id;
    std::string name;
    int quality;
};

Item randomItem(Random& random) {
    Item item;
    item.id = random.between(2000, 38000);
    item.quality = static_cast<int>(random.between(0, 4));
    item.name = fmt::format("{} {}", random.pick(kAdjectives), random.pick(kNouns));
    return item;
}

std::string linkOf(const Item& item) {
    return fmt::format("|c{}|Hitem:{}::::::::70:::::|h[{}]|h|r", kQualityColors[static_cast<size_t>(item.quality)],
                       item.id, item.name);
}

void writeContainer(Writer& w, Random& random, int64_t number, int size, bool full) {
    w.open(number);
    w.integer("size", size);
    w.open("items");
    for (int slot = 1; slot <= size; ++slot) {
        if (!full && random.chance(50)) continue;
        const Item item = randomItem(random);
        w.open(slot);
        w.integer("id", item.id);
        w.integer("count", random.chance(70) ? 1 : random.between(2, 20));
        w.text("link", linkOf(item));
        w.text("name", item.name);
        if (random.chance(30)) w.integer("auctionPrice", random.between(1, 500000));
        w.close();
    }
    w.close();
    w.close();
}

void writeCharacter(Writer& w, Random& random, const GeneratorOptions& options, int index) {
    const std::string_view realm = kRealms[static_cast<size_t>(index) % kRealms.size()];
    const std::string name = fmt::format("{}{}", kNames[static_cast<size_t>(index) % kNames.size()],
                                         index >= static_cast<int>(kNames.size()) ? std::to_string(index) : "");
    const bool horde = index % 3 == 2;
    w.open(fmt::format("{}-{}", name, realm));
    w.text("name", name);
    w.text("realm", realm);
    w.text("class", random.pick(kClasses));
    w.text("race", random.pick(kRaces));
    w.text("faction", horde ? "Horde" : "Alliance");
    w.integer("level", random.chance(70) ? 70 : random.between(10, 69));
    w.integer("money", random.between(0, 250'000'000));
    w.integer("lastUpdate", options.writtenAt - random.between(0, 86400 * 5));

    if (random.chance(80)) {
        w.open("guild");
        w.text("name", "Knights of the Nether");
        w.text("rank", random.chance(20) ? "Officer" : "Member");
        w.integer("rankIndex", random.between(0, 6));
        w.close();
    }

    const bool full = options.fullInventory;
    w.open("bags");
    writeContainer(w, random, 0, 16, full);
    for (int bag = 1; bag <= 4; ++bag) writeContainer(w, random, bag, static_cast<int>(random.between(16, 20)), full);
    w.close();

    if (options.withBank) {
        w.integer("bankLastUpdate", options.writtenAt - random.between(0, 86400 * 20));
        w.open("bank");
        writeContainer(w, random, -1, 28, full);
        for (int bag = 5; bag <= 11; ++bag) {
            writeContainer(w, random, bag, static_cast<int>(random.between(14, 20)), full);
        }
        w.close();
    }

    w.open("equipment");
    for (int slot = 1; slot <= 19; ++slot) {
        if (!full && random.chance(30)) continue;
        const Item item = randomItem(random);
        w.open(slot);
        w.integer("id", item.id);
        w.text("link", linkOf(item));
        w.text("name", item.name);
        w.close();
    }
    w.close();

    w.open("professions");
    const size_t first = static_cast<size_t>(random.between(0, 9));
    for (size_t p : {first, (first + 1 + static_cast<size_t>(random.between(0, 8))) % 10, size_t{10}, size_t{11}}) {
        w.open(kProfessions[p]);
        w.integer("skill", random.between(1, 375));
        w.integer("maxSkill", 375);
        w.text("icon", fmt::format("Trade_{}", kProfessions[p]));
        w.close();
    }
    w.close();

    w.open("cooldowns");
    if (random.chance(60)) {
        const int64_t readyAt = options.writtenAt + random.between(-3600, 86400 * 3);
        w.open("Primal Mooncloth");
        w.integer("spellId", 26751);
        w.integer("readyAt", readyAt);
        w.integer("remaining", std::max<int64_t>(0, readyAt - options.writtenAt));
        w.boolean("ready", readyAt <= options.writtenAt);
        w.close();
    }
    w.close();

    w.open("spec");
    w.integer("activeSpec", 1);
    const int64_t a = random.between(0, 41);
    const int64_t b = random.between(0, 61 - a);
    const int64_t points[] = {a, b, 61 - a - b};
    w.open("trees");
    int64_t primary = 1;
    for (int tree = 1; tree <= 3; ++tree) {
        if (points[tree - 1] > points[primary - 1]) primary = tree;
        w.open(tree);
        w.text("name", fmt::format("Tree {}", tree));
        w.integer("points", points[tree - 1]);
        w.text("icon", fmt::format("Spell_Tree_{}", tree));
        w.close();
    }
    w.close();
    w.integer("primaryTree", primary);
    w.text("primaryTreeName", fmt::format("Tree {}", primary));
    w.integer("totalPoints", 61);
    w.close();

    w.open("combatStats");
    static constexpr std::array<std::string_view, 28> kStats = {
        "bonusHealing", "bonusDamage", "spellCritRating", "spellCritPercent", "spellHitRating",
        "spellHasteRating", "mp5", "mp5NotCasting", "attackPower", "meleeHitRating",
        "meleeCritRating", "meleeCritPercent", "meleeHasteRating", "expertiseRating", "rangedAttackPower",
        "armor", "defenseRating", "dodgeRating", "parryRating", "blockRating",
        "resilience", "strength", "agility", "stamina", "intellect",
        "spirit", "health", "mana"};
    for (std::string_view stat : kStats) {
        const bool percent = stat.ends_with("Percent");
        w.number(stat, percent ? static_cast<double>(random.between(0, 4000)) / 100 : static_cast<double>(random.between(0, 2000)));
    }
    w.close();
    w.close();
}

void writeAuctionScan(Writer& w, Random& random, const GeneratorOptions& options) {
    w.open("ahPrices");
    w.integer("scanTime", options.writtenAt - 600);
    w.text("realm", kRealms[0]);
    w.text("faction", "Alliance");
    w.open("items");
    std::vector<std::string> dates;
    for (int day = options.historyDays; day >= 1; --day) dates.push_back(dateText(options.writtenAt - int64_t{day} * 86400));
    for (int i = 0; i < options.auctionItems; ++i) {
        const int64_t id = 2000 + int64_t{i} * 3 + random.between(0, 2);
        const Item item{id, fmt::format("{} {}", random.pick(kAdjectives), random.pick(kNouns)),
                        static_cast<int>(random.between(0, 4))};
        const bool enriched = random.chance(80);
        const int64_t price = random.between(50, 2'000'000);
        w.open(id);
        w.text("name", enriched ? item.name : "Unknown");
        w.text("category", enriched ? random.pick(kCategories) : "Unknown");
        if (enriched) w.text("subCategory", random.pick(kSubCategories));
        if (enriched) w.text("icon", fmt::format("INV_Misc_{}", id % 97));
        w.integer("quality", item.quality);
        w.integer("price", price);
        w.integer("lastUpdate", options.writtenAt - random.between(600, 7200));
        w.text("source", "scan");
        w.boolean("needsEnrichment", !enriched);
        w.open("history");
        for (const std::string& date : dates) {
            if (random.chance(10)) continue;  // days without a scan
            w.integer(date, std::max<int64_t>(1, price + random.between(-price / 4, price / 4)));
        }
        w.close();
        w.close();
    }
    w.close();
    w.close();
}

}  // namespace

GeneratorOptions GeneratorOptions::small() {
    GeneratorOptions o;
    o.characters = 2;
    o.auctionItems = 20;
    o.historyDays = 7;
    return o;
}

GeneratorOptions GeneratorOptions::realistic() {
    GeneratorOptions o;
    o.characters = 12;
    o.fullInventory = true;
    o.auctionItems = 2000;
    o.historyDays = 14;
    return o;
}

GeneratorOptions GeneratorOptions::large() {
    GeneratorOptions o;
    o.characters = 50;
    o.fullInventory = true;
    o.auctionItems = 40000;
    o.historyDays = 30;
    return o;
}

std::string generateSavedVariables(const GeneratorOptions& options) {
    Random random(options.seed);
    Writer w;
    w.raw("\nVelmoraDB = {\n");
    w.open("characters");
    for (int i = 0; i < options.characters; ++i) writeCharacter(w, random, options, i);
    w.close();
    if (options.auctionItems > 0) writeAuctionScan(w, random, options);
    w.integer("lastSync", options.writtenAt);
    w.text("addonVersion", "1.4.2");
    w.raw("}\n");
    return w.take();
}

}  // namespace velmora::tools
