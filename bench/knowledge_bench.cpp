// Figures of velmora-cloud's game knowledge: how long the corpus takes to
// read and index and how large the index is, then retrieval latency (median
// and 99th percentile) over a fixed question set, from one thread.
//
//   ./bench_knowledge [rounds=200]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cloudservice/knowledge/knowledge_corpus.hpp"
#include "cloudservice/knowledge/knowledge_index.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Each entry is raw user text, and a single search error ends the whole run, so every entry has to
// be accepted by search. The one with quotes, OR, a title: prefix, NEAR and a star is made of FTS5
// query syntax, which checks that such input is handled as a question.
const char* const kQuestions[] = {
    "How long is the Primal Mooncloth cooldown?",
    "Which transmute should I do every day?",
    "How do we click the cubes for Blast Nova on Magtheridon?",
    "How do we handle Inner Demons on Leotheras?",
    "Best in slot gear for a Fire Mage in phase 1",
    "Protection Paladin BiS list for T5",
    "Which shoulder inscription do the Scryers sell?",
    "Where do I farm Motes of Air?",
    "Which key do I need for heroic Coilfang?",
    "What flask should a warlock use on Illidan?",
    "Is Dragonspine Trophy best in slot for hunters?",
    "hit cap for casters in Black Temple",
    "how to make gold with tailoring and enchanting",
    "what drops from Prince Malchezaar",
    "gruul\" OR \"x title:shatter NEAR(a b) *",
    "What should I prepare for Sunwell Plateau Brutallus",
};

// Converts to a floating-point count, so fractions survive: 1,500 microseconds gives 1.5, not 1.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::cloudservice;
    // Text that is not a number reads as 0 and is raised to 1, so the latency list is never empty
    // when the percentiles index it.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    const auto readStart = Clock::now();
    auto corpus = knowledgeCorpus({});
    if (!corpus) {
        std::fprintf(stderr, "corpus: %s\n", corpus.error().message().c_str());
        return 1;
    }
    const auto readTime = Clock::now() - readStart;
    size_t textBytes = 0;
    // Sizes are summed here because the corpus is moved into the index below; the sum falls
    // between the two timers and counts in neither.
    for (const auto& p : *corpus) textBytes += p.title.size() + p.content.size() + p.keywords.size();
    const size_t passages = corpus->size();
    const auto buildStart = Clock::now();
    auto index = KnowledgeIndex::build(std::move(*corpus));
    if (!index) {
        std::fprintf(stderr, "index: %s\n", index.error().message().c_str());
        return 1;
    }
    const auto buildTime = Clock::now() - buildStart;
    std::printf("corpus: %zu passages, %.1f KiB of text, read and made in %.1f ms\n", passages, textBytes / 1024.0,
                ms(readTime));
    std::printf("index:  built in %.1f ms, %.1f KiB (SQLite FTS5 in memory)\n", ms(buildTime),
                (*index)->indexBytes() / 1024.0);

    // Passed on odd rounds only, so at the default 200 rounds half the searches are made with
    // these character details and half without.
    Asker tailor;
    tailor.className = "mage";
    tailor.spec = "mage-fire";
    tailor.professions = {"tailoring", "enchanting"};
    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round) {
        for (const char* question : kQuestions) {
            const auto start = Clock::now();
            auto hits = (*index)->search(question, "general", round % 2 ? &tailor : nullptr, 5);
            // The clock is read before push_back runs, so growth of the vector is not part of the
            // latency.
            latencies.push_back(ms(Clock::now() - start));
            if (!hits) {
                std::fprintf(stderr, "search: %s\n", hits.error().message().c_str());
                return 1;
            }
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. The rank is rounded down without interpolation: 200 rounds of 16
    // questions give 3,200 values, so the median is index 1599 (from 1599.5) and p99 is index 3167
    // (from 3167.01).
    const auto at = [&](double q) { return latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
    std::printf("search: %zu questions, median %.3f ms, p99 %.3f ms, max %.3f ms\n", latencies.size(), at(0.5),
                at(0.99), latencies.back());
    return 0;
}
