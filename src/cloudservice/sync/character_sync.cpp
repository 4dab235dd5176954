/*
 * Answers the upload and the listing of characters over HTTP. Both take the account from the
 * request's token, so a caller reaches only the characters of that account. An upload then passes
 * through parsing, reading and storing in that order, and the first step that fails decides the
 * reply.
 */
#include "cloudservice/sync/character_sync.hpp"

#include <nlohmann/json.hpp>

#include "cloudservice/http/web.hpp"
#include "cloudservice/sync/character_request.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

// Tokens, limits and clock are kept as references, so they must outlive this object.
CharacterSync::CharacterSync(sql::Pool& pool, Tokens& tokens, const InputLimits& limits, const Clock& clock)
    : store_(pool), tokens_(tokens), limits_(limits), clock_(clock) {}

Reply CharacterSync::upload(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto characters = readCharacterSync(*body, limits_);
    if (!characters) return characters.error().reply();
    // One clock reading stamps the whole upload. moveCharacters later compares these times to
    // decide which copy of a character wins.
    auto stored = store_.put(account->id, *characters, clock_.now());
    if (!stored) {
        // The database's message goes to the log only; the client gets a fixed text.
        log::info("Warning: cannot store characters: {}", stored.error().message());
        return Reply::error(503, "database unavailable");
    }
    return Reply::json(json{{"status", "ok"}, {"characters", *stored}});
}

Reply CharacterSync::list(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto stored = store_.list(account->id);
    if (!stored) return Reply::error(503, "database unavailable");
    // An explicit array, so an account without characters is answered with [] and not null.
    json list = json::array();
    for (const auto& s : *stored) {
        const auto& c = s.character;
        list.push_back(json{{"name", c.Name},
                            {"realm", c.Realm},
                            {"faction", c.Faction},
                            {"race", c.Race},
                            {"class", c.ClassName},
                            {"level", c.Level},
                            {"gold", c.Gold},
                            {"professions", professionsJson(c)},
                            {"isMain", c.IsMain},
                            {"updated_at", isoTime(s.updatedAt)}});
    }
    return Reply::json(json{{"characters", list}});
}

}  // namespace velmora::cloudservice
