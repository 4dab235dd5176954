#pragma once
// The corpus in a full-text index (SQLite FTS5, BM25 ranking) in a database
// of its own in memory, whatever database holds the service's data. Built
// once; searched by many request threads at a time.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cloudservice/knowledge/knowledge_corpus.hpp"
#include "core/result.hpp"

struct sqlite3;

namespace velmora::cloudservice {

// Who asks, as far as the request says; every text lower case, empty when
// unknown.
struct Asker {
    std::string name;
    std::string realm;
    std::string faction;
    std::string className;
    std::string spec;  // "mage-fire"
    int level = 0;
    std::vector<std::string> professions;     // of the main character
    std::vector<std::string> altProfessions;  // of the account's other characters
    std::vector<std::string> readyCooldowns;
    int64_t totalGold = 0;  // copper
    size_t characters = 0;
};

struct Hit {
    const Passage* passage = nullptr;
    double score = 0;  // higher is better
};

// The question's words as FTS5 string literals joined by OR, so quotes,
// operators, column filters and '*' in a question are only words. Empty when
// the question holds no word worth searching.
std::string ftsQuery(std::string_view question, size_t maxTerms = 32);

class KnowledgeIndex {
public:
    static Result<std::shared_ptr<const KnowledgeIndex>> build(std::vector<Passage> passages);
    ~KnowledgeIndex();
    KnowledgeIndex(const KnowledgeIndex&) = delete;
    KnowledgeIndex& operator=(const KnowledgeIndex&) = delete;

    // The best `limit` passages for the question, ranked by BM25 and then by
    // what the advisor type and the asker make likely.
    Result<std::vector<Hit>> search(std::string_view question, std::string_view advisorType, const Asker* asker,
                                    size_t limit) const;

    size_t passageCount() const { return passages_.size(); }
    size_t indexBytes() const { return indexBytes_; }
    std::chrono::milliseconds buildTime() const { return buildTime_; }
    const std::vector<Passage>& passages() const { return passages_; }

private:
    KnowledgeIndex() = default;
    struct Reader;
    std::unique_ptr<Reader> takeReader() const;
    void giveBack(std::unique_ptr<Reader> reader) const;

    std::vector<Passage> passages_;
    sqlite3* owner_ = nullptr;  // keeps the in-memory database alive
    size_t indexBytes_ = 0;
    std::chrono::milliseconds buildTime_{0};
    mutable std::mutex readersMutex_;
    mutable std::condition_variable readerFree_;
    mutable std::vector<std::unique_ptr<Reader>> readers_;
};

}  // namespace velmora::cloudservice
