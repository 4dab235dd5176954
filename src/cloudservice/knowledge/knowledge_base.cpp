/*
 * Holds what the knowledge answers draw on: the passage index, the model client and the two
 * request limiters, and turns hits into text. The index is built once per folder and shared
 * between instances. formattedContext writes the passages for a model's prompt, retrievalAnswer
 * writes them for a reader, and both cut long ones with shortened.
 */
#include "cloudservice/knowledge/knowledge_base.hpp"

#include <map>

#include <fmt/format.h>

#include "core/log.hpp"

namespace velmora::cloudservice {

namespace {

constexpr size_t kMaxContextBytes = 12'000;
constexpr size_t kMaxPassageBytes = 3'500;
constexpr size_t kAnswerPassages = 3;
constexpr size_t kAnswerPassageBytes = 700;

// Only the configured provider's host is replaced; the others, or all when no URL is set, keep the
// defaults of APIHosts.
advisor::APIHosts hostsFor(const KnowledgeSettings& s) {
    advisor::APIHosts hosts;
    if (s.modelURL.empty()) return hosts;
    if (s.modelProvider == advisor::kClaudeAPI) hosts.claude = s.modelURL;
    if (s.modelProvider == advisor::kOpenAI) hosts.openai = s.modelURL;
    if (s.modelProvider == advisor::kGeminiAPI) hosts.gemini = s.modelURL;
    if (s.modelProvider == advisor::kGroq) hosts.groq = s.modelURL;
    return hosts;
}

Result<std::shared_ptr<const KnowledgeIndex>> sharedIndex(const std::string& folder) {
    static std::mutex mutex;
    // Weak pointers let an index be freed with its last user; a later call for that folder then
    // builds it again.
    static std::map<std::string, std::weak_ptr<const KnowledgeIndex>> built;
    // Held during the whole build, so a second caller for the same folder waits and shares the
    // result instead of building its own.
    std::lock_guard lock(mutex);
    if (auto existing = built[folder].lock()) return existing;
    auto corpus = knowledgeCorpus(folder);
    if (!corpus) return std::unexpected(std::move(corpus.error()));
    auto index = KnowledgeIndex::build(std::move(*corpus));
    if (!index) return index;
    // Stored only after success: a failed build leaves the entry empty, and the next call tries
    // again.
    built[folder] = *index;
    log::info("knowledge: {} passages indexed in {} ms ({} KiB)", (*index)->passageCount(),
              (*index)->buildTime().count(), (*index)->indexBytes() / 1024);
    return index;
}

}  // namespace

// The limiters count chats over 3600 seconds and retrievals over 60. A failed index is kept as an
// error in index_, not thrown, so the owner can still report it.
KnowledgeBase::KnowledgeBase(const KnowledgeSettings& settings)
    : settings_(settings),
      index_(sharedIndex(settings.folder)),
      api_(std::chrono::seconds(settings.modelTimeout), hostsFor(settings)),
      chats_(settings.chatsPerHour, 3600),
      retrievals_(settings.retrievalsPerMinute, 60) {
    if (!index_) log::info("Warning: knowledge index unavailable: {}", index_.error().message());
}

advisor::ProviderResult<std::string> KnowledgeBase::askModel(std::string_view prompt) const {
    const std::string& p = settings_.modelProvider;
    const std::string& key = settings_.modelKey;
    if (!advisor::APIClient::serves(p)) return advisor::providerFail("no model provider configured");
    return api_.execute(p, key, prompt);
}

// Cuts to at most maxBytes and then adds " …", so a shortened text can be up to 4 bytes longer
// than the limit. A text that fits comes back unchanged.
std::string shortened(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::string_view cut = text.substr(0, maxBytes);
    // Never end inside a UTF-8 character.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.remove_suffix(1);
    // Removes the lead byte whose continuation bytes have just gone. A last character that was
    // complete is lost as well, which costs at most one character.
    if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.remove_suffix(1);
    const size_t line = cut.rfind('\n');
    const size_t sentence = cut.rfind(". ");
    size_t end = std::string_view::npos;
    // A line or sentence end counts only in the second half, so that not too much is lost: with
    // 700 bytes, a line end at 300 is ignored and one at 600 is used. Of two usable ends the later
    // wins.
    if (line != std::string_view::npos && line > maxBytes / 2) end = line;
    if (sentence != std::string_view::npos && sentence + 1 > maxBytes / 2 && (end == std::string_view::npos || sentence + 1 > end))
        end = sentence + 1;
    if (end != std::string_view::npos) cut = cut.substr(0, end);
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\n')) cut.remove_suffix(1);
    return std::string(cut) + " …";
}

std::string formattedContext(const std::vector<Hit>& hits) {
    if (hits.empty()) return {};
    std::string out = "RELEVANT TBC KNOWLEDGE (from the Velmora knowledge base, best match first):\n\n";
    size_t number = 0;
    for (const auto& hit : hits) {
        std::string entry = fmt::format("[{}] {} (source: {})\n{}\n\n", number + 1, hit.passage->title,
                                        hit.passage->source, shortened(hit.passage->content, kMaxPassageBytes));
        // The first passage goes in whatever its size. After that the list ends at the first that
        // does not fit: 11,000 bytes plus 1,500 exceed 12,000, and no smaller one further down is
        // tried.
        if (number > 0 && out.size() + entry.size() > kMaxContextBytes) break;
        out += entry;
        ++number;
    }
    return out;
}

// The first line comes from the caller and tells why no model answered; it also stands above the
// text for no hits.
std::string retrievalAnswer(const std::vector<Hit>& hits, std::string_view firstLine) {
    std::string out(firstLine);
    out += "\n\n";
    if (hits.empty()) {
        out += "The knowledge base has nothing on this question yet. Try naming the profession, raid, boss, item, "
               "reputation or specialisation you mean.";
        return out;
    }
    const size_t count = std::min(hits.size(), kAnswerPassages);
    for (size_t i = 0; i < count; ++i) {
        const Passage& p = *hits[i].passage;
        out += fmt::format("**{}** [{}]\n{}\n\n", p.title, i + 1, shortened(p.content, kAnswerPassageBytes));
    }
    out += "Sources:";
    // Runs over the same count as the passages above, so each [n] names the source of the passage
    // with that number.
    for (size_t i = 0; i < count; ++i) out += fmt::format("\n[{}] {}", i + 1, hits[i].passage->source);
    return out;
}

}  // namespace velmora::cloudservice
