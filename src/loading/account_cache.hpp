#pragma once
// The account kept in memory between requests, with the identity of the
// files it was read from. A request whose files look unchanged is answered
// from memory; a change the watcher reports (invalidate) or the identity
// check sees is read again. Answers are exactly those of loadAccountData:
// the same model, the same errors, the same fallback to the cached copy.
//
// The side effects keep their own rules: every answer that a load would have
// recorded gold snapshots for records them again (the store throttles them
// per character); the database's cached copy is written only when the model
// differs from the one last written; the cloud sync stays with the caller.
//
// Every member may be called from any thread. One load runs at a time:
// requests that arrive during it wait and take its answer when their files
// are the ones it read.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "loading/account_loader.hpp"
#include "loading/data_files.hpp"
#include "model/account.hpp"

namespace velmora::loading {

using AccountPtr = std::shared_ptr<const model::AccountData>;

// One answer of the account, shared by every request it serves and never
// changed.
class AccountAnswer {
public:
    AccountAnswer(Result<AccountPtr> account, bool recordsSnapshots, std::shared_ptr<const std::string> json);

    const Result<AccountPtr>& account() const { return account_; }
    // The model as JSON text, the form GetAccountData answers: encoded at
    // the first ask (unless the load already had it) and shared afterwards.
    // Null for a failure.
    std::shared_ptr<const std::string> json() const;
    // Each request answered with it records gold snapshots.
    bool recordsSnapshots() const { return recordsSnapshots_; }

private:
    const Result<AccountPtr> account_;
    const bool recordsSnapshots_;
    mutable std::once_flag encoded_;
    mutable std::shared_ptr<const std::string> json_;  // written once under encoded_
};
using AnswerPtr = std::shared_ptr<const AccountAnswer>;

class AccountCache {
public:
    struct Options {
        // Files whose status changed this recently are read for the request
        // but not trusted for the next one: a second write within the file
        // system's time resolution could leave the identity as it was.
        // Zero trusts every file at once.
        std::chrono::milliseconds settle{100};
    };

    AccountCache() : AccountCache(Options{}) {}
    explicit AccountCache(Options options);
    AccountCache(const AccountCache&) = delete;
    AccountCache& operator=(const AccountCache&) = delete;

    // The answer for these sources, from memory or from a load.
    AnswerPtr get(const LoadSources& sources);
    // The files changed (the watcher says so): the next request reads them.
    void invalidate();
    // How many times the files were read.
    uint64_t loads() const;

private:
    struct Kept {
        DataFiles files;
        const store::Database* db = nullptr;
        const items::ItemDatabase* items = nullptr;
        uint64_t generation = 0;  // of invalidate() when its load began
        uint64_t flight = 0;      // its load's number
        AnswerPtr answer;
    };

    // The kept answer when it still holds for `files`; `joined` is the load
    // the request waited for, whose answer it takes even if not yet trusted.
    AnswerPtr keptFor(const DataFiles& files, const LoadSources& sources, uint64_t joined) const;
    AnswerPtr load(std::unique_lock<std::mutex>& lock, DataFiles files, const LoadSources& sources);

    const Options options_;
    mutable std::mutex mu_;
    std::condition_variable loadEnded_;
    std::optional<Kept> kept_;
    uint64_t generation_ = 0;
    uint64_t flightsStarted_ = 0;
    uint64_t flightsEnded_ = 0;
    // Touched only by the one running load (and under mu_ when handed over).
    CachedCopy lastCached_;
};

}  // namespace velmora::loading
