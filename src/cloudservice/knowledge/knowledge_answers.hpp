#pragma once
// The knowledge area: game knowledge for the program's prompts, chat answers
// (from a model when one is configured, else from the passages alone), and
// the question log of signed-in users.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/config.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/knowledge/knowledge_base.hpp"
#include "cloudservice/knowledge/query_log_store.hpp"
#include "cloudservice/maintenance/maintenance.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class KnowledgeAnswers {
public:
    KnowledgeAnswers(const Config& config, sql::Pool& pool, Tokens& tokens, const Clock& clock);

    Reply retrieve(const Request& request);
    Reply chat(const Request& request);
    Reply logQuery(const Request& request);
    // The index and the model, as /health reports them.
    nlohmann::json health() const;

    // Removes questions logged longer ago than the retention.
    Status removeExpired(int64_t now, PruneCounts& removed);

private:
    // Whom the request limits count: the signed-in account, else the address.
    struct Caller {
        std::string key;
        std::optional<Account> account;
    };
    Caller caller(const Request& request);

    const Config& config_;
    KnowledgeBase knowledge_;
    QueryLogStore log_;
    Tokens& tokens_;
    const Clock& clock_;
};

void addKnowledgeRoutes(Router& router, KnowledgeAnswers& knowledge);

}  // namespace velmora::cloudservice
