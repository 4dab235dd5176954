#include <algorithm>

#include "platform/local_time.hpp"
#include "store/database.hpp"
#include "store/database_impl.hpp"

namespace velmora::store {
namespace {

constexpr int64_t kSnapshotInterval = 300;
// Far beyond any real history; keeps the calendar arithmetic inside int.
constexpr int kMaxDays = 1'000'000;

// `now` moved back by `days` calendar days at the same local clock time.
int64_t localDaysBefore(int64_t now, int days) {
    days = std::clamp(days, -kMaxDays, kMaxDays);
    const int64_t fallback = now - int64_t{days} * 86400;
    auto local = platform::localTime(now);
    if (!local) return fallback;
    local->calendar.tm_mday -= days;
    return platform::instantOfLocalTime(local->calendar).value_or(fallback);
}

}  // namespace

Status Database::RecordGoldSnapshot(std::span<const CharacterGold> characters, int64_t totalGold) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());

    auto transaction = Transaction::begin(*db);
    if (!transaction) return fail(transaction.error());
    // "Newest row older than 300 s" is asked as "no row in the last 300 s":
    // one seek into the character's own rows, so the rows this transaction
    // has just written for other characters are never visited.
    auto recent = Statement::prepare(*db,
                                     "SELECT EXISTS (SELECT 1 FROM gold_snapshots "
                                     "INDEXED BY idx_gold_character_timestamp "
                                     "WHERE character = ?2 AND timestamp >= ?1)");
    if (!recent) return fail(recent.error());
    auto insert = Statement::prepare(*db, "INSERT INTO gold_snapshots (timestamp, character, gold) VALUES (?1, ?2, ?3)");
    if (!insert) return fail(insert.error());

    auto record = [&](std::string_view character, int64_t gold) -> Status {
        insert->reset();
        return insert->bind(1, now).bind(2, character).bind(3, gold).run();
    };
    for (const auto& character : characters) {
        recent->reset();
        auto row = recent->bind(1, now - kSnapshotInterval).bind(2, character.Key).step();
        if (!row) return fail(row.error());
        if (*row && recent->integer(0) != 0) continue;
        if (auto status = record(character.Key, character.Money); !status) return status;
    }
    if (auto status = record(kTotalCharacter, totalGold); !status) return status;
    return transaction->commit();
}

Result<std::vector<GoldSnapshot>> Database::GetGoldHistory(int days) {
    const int64_t now = impl_->clock->now();
    const int64_t cutoff = localDaysBefore(now, days);
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());

    // The index holds the row id after the timestamp, so the rows come in
    // the answer's order without a sort.
    auto select = Statement::prepare(*db,
                                     "SELECT id, timestamp, character, gold FROM gold_snapshots "
                                     "INDEXED BY idx_gold_character_timestamp "
                                     "WHERE character = ?1 AND timestamp > ?2 ORDER BY timestamp ASC, id ASC");
    if (!select) return fail(select.error());
    select->bind(1, kTotalCharacter).bind(2, cutoff);
    std::vector<GoldSnapshot> history;
    for (;;) {
        auto row = select->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        history.push_back({select->integer(0), select->integer(1), select->text(2), select->integer(3)});
    }
    return history;
}

}  // namespace velmora::store
