#include "loading/account_cache.hpp"

#include "model/account_json.hpp"
#include "store/database.hpp"

namespace velmora::loading {

AccountAnswer::AccountAnswer(Result<AccountPtr> account, bool recordsSnapshots,
                             std::shared_ptr<const std::string> json)
    : account_(std::move(account)), recordsSnapshots_(recordsSnapshots), json_(std::move(json)) {}

std::shared_ptr<const std::string> AccountAnswer::json() const {
    // call_once orders the one write of json_ before every caller's read.
    std::call_once(encoded_, [this] {
        if (!json_ && account_) json_ = std::make_shared<const std::string>(model::toJson(**account_));
    });
    return json_;
}

AccountCache::AccountCache(Options options) : options_(options) {}

AnswerPtr AccountCache::get(const LoadSources& sources) {
    // Listing and stat calls run outside the lock; the comparison inside it.
    DataFiles files = observeDataFiles(sources.wowPath, options_.settle);
    std::unique_lock lock(mu_);
    uint64_t joined = 0;
    for (;;) {
        if (AnswerPtr answer = keptFor(files, sources, joined)) {
            lock.unlock();
            if (answer->recordsSnapshots() && sources.db) recordGoldSnapshots(*sources.db, **answer->account());
            return answer;
        }
        if (flightsStarted_ == flightsEnded_) break;
        // A load is running: wait for it instead of reading the files twice,
        // then look at the files again, which may have changed meanwhile.
        joined = flightsStarted_;
        loadEnded_.wait(lock, [&] { return flightsEnded_ >= joined; });
        lock.unlock();
        files = observeDataFiles(sources.wowPath, options_.settle);
        lock.lock();
    }
    return load(lock, std::move(files), sources);
}

AnswerPtr AccountCache::keptFor(const DataFiles& files, const LoadSources& sources, uint64_t joined) const {
    if (!kept_ || kept_->generation != generation_) return nullptr;
    if (kept_->db != sources.db || kept_->items != sources.items) return nullptr;
    if (!kept_->files.settled && kept_->flight != joined) return nullptr;
    if (!kept_->files.sameAs(files)) return nullptr;
    return kept_->answer;
}

AnswerPtr AccountCache::load(std::unique_lock<std::mutex>& lock, DataFiles files, const LoadSources& sources) {
    // Entered with mu_ held and no load running; this request runs the load.
    const uint64_t flight = ++flightsStarted_;
    // An invalidate() from here on is a change this load may have missed:
    // its answer then serves only this request.
    const uint64_t generation = generation_;
    const CachedCopy previous = lastCached_;
    lock.unlock();

    LoadOutcome outcome;
    try {
        outcome = loadListedAccount(sources, files.listing, previous);
    } catch (...) {
        // Waiting requests must learn that the load ended, or they wait forever.
        lock.lock();
        flightsEnded_ = flight;
        lock.unlock();
        loadEnded_.notify_all();
        throw;
    }
    Result<AccountPtr> account = std::unexpected(Error());
    if (outcome.account) {
        account = std::make_shared<const model::AccountData>(std::move(*outcome.account));
    } else {
        account = std::unexpected(std::move(outcome.account.error()));
    }
    auto answer = std::make_shared<const AccountAnswer>(std::move(account), outcome.recordsSnapshots, outcome.json);

    lock.lock();
    if (outcome.cacheCurrent) lastCached_ = CachedCopy{*answer->account(), outcome.json};
    kept_ = Kept{std::move(files), sources.db, sources.items, generation, flight, answer};
    flightsEnded_ = flight;
    lock.unlock();
    loadEnded_.notify_all();
    return answer;
}

void AccountCache::invalidate() {
    std::lock_guard lock(mu_);
    ++generation_;
}

uint64_t AccountCache::loads() const {
    std::lock_guard lock(mu_);
    return flightsStarted_;
}

}  // namespace velmora::loading
