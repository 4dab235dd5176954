/*
 * Builds the service's areas over one pool and joins them to a router and a maintenance task.
 * Accounts comes first, because the other areas check callers through its tokens. Requests then go
 * through the router to an area, while maintenance calls back into the areas with expiring rows.
 */
#include "cloudservice/service.hpp"

#include <vector>

#include "cloudservice/accounts/accounts.hpp"
#include "cloudservice/crowd/crowd_prices.hpp"
#include "cloudservice/health.hpp"
#include "cloudservice/knowledge/knowledge_answers.hpp"
#include "cloudservice/raidlogs/raid_logs.hpp"
#include "cloudservice/sync/character_sync.hpp"

namespace velmora::cloudservice {

// Members are built in the order the header declares them, so config_ and pool_ are ready before
// the areas that take them.
Service::Service(Config config, std::unique_ptr<sql::Pool> pool, const Clock& clock)
    : config_(std::move(config)),
      pool_(std::move(pool)),
      accounts_(std::make_unique<Accounts>(config_, *pool_, clock,
                                           std::vector<DeviceMergeStep>{moveCharacters, moveMarketReports})),
      sync_(std::make_unique<CharacterSync>(*pool_, accounts_->tokens(), config_.limits, clock)),
      crowd_(std::make_unique<CrowdPrices>(config_, *pool_, accounts_->tokens(), clock)),
      knowledge_(std::make_unique<KnowledgeAnswers>(config_, *pool_, accounts_->tokens(), clock)),
      raidLogs_(std::make_unique<RaidLogs>(config_.wcl, accounts_->tokens(), clock)),
      maintenance_(std::make_unique<Maintenance>(clock)) {
    // The program's own API: a browser page is refused any of it, known or not.
    router_.reserveForProgram("/api");
    addHealthRoute(router_, *pool_, *knowledge_);
    addAccountRoutes(router_, *accounts_);
    addKnowledgeRoutes(router_, *knowledge_);
    addRaidLogRoutes(router_, *raidLogs_);
    addSyncRoutes(router_, *sync_);
    addCrowdRoutes(router_, *crowd_);

    // The callbacks keep a bare this, which holds because Service cannot be copied and
    // maintenance_ is destroyed first.
    maintenance_->add(
        [this](int64_t now, PruneCounts& removed) { return accounts_->removeExpired(now, removed); });
    maintenance_->add(
        [this](int64_t now, PruneCounts& removed) { return knowledge_->removeExpired(now, removed); });
    maintenance_->add(
        [this](int64_t now, PruneCounts& removed) { return crowd_->removeExpired(now, removed); });
}

// Defined here, where the area types are complete, as unique_ptr needs to delete them.
Service::~Service() = default;

}  // namespace velmora::cloudservice
