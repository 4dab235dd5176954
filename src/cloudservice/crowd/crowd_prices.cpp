/*
 * Takes in price scans and answers with aggregated prices for a market, where a market is one
 * realm and faction. A report is authenticated, parsed, checked and stored, which moves the
 * market's version; a price request reads that version first and reuses a cached answer built for
 * it, or builds a new one from the reports inside the price window. The list of realms has its own
 * single cached answer, guarded by realmsMutex_ and dropped after a stored sync. Failures become
 * HTTP replies here, so callers get a Reply in either case.
 */
#include "cloudservice/crowd/crowd_prices.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cloudservice/crowd/crowd_answer.hpp"
#include "cloudservice/crowd/price_request.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/web.hpp"
#include "cloudservice/json_text.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr int64_t kRealmsMaxAge = 60;

// Copies the text into the reply, since the cache and other requests may share the same string.
// X-Cache tells a client whether its request had to build.
Reply answer(std::shared_ptr<const std::string> body, bool cached) {
    Reply reply{200, *body};
    reply.header("X-Cache", cached ? "hit" : "miss");
    return reply;
}

}  // namespace

// The configuration, tokens and clock are kept by reference and must outlive this object.
CrowdPrices::CrowdPrices(const Config& config, sql::Pool& pool, Tokens& tokens, const Clock& clock)
    : config_(config), store_(pool), tokens_(tokens), clock_(clock) {}

// An empty list in the configuration admits any realm. Otherwise the match is exact, including
// letter case, so pass a name that checkRealm has already trimmed.
bool CrowdPrices::knownRealm(const std::string& realm) const {
    return config_.realms.empty() ||
           std::find(config_.realms.begin(), config_.realms.end(), realm) != config_.realms.end();
}

Reply CrowdPrices::report(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto scan = readPriceSync(*body, config_.limits);
    if (!scan) return scan.error().reply();
    if (!knownRealm(scan->Realm))
        return Reply::error(400, fmt::format("unknown realm {}", text::quote(scan->Realm)));

    // One clock reading serves the whole report. With now at 1000, a ScanTime of 900 is kept,
    // while 0 or 1500 becomes 1000.
    const int64_t now = clock_.now();
    // A scan from the future would stay "newest" for ever.
    const int64_t scanTime = scan->ScanTime <= 0 || scan->ScanTime > now ? now : scan->ScanTime;
    // 0 means no limit to putPrices, so signed-in accounts are not counted.
    const int64_t limit = account->anonymous ? config_.anonymousSyncsPerHour : 0;
    auto outcome = store_.putPrices(*account, limit, *scan, scanTime, now);
    if (!outcome) {
        log::info("Warning: cannot store prices: {}", outcome.error().message());
        return Reply::error(503, "database unavailable");
    }
    if (outcome->rateLimited) {
        return Reply::error(
                   429, fmt::format("rate limit exceeded: an anonymous device may sync prices {} times an "
                                    "hour; sign in for unlimited syncs",
                                    limit))
            .header("Retry-After", std::to_string(outcome->retryAfter));
    }
    {
        // Without this, a realm's first report could stay out of the list until the cached answer
        // reached its maximum age.
        std::lock_guard lock(realmsMutex_);
        realmsAnswer_.reset();
    }
    // The two counts may differ: two entries for one item plus one at price 0 are 3 received and 1
    // stored.
    return Reply::json(json{{"status", "ok"},
                            {"items_received", scan->Items.size()},
                            {"items_stored", outcome->stored},
                            {"realm", scan->Realm},
                            {"faction", scan->Faction}});
}

Reply CrowdPrices::prices(const std::string& realmText, const std::string& factionText) {
    auto realm = checkRealm(realmText);
    if (!realm) return realm.error().reply();
    auto faction = checkFaction(factionText);
    if (!faction) return faction.error().reply();
    if (!knownRealm(*realm)) return Reply::error(404, fmt::format("unknown realm {}", text::quote(*realm)));

    const int64_t now = clock_.now();
    // Read on each request, so a sync stored through any connection to the database makes the
    // older cached answer unusable. An empty optional means the market has no row yet, and both
    // cache lookups are skipped.
    auto version = store_.marketVersion(*realm, *faction);
    if (!version) return Reply::error(503, "database unavailable");
    const CrowdCache::Key key{*realm, *faction};
    const int64_t maxAge = config_.crowdCacheMaxAge;
    if (*version) {
        if (auto cached = cache_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    // One request builds; the others of this market wait and take its answer.
    auto builder = cache_.builder(key);
    // The local shared_ptr is declared before the guard and so outlives it: the mutex cannot be
    // destroyed while it is locked.
    std::lock_guard building(*builder);
    // Second look, now under the build lock: whoever held it before may have stored the answer,
    // and the market need not be aggregated again.
    if (*version) {
        if (auto cached = cache_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    auto snapshot = store_.market(*realm, *faction, now - config_.priceWindow);
    if (!snapshot) {
        log::info("Warning: cannot read crowd prices: {}", snapshot.error().message());
        return Reply::error(503, "database unavailable");
    }
    auto body = std::make_shared<const std::string>(
        crowdAnswer(*realm, *faction, *snapshot, config_.aggregation, now, config_.priceWindow / 86400));
    // Stored under the version the snapshot was read with, not the earlier one. If a sync moved it
    // from 7 to 8 in between, the next request asks for 8 and finds this answer. Version 0 means
    // no market row, and that empty answer is not kept.
    if (snapshot->version > 0) cache_.store(key, snapshot->version, now, body);
    return answer(body, false);
}

Reply CrowdPrices::realms() {
    const int64_t now = clock_.now();
    {
        std::lock_guard lock(realmsMutex_);
        // An answer built at 1000 is served through 1059 and rebuilt from 1060 on.
        if (realmsAnswer_ && now - realmsBuiltAt_ < kRealmsMaxAge) return Reply{200, *realmsAnswer_};
    }
    // Queried without the lock, so a slow database does not hold up report(). Requests that arrive
    // meanwhile may each build the list, and the last to finish is kept.
    auto realms = store_.realms(now - config_.priceWindow);
    if (!realms) return Reply::error(503, "database unavailable");
    json list = json::array();
    for (const auto& r : *realms) {
        // Markets stored before a realm was taken out of the configuration stay in the database
        // but are not listed.
        if (!knownRealm(r.realm)) continue;
        list.push_back(json{{"realm", r.realm},
                            {"faction", r.faction},
                            {"item_count", r.itemCount},
                            {"last_updated", isoTime(r.lastUpdated)}});
    }
    auto body = std::make_shared<const std::string>(jsonText(json{{"realms", list}}));
    std::lock_guard lock(realmsMutex_);
    // Text and build time change under one lock, so the age test never pairs a new time with an
    // old text.
    realmsAnswer_ = body;
    realmsBuiltAt_ = now;
    return Reply{200, *body};
}

Status CrowdPrices::removeExpired(int64_t now, PruneCounts& removed) {
    // The hourly limit looks back 3600 seconds, so dropping syncs after 86400 cannot change a
    // count. With a window of 604800 seconds, reports go once they are older than 691200.
    auto prices = store_.removeExpired(now - 86400, now - config_.priceWindow - 86400);
    if (!prices) return std::unexpected(std::move(prices.error()));
    removed.prices = *prices;
    return {};
}

}  // namespace velmora::cloudservice
