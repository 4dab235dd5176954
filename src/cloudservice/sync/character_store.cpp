/*
 * Keeps characters in a SQL table keyed by account, realm and name, and turns its rows back into
 * records. An upload and a move between accounts use the same insert-or-update on that key, but an
 * upload overwrites whatever is there while a move overwrites only with a newer row. Professions
 * live in one text column as JSON, written through professionsJson and parsed again when listing.
 * The move works on a connection handed in by its caller, so it can be one step of a larger
 * operation.
 */
#include "cloudservice/sync/character_store.hpp"

#include "cloudservice/accounts/device_merge.hpp"
#include "cloudservice/json_text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;
using sql::Access;
using sql::Connection;
using sql::Row;

json professionsJson(const cloud::CharacterSyncRequest& character) {
    // Starts as an object, not as a default JSON value, so a character without professions gives
    // {} and not null.
    json professions = json::object();
    for (const auto& [name, skill] : character.Professions) {
        professions[name] = json{{"skill", skill.Skill}, {"maxSkill", skill.MaxSkill}};
    }
    return professions;
}

Result<int64_t> CharacterStore::put(int64_t accountID,
                                    const std::vector<cloud::CharacterSyncRequest>& characters, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) -> Result<int64_t> {
        // The first failed insert is returned out of the lambda, which ends the loop and makes the
        // transaction drop the rows written before it.
        auto status = sql::transaction(db, [&]() -> Status {
            for (const auto& c : characters) {
                // Needs a name of its own: the statement receives only a view of this text, which
                // must stay alive until the run is over.
                const std::string professionsText = jsonText(professionsJson(c));
                // A conflict replaces every column outside the key without comparing times. If one
                // upload holds the same realm and name twice, the later entry wins; characters
                // missing from the upload keep their rows.
                auto stored = db.run(
                    "INSERT INTO characters (account_id, realm, name, faction, race, class, level, gold, "
                    "professions, is_main, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
                    "ON CONFLICT (account_id, realm, name) DO UPDATE SET faction = excluded.faction, "
                    "race = excluded.race, class = excluded.class, level = excluded.level, gold = "
                    "excluded.gold, "
                    "professions = excluded.professions, is_main = excluded.is_main, "
                    "updated_at = excluded.updated_at",
                    {accountID, std::string_view(c.Realm), std::string_view(c.Name),
                     std::string_view(c.Faction), std::string_view(c.Race), std::string_view(c.ClassName),
                     c.Level, c.Gold, std::string_view(professionsText),
                     static_cast<int64_t>(c.IsMain ? 1 : 0), now});
                if (!stored) return stored;
            }
            return {};
        });
        if (!status) return std::unexpected(std::move(status.error()));
        // Counts the characters handed in, not the rows: three entries of which two share realm
        // and name answer 3 but leave two rows. An empty list answers 0.
        return static_cast<int64_t>(characters.size());
    });
}

Result<std::vector<StoredCharacter>> CharacterStore::list(int64_t accountID) {
    return withConnection(Access::Read, [&](Connection& db) -> Result<std::vector<StoredCharacter>> {
        std::vector<StoredCharacter> out;
        auto status = db.run(
            "SELECT realm, name, faction, race, class, level, gold, professions, is_main, updated_at "
            "FROM characters WHERE account_id = $1 ORDER BY realm, name",
            {accountID}, [&](const Row& row) {
                StoredCharacter s;
                s.character.Realm = row.text(0);
                s.character.Name = row.text(1);
                s.character.Faction = row.text(2);
                s.character.Race = row.text(3);
                s.character.ClassName = row.text(4);
                s.character.Level = row.integer(5);
                s.character.Gold = row.integer(6);
                // Exceptions are turned off, so malformed text gives a discarded value that is not
                // an object. The character is then listed without professions and the rest of the
                // list survives.
                const json professions = json::parse(row.text(7), nullptr, false);
                if (professions.is_object()) {
                    for (const auto& [name, skill] : professions.items()) {
                        // value() throws on anything but an object, so other entries are passed
                        // over.
                        if (!skill.is_object()) continue;
                        s.character.Professions[name] = {skill.value("skill", int64_t{0}),
                                                         skill.value("maxSkill", int64_t{0})};
                    }
                }
                s.character.IsMain = row.integer(8) != 0;
                s.updatedAt = row.integer(9);
                out.push_back(std::move(s));
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return out;
    });
}

Status moveCharacters(Connection& db, int64_t from, int64_t into) {
    // The copy must come before the delete, which removes every row of `from`, including those
    // that lost the comparison; `from` and `into` must therefore differ. `excluded` is the
    // device's row: updated at 200 it replaces a user's row of 150, while at 150 against 150 the
    // user's row stays. The cast gives $2 a definite type, which a bare parameter in a select list
    // lacks.
    static constexpr MoveStatement kMove[] = {
        {"INSERT INTO characters (account_id, realm, name, faction, race, class, level, gold, "
         "professions, "
         "is_main, updated_at) "
         "SELECT CAST($2 AS BIGINT), realm, name, faction, race, class, level, gold, professions, "
         "is_main, updated_at "
         "FROM characters WHERE account_id = $1 "
         "ON CONFLICT (account_id, realm, name) DO UPDATE SET faction = excluded.faction, "
         "race = excluded.race, class = excluded.class, level = excluded.level, gold = "
         "excluded.gold, "
         "professions = excluded.professions, is_main = excluded.is_main, updated_at = "
         "excluded.updated_at "
         "WHERE excluded.updated_at > characters.updated_at",
         true},
        {"DELETE FROM characters WHERE account_id = $1", false},
    };
    return runMove(db, kMove, from, into);
}

}  // namespace velmora::cloudservice
