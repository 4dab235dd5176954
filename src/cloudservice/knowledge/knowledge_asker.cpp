/*
 * Turns the account model of a request into an Asker, and an Asker into the account text of a
 * prompt. The small readers answer an empty value for a missing or mistyped part, so readAsker can
 * go on with whatever is usable. It walks the characters twice: first to choose the main one, then
 * to gather the others' professions and the ready cooldowns of all. Both walks must skip and count
 * alike to cover the same characters. The Asker owns copies, so the JSON may go away afterwards.
 */
#include "cloudservice/knowledge/knowledge_asker.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cloudservice/knowledge/knowledge_corpus.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

// Bytes. Longer values are cut to this, while longer profession and cooldown names are skipped
// whole.
constexpr size_t kMaxText = 64;
constexpr size_t kMaxCharacters = 50;

std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    std::string value = it->get<std::string>();
    if (value.size() > kMaxText) value.resize(kMaxText);
    return value;
}

int64_t numberOf(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    return it->is_number_integer() ? it->get<int64_t>() : static_cast<int64_t>(it->get<double>());
}

// The professions are the keys of the object; the skill behind each is ignored. Lower case lets
// readAsker compare names between characters.
std::vector<std::string> professionsOf(const json& character) {
    std::vector<std::string> out;
    auto it = character.find("professions");
    if (it == character.end() || !it->is_object()) return out;
    for (const auto& [name, skill] : it->items()) {
        if (name.empty() || name.size() > kMaxText) continue;
        (void)skill;
        out.push_back(text::asciiLower(name));
    }
    return out;
}

// The talent tree with the most points when the primary one is not named.
std::string treeOf(const json& character) {
    auto spec = character.find("spec");
    if (spec == character.end() || !spec->is_object()) return {};
    if (std::string primary = textOf(*spec, "primaryTreeName"); !primary.empty()) return primary;
    auto trees = spec->find("trees");
    if (trees == spec->end() || !trees->is_object()) return {};
    std::string best;
    int64_t most = 0;
    for (const auto& [index, tree] : trees->items()) {
        (void)index;
        if (!tree.is_object()) continue;
        // Starting from 0 with a strict comparison, a tree without points is never chosen and a
        // tie keeps the earlier one: 10, 41 and 10 points give the second tree, all zeros give the
        // empty text.
        if (const int64_t points = numberOf(tree, "points"); points > most) {
            most = points;
            best = textOf(tree, "name");
        }
    }
    return best;
}

}  // namespace

// The comparison is exact, so "AH" or an empty text becomes "general" too.
std::string normalAdvisorType(std::string_view advisorType) {
    if (advisorType == "ah" || advisorType == "gear" || advisorType == "raid") return std::string(advisorType);
    return "general";
}

std::optional<Asker> readAsker(const json& userContext) {
    if (!userContext.is_object()) return std::nullopt;
    auto characters = userContext.find("characters");
    if (characters == userContext.end() || !characters->is_object() || characters->empty()) return std::nullopt;

    // The main character: the highest level, then the latest played.
    const json* main = nullptr;
    size_t seen = 0;
    for (const auto& [key, character] : characters->items()) {
        (void)key;
        // Entries that are no objects are not counted, because the first test ends the condition.
        // Beyond the cap, seen still rises but nothing more is read, hence the std::min below.
        if (!character.is_object() || ++seen > kMaxCharacters) continue;
        // Pairs compare by level first: level 70 played at 100 beats level 70 at 50 and also level
        // 60 at 900. On a full tie the earlier entry stays.
        if (!main || std::pair(numberOf(character, "level"), numberOf(character, "lastUpdate")) >
                         std::pair(numberOf(*main, "level"), numberOf(*main, "lastUpdate"))) {
            main = &character;
        }
    }
    // Reached with null when "characters" has entries but none is an object.
    if (!main) return std::nullopt;

    Asker asker;
    asker.characters = std::min(seen, kMaxCharacters);
    asker.name = textOf(*main, "name");
    asker.realm = textOf(*main, "realm");
    asker.faction = text::asciiLower(textOf(*main, "faction"));
    asker.className = text::asciiLower(textOf(*main, "class"));
    asker.level = static_cast<int>(std::clamp<int64_t>(numberOf(*main, "level"), 0, 255));
    // Needs className, so it must come after the class has been read.
    asker.spec = specKey(asker.className, treeOf(*main));
    asker.professions = professionsOf(*main);
    asker.totalGold = std::max<int64_t>(numberOf(userContext, "totalGold"), 0);
    // Counting starts again so that the second walk stops at the same character as the first.
    seen = 0;
    for (const auto& [key, character] : characters->items()) {
        (void)key;
        if (!character.is_object() || ++seen > kMaxCharacters) continue;
        // Compares addresses, not contents: main points into the same JSON, which neither walk
        // changes.
        if (&character != main) {
            for (auto& p : professionsOf(character)) {
                // Keeps each profession once and leaves out the main character's: with mining on
                // the main, and mining and tailoring on two others, only tailoring is added.
                if (std::find(asker.professions.begin(), asker.professions.end(), p) == asker.professions.end() &&
                    std::find(asker.altProfessions.begin(), asker.altProfessions.end(), p) ==
                        asker.altProfessions.end()) {
                    asker.altProfessions.push_back(std::move(p));
                }
            }
        }
        // Stands outside the test for the main character, so that one's cooldowns are gathered
        // too.
        auto cooldowns = character.find("cooldowns");
        if (cooldowns == character.end() || !cooldowns->is_object()) continue;
        for (const auto& [name, cooldown] : cooldowns->items()) {
            if (!cooldown.is_object() || name.size() > kMaxText) continue;
            auto ready = cooldown.find("ready");
            // Only a true boolean counts as ready, and the list stops growing at 20 entries over
            // all characters.
            if (ready != cooldown.end() && ready->is_boolean() && ready->get<bool>() &&
                asker.readyCooldowns.size() < 20) {
                asker.readyCooldowns.push_back(fmt::format("{} ({})", name, textOf(character, "name")));
            }
        }
    }
    return asker;
}

// Builds one line about the asker and leaves out the parts that are empty: without a name, spec,
// realm and faction, a level 70 mage reads "main character (level 70 mage)".
advisor::AccountContext promptContext(const Asker& asker, std::string_view advisorType) {
    advisor::AccountContext context;
    context.AdvisorType = normalAdvisorType(advisorType);
    context.TotalGold = asker.totalGold;
    std::string who = asker.name.empty() ? "main character" : asker.name;
    who += fmt::format(" (level {}", asker.level);
    // The spec label takes the place of the class name, which is used only when no spec was
    // recognised.
    if (!asker.spec.empty()) {
        who += " " + specLabel(asker.spec);
    } else if (!asker.className.empty()) {
        who += " " + asker.className;
    }
    if (!asker.realm.empty()) who += ", " + asker.realm;
    if (!asker.faction.empty()) who += ", " + asker.faction;
    who += ")";
    if (!asker.professions.empty()) {
        who += "; professions: ";
        for (size_t i = 0; i < asker.professions.size(); ++i) who += (i ? ", " : "") + asker.professions[i];
    }
    if (!asker.altProfessions.empty()) {
        who += "; other characters' professions: ";
        for (size_t i = 0; i < asker.altProfessions.size(); ++i) who += (i ? ", " : "") + asker.altProfessions[i];
    }
    // The count includes the main character, so it is mentioned only from 2 on.
    if (asker.characters > 1) who += fmt::format("; {} characters in all", asker.characters);
    context.CharacterList = std::move(who);
    for (size_t i = 0; i < asker.readyCooldowns.size(); ++i)
        context.Cooldowns += (i ? ", " : "") + asker.readyCooldowns[i];
    return context;
}

}  // namespace velmora::cloudservice
