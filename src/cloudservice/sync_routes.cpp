// Uploads of the program: characters, auction scans and the question log.

#include <fmt/format.h>

#include "cloudservice/service.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

// Storage is reached only after the token, the JSON and the character list have each been
// accepted, so a refused upload changes no character. The account comes from the token, not from
// the body.
Reply Service::syncCharacters(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto characters = readCharacterSync(*body, config_.limits);
    if (!characters) return characters.error().reply();
    // Every character of the upload gets the same time, and mergeDevice relies on such times when
    // it lets the newer copy win.
    auto stored = storage_.putCharacters(account->id, *characters, clock_.now());
    if (!stored) {
        log::info("Warning: cannot store characters: {}", stored.error().message());
        return Reply::error(503, "database unavailable");
    }
    return Reply::json(json{{"status", "ok"}, {"characters", *stored}});
}

Reply Service::listCharacters(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto stored = storage_.characters(account->id);
    if (!stored) return Reply::error(503, "database unavailable");
    json list = json::array();
    for (const auto& s : *stored) {
        const auto& c = s.character;
        // Stays {} when the character has no professions, so clients find an object in either
        // case.
        json professions = json::object();
        for (const auto& [name, skill] : c.Professions) {
            professions[name] = json{{"skill", skill.Skill}, {"maxSkill", skill.MaxSkill}};
        }
        list.push_back(json{{"name", c.Name},
                            {"realm", c.Realm},
                            {"faction", c.Faction},
                            {"race", c.Race},
                            {"class", c.ClassName},
                            {"level", c.Level},
                            {"gold", c.Gold},
                            {"professions", professions},
                            {"isMain", c.IsMain},
                            {"updated_at", isoTime(s.updatedAt)}});
    }
    return Reply::json(json{{"characters", list}});
}

// Takes a scan through authentication, parsing and the realm check before storing it. Three
// endings follow the store call: a database failure answers 503, a reached limit 429, and only a
// stored scan touches the shared realms answer.
Reply Service::syncPrices(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto scan = readPriceSync(*body, config_.limits);
    if (!scan) return scan.error().reply();
    // putPrices expects a realm that was already checked, so an unknown one has to be turned away
    // before that call.
    if (!knownRealm(scan->Realm))
        return Reply::error(400, fmt::format("unknown realm {}", text::quote(scan->Realm)));

    // Read once, so the scan time and the storing time are judged against the same moment. With
    // now at 1000, a scan time of 900 is kept, while 0 or 1200 becomes 1000.
    const int64_t now = clock_.now();
    // A scan from the future would stay "newest" for ever.
    const int64_t scanTime = scan->ScanTime <= 0 || scan->ScanTime > now ? now : scan->ScanTime;
    // putPrices treats 0 as no limit, which is what signed-in accounts get. A configured value of
    // 0 lifts the limit for anonymous devices too.
    const int64_t limit = account->anonymous ? config_.anonymousSyncsPerHour : 0;
    auto outcome = storage_.putPrices(*account, limit, *scan, scanTime, now);
    if (!outcome) {
        log::info("Warning: cannot store prices: {}", outcome.error().message());
        return Reply::error(503, "database unavailable");
    }
    // Reaching the limit is a successful outcome with a flag, not an error, so the check above
    // does not catch it. Nothing was stored in this case, and retryAfter is already in seconds,
    // the unit the header takes.
    if (outcome->rateLimited) {
        return Reply::error(
                   429, fmt::format("rate limit exceeded: an anonymous device may sync prices {} times an "
                                    "hour; sign in for unlimited syncs",
                                    limit))
            .header("Retry-After", std::to_string(outcome->retryAfter));
    }
    {
        // The new prices can change a realm's item count and update time, so the kept answer is
        // dropped. This comes after the store call, since an answer rebuilt before it would lack
        // this scan. The block releases the lock before the reply is built.
        std::lock_guard lock(realmsMutex_);
        realmsAnswer_.reset();
    }
    // The two counts may differ: the first is the length of the list as read, the second counts
    // distinct items with a price.
    return Reply::json(json{{"status", "ok"},
                            {"items_received", scan->Items.size()},
                            {"items_stored", outcome->stored},
                            {"realm", scan->Realm},
                            {"faction", scan->Faction}});
}

Reply Service::logQuery(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    // The token is valid here but the account is a device's, hence 403 without a Bearer challenge.
    // Checking before the body is parsed spares that work.
    if (account->anonymous) return Reply::error(403, "the question log is kept for signed-in users only");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto entry = readQueryLog(*body, config_.limits);
    if (!entry) return entry.error().reply();
    // `stored` is true on success, so the branch runs only when the insert failed.
    if (auto stored = storage_.logQuery(account->id, *entry, clock_.now()); !stored) {
        log::info("Warning: cannot store a logged question: {}", stored.error().message());
        return Reply::error(503, "database unavailable");
    }
    return Reply::json(json{{"status", "ok"}});
}

}  // namespace velmora::cloudservice
