/*
 * Keeps the latest account model as one row of JSON text, beside the figures that decide whether a
 * newer model may take its place. A write reads the stored figures, compares them with the new
 * ones, and either upserts row 1 or leaves it alone. A read hands back the text and its time
 * without looking at the figures.
 */
#include <optional>

#include "store/database.hpp"
#include "store/database_impl.hpp"

namespace velmora::store {
namespace {

// A model with zero total gold must not replace a cached model that has gold
// and at least as many characters and scan items.
bool shouldReplace(const std::optional<AccountSummary>& cached, const AccountSummary& fresh) {
    // With 500 gold, 3 characters and 10 items cached, a fresh 0, 3 and 10 is refused, while 0, 4
    // and 2 is taken because 3 < 4: growth in one count is enough.
    return !cached || cached->TotalGold <= 0 || fresh.TotalGold != 0 || cached->CharacterCount < fresh.CharacterCount ||
           cached->AHItemCount < fresh.AHItemCount;
}

// The cached row's figures; nullopt when there is no row or it cannot be read.
std::optional<AccountSummary> readSummary(sqlite3* db) {
    auto select = Statement::prepare(
        db, "SELECT total_gold, character_count, ah_item_count FROM cached_account_data WHERE id = 1");
    if (!select) return std::nullopt;
    auto row = select->step();
    // A failed read looks the same as no row, so shouldReplace lets the fresh model through.
    if (!row || !*row) return std::nullopt;
    return AccountSummary{select->integer(0), select->integer(1), select->integer(2)};
}

}  // namespace

Status Database::CacheAccountData(const AccountSummary& summary, std::string_view json) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    // The mutex is held from this read to the upsert, so no other caller of this Database can
    // change the row in between. A refused model still answers success, and last_updated keeps its
    // old value.
    if (!shouldReplace(readSummary(*db), summary)) return {};

    auto upsert = Statement::prepare(*db,
                                     "INSERT INTO cached_account_data "
                                     "(id, data_json, total_gold, character_count, ah_item_count, last_updated) "
                                     "VALUES (1, ?1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO UPDATE SET "
                                     "data_json = excluded.data_json, total_gold = excluded.total_gold, "
                                     "character_count = excluded.character_count, "
                                     "ah_item_count = excluded.ah_item_count, last_updated = excluded.last_updated");
    if (!upsert) return fail(upsert.error());
    return upsert->bind(1, json)
        .bind(2, summary.TotalGold)
        .bind(3, summary.CharacterCount)
        .bind(4, summary.AHItemCount)
        .bind(5, now)
        .run();
}

Result<CachedAccount> Database::GetCachedAccountData() {
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    auto select = Statement::prepare(*db, "SELECT data_json, last_updated FROM cached_account_data WHERE id = 1");
    if (!select) return fail(select.error());
    auto row = select->step();
    if (!row) return fail(row.error());
    if (!*row) return CachedAccount{};
    return CachedAccount{select->text(0), select->integer(1)};
}

}  // namespace velmora::store
