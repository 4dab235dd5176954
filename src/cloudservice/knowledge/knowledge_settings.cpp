/*
 * Declares the options for knowledge and chat answers, each with an environment variable beside
 * it, and completes the settings after parsing. addKnowledgeOptions() ties the options to the
 * caller's variables, so these must live until the command line is parsed.
 * finishKnowledgeOptions() works on the parsed values: it tidies the model URL, then finds the key
 * if a provider is chosen.
 */
#include "cloudservice/knowledge/knowledge_settings.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "advisor/provider.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

void addKnowledgeOptions(CLI::App& app, KnowledgeSettings& s, std::string& keyFile) {
    app.add_option("--knowledge-dir", s.folder,
                   "Folder of Markdown files (## sections) to answer from besides the built-in game knowledge")
        ->envname("VELMORA_CLOUD_KNOWLEDGE_DIR");
    // The empty name is in the permitted set too and stands for no provider.
    app.add_option("--model-provider", s.modelProvider,
                   "Model API that writes chat answers: claude_api, openai, gemini_api or groq (default: none, "
                   "chat answers quote the knowledge base); the key comes from VELMORA_CLOUD_MODEL_API_KEY")
        ->envname("VELMORA_CLOUD_MODEL_PROVIDER")
        ->check(CLI::IsMember(std::vector<std::string>{"", std::string(advisor::kClaudeAPI), std::string(advisor::kOpenAI),
                               std::string(advisor::kGeminiAPI), std::string(advisor::kGroq)}));
    app.add_option("--model-api-key-file", keyFile, "File holding the model API key")
        ->envname("VELMORA_CLOUD_MODEL_API_KEY_FILE");
    app.add_option("--model-api-url", s.modelURL,
                   "Scheme and host to send model requests to instead of the provider's own (e.g. a compatible "
                   "server of your own)")
        ->envname("VELMORA_CLOUD_MODEL_API_URL");
    app.add_option("--model-timeout", s.modelTimeout, "Seconds a model answer may take")
        ->envname("VELMORA_CLOUD_MODEL_TIMEOUT")
        ->check(CLI::Range(int64_t{1}, int64_t{600}));
    app.add_option("--chats-per-hour", s.chatsPerHour,
                   "Chat questions per sign-in token (or per client address without one) and hour (0: no limit)")
        ->envname("VELMORA_CLOUD_CHATS_PER_HOUR")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--retrievals-per-minute", s.retrievalsPerMinute,
                   "Knowledge look-ups per sign-in token (or per client address without one) and minute (0: no "
                   "limit)")
        ->envname("VELMORA_CLOUD_RETRIEVALS_PER_MINUTE")
        ->check(CLI::NonNegativeNumber);
}

Status finishKnowledgeOptions(KnowledgeSettings& s, const std::string& keyFile) {
    while (s.modelURL.ends_with('/')) s.modelURL.pop_back();
    if (!s.modelURL.empty() && !s.modelURL.starts_with("http://") && !s.modelURL.starts_with("https://"))
        return fail("--model-api-url: expected an http:// or https:// address");
    // Without a provider no key is looked for, so an unreadable key file does not stop the start.
    if (s.modelProvider.empty()) return {};
    // The environment wins over the file; a variable that is set but empty counts as unset.
    if (const char* key = std::getenv("VELMORA_CLOUD_MODEL_API_KEY"); key && *key) {
        s.modelKey = key;
    } else if (!keyFile.empty()) {
        std::ifstream in(keyFile, std::ios::binary);
        if (!in.is_open()) return fail(fmt::format("--model-api-key-file: cannot read {}", keyFile));
        std::ostringstream text;
        text << in.rdbuf();
        // Trimming removes the line end that editors leave after the key. A file of blanks gives
        // an empty key, which is refused below.
        s.modelKey = std::string(text::trim(text.str()));
    }
    if (s.modelKey.empty())
        return fail("--model-provider needs a key: set VELMORA_CLOUD_MODEL_API_KEY or --model-api-key-file");
    return {};
}

}  // namespace velmora::cloudservice
