/*
 * Keeps markets, price reports, item names and sync records in SQLite or PostgreSQL, with separate
 * SQL where the two differ. A stored scan moves its market's version in the same transaction as
 * its prices, and readers use that version to tell whether an answer built earlier still holds. A
 * report is keyed by market, item and account, so a newer scan replaces the account's older one
 * instead of adding to it. Reads take a start time and leave older rows out, while removal of old
 * rows is a separate call. Merging two accounts moves the reports and also bumps the versions of
 * the markets concerned.
 */
#include "cloudservice/crowd/market_store.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

#include "cloudservice/accounts/device_merge.hpp"
#include "cloudservice/json_text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;
using sql::Access;
using sql::Connection;
using sql::Row;

namespace {

// An item's row is written again only when its name changes or it was last
// seen more than an hour before: most syncs repeat what is known.
constexpr std::string_view kItemChanged =
    " WHERE (excluded.name <> '' AND excluded.name <> market_items.name)"
    " OR excluded.last_seen > market_items.last_seen + 3600";

// An empty name keeps the known one, and last_seen never goes back. With last_seen at 1000, a sync
// at 4600 that brings no new name writes nothing, while one at 4601 does. The two-argument max is
// SQLite's scalar form; PostgreSQL needs GREATEST.
const std::string kSqliteItemUpsert =
    std::string(
        "INSERT INTO market_items (market_id, item_id, name, last_seen) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (market_id, item_id) DO UPDATE SET "
        "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE market_items.name END, "
        "last_seen = max(market_items.last_seen, excluded.last_seen)") +
    std::string(kItemChanged);

// Same rules as the SQLite form, applied to a whole scan. Elements 0 and 3 of each JSON row are
// the item ID and the name, so this text must change together with the array built in putPrices.
// The parameters are the market, the scan time and the payload, in that order.
const std::string kPostgresItemUpsert =
    std::string(
        "INSERT INTO market_items (market_id, item_id, name, last_seen) "
        "SELECT $1::bigint, (e->>0)::bigint, e->>3, $2::bigint FROM jsonb_array_elements($3::jsonb) AS e "
        "ON CONFLICT (market_id, item_id) DO UPDATE SET "
        "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE market_items.name END, "
        "last_seen = GREATEST(market_items.last_seen, excluded.last_seen)") +
    std::string(kItemChanged);

}  // namespace

Result<PriceSyncOutcome> MarketStore::putPrices(const Account& account, int64_t hourlyLimit,
                                            const cloud::PriceSyncRequest& scan, int64_t scanTime,
                                            int64_t now) {
    // Each item once, at its lowest price; no price means no report.
    std::map<int64_t, const cloud::PriceSyncItem*> items;
    // For item 5 listed at 300, 0 and 250, the entry at 250 stays, with its own quantity and name;
    // on equal prices the first stays. Uniqueness is also required by PostgreSQL, which rejects an
    // upsert that touches one row twice. The map points into scan.Items, which must not change
    // until the transaction ends.
    for (const auto& item : scan.Items) {
        if (item.Price <= 0) continue;
        auto [it, added] = items.emplace(item.ItemID, &item);
        if (!added && item.Price < it->second->Price) it->second = &item;
    }
    return withConnection(Access::Write, [&](Connection& db) -> Result<PriceSyncOutcome> {
        PriceSyncOutcome outcome;
        auto status = sql::transaction(db, [&]() -> Status {
            if (account.anonymous && hourlyLimit > 0) {
                // One device's syncs are counted one at a time.
                if (!sqlite()) {
                    // Without the row lock, two syncs sent at once could both count one below the
                    // limit and both pass. SQLite has no FOR UPDATE and admits one writer at a
                    // time.
                    if (auto locked =
                            db.run("SELECT id FROM accounts WHERE id = $1 FOR UPDATE", {account.id});
                        !locked) {
                        return locked;
                    }
                }
                int64_t count = 0;
                // MIN over no rows is NULL, so this start value stands when the device has no sync
                // in the last hour.
                int64_t oldest = now;
                auto counted = db.run(
                    "SELECT COUNT(*), MIN(received_at) FROM price_syncs WHERE account_id = $1 AND "
                    "received_at > $2",
                    {account.id, now - 3600}, [&](const Row& row) {
                        count = row.integer(0);
                        if (!row.isNull(1)) oldest = row.integer(1);
                    });
                if (!counted) return counted;
                if (count >= hourlyLimit) {
                    // Returning success before anything is written ends the transaction normally;
                    // the caller learns of the refusal from the outcome, not from an error.
                    outcome.rateLimited = true;
                    // With now at 10000 and the oldest counted sync at 7000, the wait is 7000 +
                    // 3600 - 10000 = 600 seconds, the moment that sync stops counting.
                    outcome.retryAfter = std::max<int64_t>(1, oldest + 3600 - now);
                    return {};
                }
            }
            // The market row is locked until commit: syncs of one market take
            // turns, so their item upserts never wait on each other in a circle.
            auto market = db.integer(
                "INSERT INTO markets (realm, faction, version, updated_at) VALUES ($1, $2, 1, $3) "
                "ON CONFLICT (realm, faction) DO UPDATE SET version = markets.version + 1, "
                "updated_at = excluded.updated_at RETURNING id",
                {std::string_view(scan.Realm), std::string_view(scan.Faction), scanTime});
            if (!market) return std::unexpected(std::move(market.error()));
            // DO UPDATE makes RETURNING give the id for a new and for a known market alike; DO
            // NOTHING would give no row for a known one. Versions start at 1, which leaves 0 free
            // to mean that there is no market.
            if (!*market) return fail("market missing after insert");
            const int64_t marketID = **market;

            if (sqlite()) {
                for (const auto& [id, item] : items) {
                    // A report already stored at 1000 is left alone by a scan from 900, so scans
                    // that arrive late do no harm. An equal time replaces it, so a scan sent again
                    // takes effect.
                    auto price = db.run(
                        "INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
                        "VALUES ($1, $2, $3, $4, $5, $6) "
                        "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
                        "quantity = excluded.quantity, scan_time = excluded.scan_time "
                        "WHERE excluded.scan_time >= prices.scan_time",
                        {marketID, id, account.id, item->Price, item->Quantity, scanTime});
                    if (!price) return price;
                    auto named =
                        db.run(kSqliteItemUpsert, {marketID, id, std::string_view(item->Name), scanTime});
                    if (!named) return named;
                }
            } else if (!items.empty()) {
                // One statement per table: the whole scan travels as one JSON
                // parameter instead of one round trip per item.
                json rows = json::array();
                // The position is the contract with both statements below: item ID, price,
                // quantity, name, as in [5,250,2,"Cloth"].
                for (const auto& [id, item] : items)
                    rows.push_back(json::array({id, item->Price, item->Quantity, item->Name}));
                // Both statements get a view of this string, so it has to live until the second
                // has run.
                const std::string payload = jsonText(rows);
                // The ->> operator yields text, hence the casts to bigint. The conflict rule is
                // the same as in the SQLite branch, and the two must stay in step.
                auto price = db.run(
                    "INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
                    "SELECT $1::bigint, (e->>0)::bigint, $2::bigint, (e->>1)::bigint, (e->>2)::bigint, "
                    "$3::bigint "
                    "FROM jsonb_array_elements($4::jsonb) AS e "
                    "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
                    "quantity = excluded.quantity, scan_time = excluded.scan_time "
                    "WHERE excluded.scan_time >= prices.scan_time",
                    {marketID, account.id, scanTime, std::string_view(payload)});
                if (!price) return price;
                auto named = db.run(kPostgresItemUpsert, {marketID, scanTime, std::string_view(payload)});
                if (!named) return named;
            }
            // Counts the distinct items with a price, including those whose stored report was
            // newer and stayed.
            outcome.stored = static_cast<int64_t>(items.size());
            // Written in the same transaction as the prices, so a failed sync does not use up the
            // hourly limit. It carries the server's time rather than the scan's, because the limit
            // counts by time of arrival.
            return db.run(
                "INSERT INTO price_syncs (account_id, market_id, items, received_at) VALUES ($1, $2, $3, $4)",
                {account.id, marketID, outcome.stored, now});
        });
        if (!status) return std::unexpected(std::move(status.error()));
        return outcome;
    });
}

// Three results are possible: an error, an empty optional for a market without a row, or its
// version.
Result<std::optional<int64_t>> MarketStore::marketVersion(std::string_view realm, std::string_view faction) {
    return withConnection(Access::Read, [&](Connection& db) {
        return db.integer("SELECT version FROM markets WHERE realm = $1 AND faction = $2", {realm, faction});
    });
}

Result<MarketSnapshot> MarketStore::market(std::string_view realm, std::string_view faction, int64_t since) {
    return withConnection(Access::Read, [&](Connection& db) -> Result<MarketSnapshot> {
        MarketSnapshot snapshot;
        // Version first: reports that arrive meanwhile make the answer newer
        // than its version says, never older.
        int64_t marketID = 0;
        // The row callback does not run for an unknown market, so marketID stays 0 and the
        // snapshot goes back with version 0 and no items.
        auto found = db.run("SELECT id, version FROM markets WHERE realm = $1 AND faction = $2",
                            {realm, faction}, [&](const Row& row) {
                                marketID = row.integer(0);
                                snapshot.version = row.integer(1);
                            });
        if (!found) return std::unexpected(std::move(found.error()));
        if (marketID == 0) return snapshot;
        // One row per item with its reports as "price:time,price:time,…":
        // a market of 400,000 reports crosses as 20,000 rows.
        const char* statement =
            sqlite()
                ? "SELECT g.item_id, COALESCE(i.name, ''), g.reports FROM "
                  "(SELECT item_id, group_concat(price || ':' || scan_time) AS reports FROM prices "
                  "WHERE market_id = $1 AND scan_time >= $2 GROUP BY item_id) AS g "
                  "LEFT JOIN market_items i ON i.market_id = $1 AND i.item_id = g.item_id ORDER BY g.item_id"
                : "SELECT g.item_id, COALESCE(i.name, ''), g.reports FROM "
                  "(SELECT item_id, string_agg(price || ':' || scan_time, ',') AS reports FROM prices "
                  "WHERE market_id = $1 AND scan_time >= $2 GROUP BY item_id) AS g "
                  "LEFT JOIN market_items i ON i.market_id = $1 AND i.item_id = g.item_id ORDER BY g.item_id";
        // Both statements give the same three columns: group_concat separates with a comma by
        // default, and string_agg is told to. The left join keeps an item that has no name row,
        // with an empty name.
        auto items = db.run(statement, {marketID, since}, [&](const Row& row) {
            MarketItem item{row.integer(0), row.text(1), {}};
            const std::string reports = row.text(2);
            std::string_view rest = reports;
            while (!rest.empty()) {
                // For "120:1000,95:1300" the first comma is at 8, giving the pair "120:1000" and
                // the rest "95:1300". The second round finds no comma, takes all that is left and
                // empties the rest, which ends the loop.
                const auto comma = rest.find(',');
                const std::string_view pair = rest.substr(0, comma);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                const auto colon = pair.find(':');
                if (colon == std::string_view::npos) continue;
                ContributorPrice price;
                // from_chars works on a range, so the pieces need no terminator and no copy. The
                // views stay valid because reports lives for the whole callback.
                std::from_chars(pair.data(), pair.data() + colon, price.price);
                std::from_chars(pair.data() + colon + 1, pair.data() + pair.size(), price.scanTime);
                item.prices.push_back(price);
            }
            snapshot.items.push_back(std::move(item));
        });
        if (!items) return std::unexpected(std::move(items.error()));
        return snapshot;
    });
}

Result<std::vector<RealmSummary>> MarketStore::realms(int64_t since) {
    return withConnection(Access::Read, [&](Connection& db) -> Result<std::vector<RealmSummary>> {
        std::vector<RealmSummary> out;
        // The count is of item rows seen since the given time, one per item however many accounts
        // reported it. The inner join leaves out markets without such items.
        auto status = db.run(
            "SELECT m.realm, m.faction, COUNT(*), m.updated_at FROM markets m "
            "JOIN market_items i ON i.market_id = m.id WHERE i.last_seen >= $1 "
            "GROUP BY m.id, m.realm, m.faction, m.updated_at ORDER BY m.realm, m.faction",
            {since}, [&](const Row& row) {
                out.push_back({row.text(0), row.text(1), row.integer(2), row.integer(3)});
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return out;
    });
}

Result<int64_t> MarketStore::removeExpired(int64_t syncsBefore, int64_t reportsBefore) {
    return withConnection(Access::Write, [&](Connection& db) -> Result<int64_t> {
        int64_t prices = 0;
        // The three deletions share a transaction, so a failure in one undoes the others and no
        // count is returned.
        auto status = sql::transaction(db, [&]() -> Status {
            if (auto syncs = db.run("DELETE FROM price_syncs WHERE received_at < $1", {syncsBefore}); !syncs)
                return syncs;
            // RETURNING 1 yields one row per deleted report, which gives the count. No version
            // moves: the caller's cutoff lies a day beyond the price window, so these reports are
            // already out of the answers.
            auto removed =
                sql::countedRows(db, "DELETE FROM prices WHERE scan_time < $1 RETURNING 1", {reportsBefore});
            if (!removed) return std::unexpected(std::move(removed.error()));
            prices = *removed;
            // last_seen can trail an item's newest report by up to an hour, because small steps
            // are not written. The cutoff should therefore stay well behind the window that
            // answers use.
            return db.run("DELETE FROM market_items WHERE last_seen < $1", {reportsBefore});
        });
        if (!status) return std::unexpected(std::move(status.error()));
        return prices;
    });
}

// The order matters. Versions are bumped first, because the markets are found through the reports
// of `from`, which are gone after the delete; the copy must also precede that delete. On a
// conflict the strict comparison keeps the report of `into` at equal times: with its own at 1000,
// one from 1000 is dropped and one from 1200 replaces it.
Status moveMarketReports(Connection& db, int64_t from, int64_t into) {
    static constexpr MoveStatement kMove[] = {
        // Crowd answers of the markets it reported to change.
        {"UPDATE markets SET version = version + 1 "
         "WHERE id IN (SELECT DISTINCT market_id FROM prices WHERE account_id = $1)",
         false},
        {"INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
         "SELECT market_id, item_id, CAST($2 AS BIGINT), price, quantity, scan_time FROM prices "
         "WHERE account_id = $1 "
         "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
         "quantity = excluded.quantity, scan_time = excluded.scan_time "
         "WHERE excluded.scan_time > prices.scan_time",
         true},
        {"DELETE FROM prices WHERE account_id = $1", false},
        {"UPDATE price_syncs SET account_id = $2 WHERE account_id = $1", true},
    };
    // The flag beside each statement is true exactly where the SQL uses $2, the receiving account.
    return runMove(db, kMove, from, into);
}

}  // namespace velmora::cloudservice
