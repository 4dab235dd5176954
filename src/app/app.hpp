#pragma once
// The application: the services every operation shares (its core) and one
// object per area of operations, which the binding table binds. Areas never
// own each other; they meet only here. Where an operation lives: its area's
// header names it (account, market, cloud, advisor, phases, update, window).

#include <memory>
#include <string>

#include "app/account_operations.hpp"
#include "app/advisor_operations.hpp"
#include "app/app_config.hpp"
#include "app/app_core.hpp"
#include "app/cloud_operations.hpp"
#include "app/market_operations.hpp"
#include "app/phase_operations.hpp"
#include "app/update_operations.hpp"
#include "app/window_operations.hpp"

namespace velmora {

class App {
public:
    explicit App(AppConfig config);
    // The process environment's configuration with `ragURL` as the service address.
    explicit App(std::string ragURL);
    // Waits for every background task before the areas they use go.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up sequence; `devMode` runs it without window or tray. The services
    // are built and published first, then the sign-in, the callback listener
    // and the game folder follow.
    void startup(bool devMode);
    // The first step of start-up alone: every service built once and published.
    void buildServices() { core_.buildServices(); }
    // Shutdown in its order; safe to call once after startup.
    void shutdown();
    // Ends every cloud, knowledge and model request in flight at once, and
    // every later one: the first step of quitting, before waiting for the
    // page's calls. Not undone.
    void cancelRequests() { core_.cancelRequests(); }

    AppCore& core() { return core_; }
    // The published services; null before start-up has built them.
    std::shared_ptr<const Services> services() const { return core_.services(); }

    WindowOperations& window() { return window_; }
    AccountOperations& account() { return account_; }
    MarketOperations& market() { return market_; }
    CloudOperations& cloud() { return cloud_; }
    AdvisorOperations& advisor() { return advisor_; }
    PhaseOperations& phases() { return phases_; }
    UpdateOperations& update() { return update_; }

private:
    AppCore core_;
    WindowOperations window_;
    AccountOperations account_;
    MarketOperations market_;
    CloudOperations cloud_;
    AdvisorOperations advisor_;
    PhaseOperations phases_;
    UpdateOperations update_;
};

// `RAG_SERVICE_URL` when set and non-empty, else the built-in cloud address.
std::string ragURLFromEnvironment();

}  // namespace velmora
