#pragma once
// What an operator sets for the knowledge and chat answers: an extra folder
// of Markdown, the model provider that writes chat answers (its key only from
// the environment or a file, never the command line) and the request limits.

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace CLI {
class App;
}

namespace velmora::cloudservice {

struct KnowledgeSettings {
    std::string folder;         // more *.md passages beside the built-in ones
    std::string modelProvider;  // "claude_api", "openai", "gemini_api", "groq"; empty: answer from retrieval
    std::string modelKey;
    std::string modelURL;      // scheme and host in place of the provider's public one
    int64_t modelTimeout = 60;  // seconds
    int64_t chatsPerHour = 60;         // per signed-in token, or per client address without one; 0: no limit
    int64_t retrievalsPerMinute = 120;  // the same, for /api/retrieve
    size_t maxQuestion = 16 * 1024;     // bytes
};

// Adds the options to the command line; `keyFile` receives --model-api-key-file.
void addKnowledgeOptions(CLI::App& app, KnowledgeSettings& settings, std::string& keyFile);
// Checks the provider and reads its key (VELMORA_CLOUD_MODEL_API_KEY, else the file).
Status finishKnowledgeOptions(KnowledgeSettings& settings, const std::string& keyFile);

}  // namespace velmora::cloudservice
