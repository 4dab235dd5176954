/*
 * Ranks the corpus against a question with FTS5 and the asker's context. build() fills an
 * in-memory database through one owning connection, then opens read-only connections that each
 * hold a prepared search statement. search() makes an OR query from the question, borrows a
 * connection, weights each candidate row and gives the connection back before it sorts. A row's id
 * is the passage's position in passages_ plus one, so that vector must stay as it is once the rows
 * are inserted.
 */
#include "cloudservice/knowledge/knowledge_index.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <unordered_set>

#include <unistd.h>

#include <fmt/format.h>

#include "sqlite/owners.hpp"

namespace velmora::cloudservice {
namespace {

// Also the number of searches that can run at once; a further one waits in takeReader().
constexpr size_t kReaders = 4;
// Rows read before weighting, more than callers usually keep, because contextWeight() can lift a
// passage from far down the BM25 order. A match below the 200th row is not considered, however
// well it suits the asker.
constexpr int kCandidates = 200;

// Entries must be lower case, since ftsQuery() lowers words before the look-up. Pieces such as
// "s", "ll" and "ve" are what splitting at an apostrophe leaves of "it's" or "we'll".
const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words = {
        "a",     "about", "all",   "also",  "am",    "an",    "and",   "any",   "are",   "as",    "at",
        "be",    "been",  "but",   "by",    "can",   "could", "did",   "do",    "does",  "doing", "for",
        "from",  "get",   "give",  "got",   "had",   "has",   "have",  "he",    "her",   "his",   "how",
        "i",     "if",    "im",    "in",    "into",  "is",    "it",    "its",   "just",  "let",   "like",
        "me",    "might", "more",  "most",  "much",  "must",  "my",    "need",  "no",    "not",   "now",
        "of",    "on",    "or",    "our",   "please", "s",    "shall", "she",   "should", "so",   "some",
        "tell",  "than",  "that",  "the",   "their", "them",  "then",  "there", "these", "they",  "this",
        "those", "to",    "up",    "very",  "want",  "was",   "we",    "were",  "what",  "when",  "where",
        "which", "who",   "why",   "will",  "with",  "would", "you",   "your",  "t",     "ll",    "ve",
        "re",    "d",     "m",     "good",  "use",   "using", "know",  "one",   "out",   "way",   "ways"};
    return words;
}


Status exec(sqlite3* db, const char* statement) {
    char* message = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied before it is freed; the connection's own
        // text stands in when there is none.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return fail(text);
    }
    return {};
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// How much likelier the passage is what this asker means, beyond the words.
double contextWeight(const Passage& p, std::string_view advisorType, const Asker* asker) {
    // Factors multiply, and 1.0 is neutral: a passage for class "mage" and spec "mage-fire" weighs
    // 1.3 * 1.5 = 1.95 for a fire mage.
    double weight = 1.0;
    if (!advisorType.empty() && advisorType != "general" && !p.topics.empty()) {
        if (std::find(p.topics.begin(), p.topics.end(), advisorType) != p.topics.end()) weight *= 1.25;
    }
    if (!asker) return weight;
    // An asker with no known profession gets no factor here; 0.8 applies only when some are known
    // and none fits.
    if (!p.profession.empty()) {
        if (contains(asker->professions, p.profession)) {
            weight *= 2.0;
        } else if (contains(asker->altProfessions, p.profession)) {
            weight *= 1.5;
        } else if (!asker->professions.empty() || !asker->altProfessions.empty()) {
            weight *= 0.8;
        }
    }
    if (!p.className.empty() && !asker->className.empty()) weight *= p.className == asker->className ? 1.3 : 0.6;
    // Another spec is not marked down, so a passage for a different spec of the asker's class
    // still keeps the 1.3 from above.
    if (!p.spec.empty() && !asker->spec.empty() && p.spec == asker->spec) weight *= 1.5;
    if (!p.faction.empty() && !asker->faction.empty()) weight *= p.faction == asker->faction ? 1.2 : 0.4;
    return weight;
}

}  // namespace

// "What is best in P2 for tailoring?" becomes "best" OR "p2" OR "phase2" OR "tailoring": stop
// words go, and the phase tag is added after the word that names it.
std::string ftsQuery(std::string_view question, size_t maxTerms) {
    std::vector<std::string> terms;
    std::set<std::string> seen;
    auto add = [&](std::string term) {
        // Stop words and repeats return without using up one of the `maxTerms` places.
        if (terms.size() >= maxTerms || term.empty() || stopWords().contains(term)) return;
        if (seen.insert(term).second) terms.push_back(std::move(term));
    };
    // Letters and digits make words (bytes of non-ASCII characters count as
    // letters); everything else, quotes and operators included, separates.
    std::vector<std::string> words;
    std::string word;
    for (char c : question) {
        // std::isalnum() is undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u >= 0x80) {
            word.push_back(static_cast<char>(std::tolower(u)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is emptied before the next word.
            word.clear();
        }
        // Bounds the work on a long question: with 32 terms, reading stops at the 129th word and
        // the rest is ignored.
        if (words.size() > 4 * maxTerms) break;
    }
    if (!word.empty()) words.push_back(std::move(word));
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        add(w);
        // "phase 2", "p2" and "t5" all name a phase the passages tag as "phase2".
        if (w == "phase" && i + 1 < words.size() && words[i + 1].size() == 1 && std::isdigit(words[i + 1][0])) {
            add("phase" + words[i + 1]);
        } else if (w.size() == 2 && (w[0] == 'p') && w[1] >= '1' && w[1] <= '5') {
            add(fmt::format("phase{}", w[1]));
        } else if (w.size() == 2 && w[0] == 't' && w[1] >= '4' && w[1] <= '6') {
            // The subtraction gives an int, so "t5" yields '5' - '3' = 2 and the term "phase2"; t4
            // to t6 map to phases 1 to 3.
            add(fmt::format("phase{}", w[1] - '3'));
        } else if (w == "prebis" || (w == "pre" && i + 1 < words.size() && words[i + 1] == "raid")) {
            // "pre-raid" arrives as the two words "pre" and "raid", because the hyphen separates.
            add("preraid");
        }
    }
    std::string out;
    for (const auto& term : terms) {
        if (!out.empty()) out += " OR ";
        // A string literal: the word cannot hold a quote, so none needs doubling.
        out += '"' + term + '"';
    }
    return out;
}

// One connection with its search statement, used by one thread at a time. Members are destroyed in
// reverse order, so the statement goes before the connection it was prepared on.
struct KnowledgeIndex::Reader {
    sqlite::Connection db;
    sqlite::StatementHandle search;
};

// The owning connection closes last, as the shared database lasts only while a connection to it is
// open. This also cleans up after a build that failed halfway.
KnowledgeIndex::~KnowledgeIndex() {
    readers_.clear();
    if (owner_) sqlite3_close_v2(owner_);
}

Result<std::shared_ptr<const KnowledgeIndex>> KnowledgeIndex::build(std::vector<Passage> passages) {
    // A fresh number for each build keeps two indexes of one process from opening the same named
    // database.
    static std::atomic<int> counter{0};
    const auto started = std::chrono::steady_clock::now();
    // A named in-memory database ("/name" with the memdb VFS) that several
    // connections of this process share, with SQLite's own locking.
    const std::string uri = fmt::format("file:/velmora-knowledge-{}-{}?vfs=memdb", getpid(), counter++);
    // The constructor is private, which rules out std::make_shared. From here on, an early return
    // destroys the partly built index and closes what it opened.
    std::shared_ptr<KnowledgeIndex> index(new KnowledgeIndex());
    index->passages_ = std::move(passages);
    if (sqlite3_open_v2(uri.c_str(), &index->owner_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        return fail(fmt::format("knowledge index: {}", index->owner_ ? sqlite3_errmsg(index->owner_) : "no memory"));
    }
    sqlite3* db = index->owner_;
    auto failed = [db](std::string_view what) {
        return fail(fmt::format("knowledge index: {}: {}", what, sqlite3_errmsg(db)));
    };
    if (auto made = exec(db,
                         "CREATE VIRTUAL TABLE passages USING fts5(title, content, keywords, "
                         "tokenize = 'porter unicode61 remove_diacritics 2')");
        !made) {
        return fail("knowledge index: FTS5 unavailable: " + made.error().message());
    }
    // One transaction for all rows, instead of a commit for each insert.
    if (!exec(db, "BEGIN")) return failed("begin");
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO passages (rowid, title, content, keywords) VALUES (?, ?, ?, ?)", -1,
                               &raw, nullptr) != SQLITE_OK) {
            return failed("prepare");
        }
        sqlite::StatementHandle insert(raw);
        for (size_t i = 0; i < index->passages_.size(); ++i) {
            const Passage& p = index->passages_[i];
            // Who a passage is for is searchable too: "tailoring", "mage".
            std::string keywords = p.keywords;
            for (const std::string* extra : {&p.profession, &p.className, &p.faction}) {
                if (!extra->empty()) keywords += " " + *extra;
            }
            // Row ids start at 1 and passages_ at 0; search() subtracts the one again.
            sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(insert.get(), 2, p.title.data(), static_cast<int>(p.title.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert.get(), 3, p.content.data(), static_cast<int>(p.content.size()), SQLITE_STATIC);
            // SQLite must copy this text because `keywords` ends with each turn of the loop, while
            // title and content stay put in passages_.
            sqlite3_bind_text(insert.get(), 4, keywords.data(), static_cast<int>(keywords.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) return failed("insert");
            // A stepped statement must be reset before it takes new values.
            sqlite3_reset(insert.get());
        }
    }
    if (!exec(db, "COMMIT")) return failed("commit");
    (void)exec(db, "INSERT INTO passages(passages) VALUES ('optimize')");

    // The size is for information only; if the query fails, indexBytes_ stays 0 and the build goes
    // on.
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1,
                           &raw, nullptr) == SQLITE_OK) {
        sqlite::StatementHandle size(raw);
        if (sqlite3_step(size.get()) == SQLITE_ROW)
            index->indexBytes_ = static_cast<size_t>(sqlite3_column_int64(size.get(), 0));
    }

    for (size_t i = 0; i < kReaders; ++i) {
        auto reader = std::make_unique<Reader>();
        sqlite3* rdb = nullptr;
        // SQLITE_OPEN_NOMUTEX drops SQLite's lock around the connection, which holds only because
        // takeReader() lends a reader to a single thread.
        const int rc = sqlite3_open_v2(uri.c_str(), &rdb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        // Taken over before the result is checked, as a failed open can still hand out a
        // connection that needs closing.
        reader->db.reset(rdb);
        if (rc != SQLITE_OK) return fail(fmt::format("knowledge index: reader: {}", sqlite3_errstr(rc)));
        sqlite3_stmt* stmt = nullptr;
        // The weights follow the column order: a match in the title counts 6, in the content 1, in
        // the keywords 3. Ascending order puts the best first.
        if (sqlite3_prepare_v3(rdb,
                               "SELECT rowid, bm25(passages, 6.0, 1.0, 3.0) FROM passages WHERE passages MATCH ? "
                               "ORDER BY bm25(passages, 6.0, 1.0, 3.0) LIMIT ?",
                               -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            return fail(fmt::format("knowledge index: search: {}", sqlite3_errmsg(rdb)));
        }
        reader->search.reset(stmt);
        index->readers_.push_back(std::move(reader));
    }
    index->buildTime_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return std::shared_ptr<const KnowledgeIndex>(std::move(index));
}

// Waits without a time limit until a reader is free, so each one taken must come back through
// giveBack(), on error paths too.
std::unique_ptr<KnowledgeIndex::Reader> KnowledgeIndex::takeReader() const {
    std::unique_lock lock(readersMutex_);
    readerFree_.wait(lock, [this] { return !readers_.empty(); });
    auto reader = std::move(readers_.back());
    readers_.pop_back();
    return reader;
}

void KnowledgeIndex::giveBack(std::unique_ptr<Reader> reader) const {
    {
        std::lock_guard lock(readersMutex_);
        readers_.push_back(std::move(reader));
    }
    // One returned reader can serve one waiter; notifying after the lock is released lets that
    // thread take the mutex at once.
    readerFree_.notify_one();
}

Result<std::vector<Hit>> KnowledgeIndex::search(std::string_view question, std::string_view advisorType,
                                                const Asker* asker, size_t limit) const {
    const std::string match = ftsQuery(question);
    std::vector<Hit> hits;
    // A question made only of stop words is no error: it gives no hits and takes no reader.
    if (match.empty() || limit == 0) return hits;

    auto reader = takeReader();
    sqlite3_stmt* stmt = reader->search.get();
    sqlite3_bind_text(stmt, 1, match.data(), static_cast<int>(match.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, kCandidates);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto row = static_cast<size_t>(sqlite3_column_int64(stmt, 0));
        if (row == 0 || row > passages_.size()) continue;
        const Passage& p = passages_[row - 1];
        // bm25() is lower for better matches; negate it so weights multiply.
        const double relevance = -sqlite3_column_double(stmt, 1);
        // The hit points into passages_, so it is valid only while the index lives. A bm25 of -4.0
        // with weight 1.3 scores 5.2 and passes an unweighted 5.0.
        hits.push_back({&p, relevance * contextWeight(p, advisorType, asker)});
    }
    const bool ok = rc == SQLITE_DONE;
    // Copied before the reader goes back, since the next borrower's calls may replace the
    // connection's error text.
    const std::string error = ok ? std::string() : sqlite3_errmsg(reader->db.get());
    // Ends the read and drops the pointer to `match`, which is local to this call, before another
    // thread gets the statement.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    giveBack(std::move(reader));
    if (!ok) return fail("knowledge search failed: " + error);

    // Stable, so passages with equal scores keep the BM25 order they were read in.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
    if (hits.size() > limit) hits.resize(limit);
    return hits;
}

}  // namespace velmora::cloudservice
