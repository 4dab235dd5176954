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
// differs from the one last written, on a task of its own after the answer
// (a load that falls back to the cached copy waits for it first); the cloud
// sync stays with the caller.
//
// Every member may be called from any thread. One load runs at a time:
// requests that arrive during it wait and take its answer when their files
// are the ones it read. A database handed in through LoadSources must
// outlive the writes to it: flush() or destroy the cache before closing it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/result.hpp"
#include "loading/account_loader.hpp"
#include "loading/data_files.hpp"
#include "model/account.hpp"

namespace velmora::loading {

using AccountPtr = std::shared_ptr<const model::AccountData>;

// A model with its JSON text.
struct EncodedAccount {
    AccountPtr account;
    std::shared_ptr<const std::string> json;
};

// One answer of the account, shared by every request it serves and never
// changed.
class AccountAnswer {
public:
    // `earlier` is a model encoded before: when equal, its text is reused.
    AccountAnswer(Result<AccountPtr> account, bool fresh, EncodedAccount earlier = {});

    const Result<AccountPtr>& account() const { return account_; }
    // The model as JSON text, the form GetAccountData answers: made at the
    // first ask and shared afterwards. Null for a failure.
    std::shared_ptr<const std::string> json() const;
    // The files' own valid model with a database (see LoadOutcome::fresh).
    bool fresh() const { return fresh_; }

private:
    const Result<AccountPtr> account_;
    const bool fresh_;
    mutable std::once_flag encoded_;
    // Both written only inside encoded_'s call_once.
    mutable EncodedAccount earlier_;
    mutable std::shared_ptr<const std::string> json_;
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
    // Finishes the pending cache write.
    ~AccountCache();
    AccountCache(const AccountCache&) = delete;
    AccountCache& operator=(const AccountCache&) = delete;

    // The answer for these sources, from memory or from a load.
    AnswerPtr get(const LoadSources& sources);
    // The files changed (the watcher says so): the next request reads them.
    void invalidate();
    // Waits until the cached copy of every answer so far is written.
    void flush();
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
    struct CacheWrite {
        store::Database* db = nullptr;
        AnswerPtr answer;
    };

    // The kept answer when it still holds for `files`; `joined` is the load
    // the request waited for, whose answer it takes even if not yet trusted.
    AnswerPtr keptFor(const DataFiles& files, const LoadSources& sources, uint64_t joined) const;
    AnswerPtr load(std::unique_lock<std::mutex>& lock, DataFiles files, const LoadSources& sources);
    void writeCaches();
    // The text written, or nullopt when nothing new reached the database.
    std::optional<EncodedAccount> writeCache(const CacheWrite& job, const EncodedAccount& written);

    const Options options_;
    mutable std::mutex mu_;
    std::condition_variable loadEnded_;
    std::optional<Kept> kept_;
    uint64_t generation_ = 0;
    uint64_t flightsStarted_ = 0;
    uint64_t flightsEnded_ = 0;

    // The cache writer: at most one write waits (a newer model replaces it),
    // written in the order the loads ended. All under mu_.
    std::condition_variable writerWake_;
    std::condition_variable writeEnded_;
    std::optional<CacheWrite> pendingWrite_;
    bool writing_ = false;
    bool stopping_ = false;
    EncodedAccount lastWritten_;  // the model the database holds, as far as this cache knows
    std::thread writer_;          // started with the first write; joined by the destructor
    // The database lastWritten_ went to; touched by the writer thread only.
    const store::Database* lastWrittenDb_ = nullptr;
};

}  // namespace velmora::loading
