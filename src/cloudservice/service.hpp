#pragma once
// The Velmora Cloud service: its areas (accounts, sync, crowd prices,
// knowledge, raid logs) over one database, each with its routes on one
// router and its clean-up in the maintenance. Knows nothing of HTTP framing;
// the HTTP server hands it requests.

#include <chrono>
#include <memory>

#include "cloudservice/config.hpp"
#include "cloudservice/db/sql.hpp"
#include "cloudservice/http/request_handler.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/maintenance/maintenance.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class Accounts;
class CharacterSync;
class CrowdPrices;
class KnowledgeAnswers;
class RaidLogs;

class Service final : public RequestHandler {
public:
    // The pool must hold a migrated schema. The clock is injected for tests.
    Service(Config config, std::unique_ptr<sql::Pool> pool, const Clock& clock = SystemClock::instance());
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    Reply handle(const Request& request) override { return router_.handle(request); }

    // One round of every area's clean-up, now.
    Result<PruneCounts> maintain() { return maintenance_->runOnce(); }
    // Runs maintain() now and then every `every` on a task of its own, until
    // the service ends.
    void startMaintenance(std::chrono::seconds every) { maintenance_->start(every); }

    const Config& config() const { return config_; }

private:
    Config config_;
    std::unique_ptr<sql::Pool> pool_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<CharacterSync> sync_;
    std::unique_ptr<CrowdPrices> crowd_;
    std::unique_ptr<KnowledgeAnswers> knowledge_;
    std::unique_ptr<RaidLogs> raidLogs_;
    Router router_;
    // Last, so that its task ends before the areas it cleans go.
    std::unique_ptr<Maintenance> maintenance_;
};

}  // namespace velmora::cloudservice
