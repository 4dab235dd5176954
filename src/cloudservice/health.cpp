/*
 * Builds the answer with the service and database marked ok, then lets the knowledge index's own
 * status and a database ping each mark it down. One failure is enough for a 503, and the JSON
 * still shows which part failed.
 */
#include "cloudservice/health.hpp"

#include <nlohmann/json.hpp>

#include "cloudservice/db/schema.hpp"
#include "cloudservice/db/store.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {
namespace {

Reply health(sql::Pool& pool, const KnowledgeAnswers& knowledge) {
    nlohmann::json answer{
        {"status", "ok"},
        {"service", "velmora-cloud"},
        {"version", VELMORA_CLOUD_VERSION},
        {"database", {{"backend", sql::backendName(pool)}, {"status", "ok"}, {"schema", schemaVersion()}}}};
    answer["knowledge"] = knowledge.health();
    bool healthy = answer["knowledge"]["status"] == "ok";
    // The ping runs even when the knowledge index has already failed, so one answer reports on
    // both.
    if (auto ping = sql::ping(pool); !ping) {
        // The database's own words may name hosts, users or paths: the log has them.
        log::info("Warning: /health: the database cannot be reached: {}", ping.error().message());
        answer["database"]["status"] = "unreachable";
        healthy = false;
    }
    if (healthy) return Reply::json(answer);
    answer["status"] = "unhealthy";
    return Reply::json(answer, 503);
}

}  // namespace

// The handler keeps references, so `pool` and `knowledge` must outlive the router.
void addHealthRoute(Router& router, sql::Pool& pool, const KnowledgeAnswers& knowledge) {
    router.add("GET", "/health", [&pool, &knowledge](const Request&) { return health(pool, knowledge); });
}

}  // namespace velmora::cloudservice
