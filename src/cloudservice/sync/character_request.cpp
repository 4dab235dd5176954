/*
 * Turns the parsed JSON of a character upload into typed records, stopping at the first value it
 * cannot accept. The element count is checked first, then each element is read field by field into
 * a fresh record, and a failure inside an element is passed on together with its index. The caller
 * gets either the complete list or one refusal, never part of a list.
 */
#include "cloudservice/sync/character_request.hpp"

#include <fmt/format.h>

#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

Checked<std::vector<cloud::CharacterSyncRequest>> readCharacterSync(const json& body,
                                                                    const InputLimits& limits) {
    if (!body.is_array()) return refuse(400, "invalid request: expected an array of characters");
    // Checked before the reserve below, so an oversized array costs no allocation here. With a
    // limit of 50, 50 characters pass and 51 are refused; an empty array passes and gives an empty
    // list.
    if (body.size() > limits.maxCharacters) {
        return refuse(413, fmt::format("too many characters: at most {} per sync", limits.maxCharacters));
    }
    std::vector<cloud::CharacterSyncRequest> out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        const json& element = body[i];
        if (!element.is_object())
            return within("characters", i, {400, "invalid request: \"\": expected an object"});
        cloud::CharacterSyncRequest c;
        auto name = textField(element, "name", true, kMaxNameBytes);
        if (!name) return within("characters", i, name.error());
        // Name and realm are part of the key a character is stored under, so stray spaces around
        // either would otherwise create a second row for the same character.
        c.Name = std::string(text::trim(*name));
        auto realm = textField(element, "realm", true, kMaxNameBytes);
        if (!realm) return within("characters", i, realm.error());
        c.Realm = std::string(text::trim(*realm));
        // The pairs hold pointers into `c`, so one loop fills all three members. Unlike name and
        // realm, these values are kept untrimmed.
        for (auto [key, target] : {std::pair{"faction", &c.Faction}, std::pair{"race", &c.Race},
                                   std::pair{"class", &c.ClassName}}) {
            auto value = textField(element, key, false, kMaxNameBytes);
            if (!value) return within("characters", i, value.error());
            *target = std::move(*value);
        }
        auto level = integerField(element, "level", false, 0, 255);
        if (!level) return within("characters", i, level.error());
        c.Level = *level;
        auto gold = integerField(element, "gold", false, 0, kMaxMoney);
        if (!gold) return within("characters", i, gold.error());
        c.Gold = *gold;
        auto isMain = boolField(element, "isMain");
        if (!isMain) return within("characters", i, isMain.error());
        c.IsMain = *isMain;
        // An absent or null "professions" leaves the map empty. Storing replaces the whole record,
        // so such an upload also clears professions saved earlier.
        if (auto professions = element.find("professions");
            professions != element.end() && !professions->is_null()) {
            // 32 entries are still read, 33 are refused.
            if (!professions->is_object() || professions->size() > 32) {
                return within("characters", i, {400, "invalid request: \"professions\": expected an object"});
            }
            for (const auto& [profession, skill] : professions->items()) {
                // The profession is a JSON key, not a field value, so its length and characters
                // are checked here by hand before it becomes a map key.
                if (profession.empty() || profession.size() > kMaxNameBytes || hasControl(profession) ||
                    !skill.is_object()) {
                    return within("characters", i, {400, "invalid request: \"professions\": invalid entry"});
                }
                cloud::ProfessionSkill value;
                auto current = integerField(skill, "skill", false, 0, 1000);
                if (!current) return within("characters", i, current.error());
                auto max = integerField(skill, "maxSkill", false, 0, 1000);
                if (!max) return within("characters", i, max.error());
                value.Skill = *current;
                value.MaxSkill = *max;
                c.Professions.emplace(profession, value);
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace velmora::cloudservice
