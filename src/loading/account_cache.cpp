#include "loading/account_cache.hpp"

#include <exception>

#include "core/log.hpp"
#include "model/account_json.hpp"
#include "store/database.hpp"

namespace velmora::loading {

AccountAnswer::AccountAnswer(Result<AccountPtr> account, bool fresh, EncodedAccount earlier)
    : account_(std::move(account)), fresh_(fresh), earlier_(std::move(earlier)) {}

std::shared_ptr<const std::string> AccountAnswer::json() const {
    // call_once orders its one write of json_ before every caller's read.
    std::call_once(encoded_, [this] {
        if (!account_) return;
        if (earlier_.account && earlier_.json && *earlier_.account == **account_) {
            json_ = earlier_.json;
        } else {
            json_ = std::make_shared<const std::string>(model::toJson(**account_));
        }
        earlier_ = {};
    });
    return json_;
}

AccountCache::AccountCache(Options options) : options_(options) {}

AccountCache::~AccountCache() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    writerWake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

AnswerPtr AccountCache::get(const LoadSources& sources) {
    // Listing and stat calls run outside the lock; the comparison inside it.
    DataFiles files = observeDataFiles(sources.wowPath, options_.settle);
    std::unique_lock lock(mu_);
    uint64_t joined = 0;
    for (;;) {
        if (AnswerPtr answer = keptFor(files, sources, joined)) {
            lock.unlock();
            if (answer->fresh()) recordGoldSnapshots(*sources.db, **answer->account());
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

AnswerPtr AccountCache::load(std::unique_lock<std::mutex>& lock, DataFiles files,
                             const LoadSources& sources) {
    // Entered with mu_ held and no load running; this request runs the load.
    const uint64_t flight = ++flightsStarted_;
    // An invalidate() from here on is a change this load may have missed:
    // its answer then serves only this request.
    const uint64_t generation = generation_;
    const EncodedAccount earlier = lastWritten_;
    lock.unlock();

    LoadSources withCache = sources;
    withCache.beforeCacheRead = [this] { flush(); };
    LoadOutcome outcome;
    try {
        outcome = loadListedAccount(withCache, files.listing);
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
    auto answer = std::make_shared<const AccountAnswer>(std::move(account), outcome.fresh, earlier);

    lock.lock();
    kept_ = Kept{std::move(files), sources.db, sources.items, generation, flight, answer};
    flightsEnded_ = flight;
    if (outcome.fresh) {
        // A write still waiting is of an older model: this one replaces it.
        pendingWrite_ = CacheWrite{sources.db, answer};
        if (!writer_.joinable()) writer_ = std::thread([this] { writeCaches(); });
    }
    lock.unlock();
    loadEnded_.notify_all();
    writerWake_.notify_one();
    return answer;
}

void AccountCache::writeCaches() {
    std::unique_lock lock(mu_);
    for (;;) {
        writerWake_.wait(lock, [&] { return pendingWrite_ || stopping_; });
        // Stopping still writes what waits: it is the newest account.
        if (!pendingWrite_) return;
        const CacheWrite job = std::move(*pendingWrite_);
        pendingWrite_.reset();
        writing_ = true;
        const EncodedAccount written = lastWritten_;
        lock.unlock();
        auto done = writeCache(job, written);
        lock.lock();
        if (done) lastWritten_ = std::move(*done);
        writing_ = false;
        writeEnded_.notify_all();
    }
}

std::optional<EncodedAccount> AccountCache::writeCache(const CacheWrite& job, const EncodedAccount& written) {
    try {
        const AccountPtr& account = *job.answer->account();
        auto json = job.answer->json();
        // The same text as the last write: the database holds it already.
        if (json == written.json && lastWrittenDb_ == job.db) return std::nullopt;
        if (!cacheAccount(*job.db, *account, *json)) return std::nullopt;
        lastWrittenDb_ = job.db;
        return EncodedAccount{account, std::move(json)};
    } catch (const std::exception& e) {
        // Out of memory while encoding: the answer stands, the copy is not written.
        log::info("Failed to cache account data: {}", e.what());
        return std::nullopt;
    }
}

void AccountCache::flush() {
    std::unique_lock lock(mu_);
    writeEnded_.wait(lock, [&] { return !pendingWrite_ && !writing_; });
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
