#pragma once
// What every area of operations shares: the configuration, the services once
// start-up has built them, the sign-in token and service address that the
// clients carry, the page's events, and the background tasks shutdown stops.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "app/app_config.hpp"
#include "app/services.hpp"
#include "core/signal_queue.hpp"
#include "core/task_group.hpp"

namespace velmora {

class AppCore {
public:
    explicit AppCore(AppConfig config);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    const AppConfig& config() const { return config_; }
    const Clock& clock() const { return *config_.clock; }

    // Builds every service from the configuration and publishes them as one
    // set. Only the first call builds; later ones change nothing.
    void buildServices();
    // The published set, or null before start-up has built it.
    std::shared_ptr<const Services> services() const;
    // One service of the published set; null before start-up (the database
    // also when it could not be opened, the copies when no folder is set).
    std::shared_ptr<store::Database> db() const;
    std::shared_ptr<backup::DataFileBackups> dataFileCopies() const;
    std::shared_ptr<cloud::Client> cloudClient() const;
    std::shared_ptr<advisor::Executor> executor() const;
    std::shared_ptr<phases::Manager> phaseManager() const;
    std::shared_ptr<updater::Updater> updater() const;

    // The cloud and knowledge service's base address.
    std::string ragURL() const;
    // Not validated and not saved. Publishes a new cloud client and points the
    // advisor at it; questions in progress keep their clients.
    void setRAGURL(const std::string& url);
    // Every change of the sign-in token goes through here: the clients carry it.
    void setAuthTokenAll(const std::string& token);

    // Events to the page: a name and the payload values as a JSON array text.
    using EventSink = std::function<void(const std::string& name, const std::string& argsJson)>;
    void setEventSink(EventSink sink);
    // Sends an event when a sink is set (any thread); `argsJson` is "[]" for none.
    void emitEvent(const std::string& name, const std::string& argsJson = "[]");
    // Signalled when the game's data files changed (the developer server's stream).
    SignalQueue& dataUpdated() { return dataUpdated_; }
    // Without window or tray: the developer server.
    bool devMode() const { return devMode_.load(); }
    void setDevMode(bool devMode) { devMode_.store(devMode); }

    // Background task that shutdown waits for (after cancelling its requests);
    // refused once shutdown has begun.
    void startCloudTask(std::function<void()> task);
    // Ends every cloud, knowledge and model request in flight at once, and
    // every later one. Not undone.
    void cancelRequests();
    // Cancels the cloud requests and waits for the background tasks.
    void stopCloudTasks();

private:
    // The cloud client of `url` and the advisor's executor on ragURL_, each
    // carrying the current token; tokenMu_ held.
    std::shared_ptr<cloud::Client> newCloudClient(const std::string& url) const;
    std::shared_ptr<advisor::Executor> newExecutor(std::shared_ptr<store::Database> db) const;
    void publish(std::shared_ptr<const Services> services);
    // One member of the published set; null before start-up.
    template <typename T>
    std::shared_ptr<T> published(std::shared_ptr<T> Services::*member) const {
        auto set = services();
        return set ? (*set).*member : nullptr;
    }

    const AppConfig config_;

    // Guards ragURL_, authToken_ and serialises every change of them with every
    // publication of the services, so that no sign-in falls between a token's
    // copy and a client's replacement. Taken before servicesMu_.
    mutable std::mutex tokenMu_;
    std::string ragURL_;
    std::string authToken_;
    bool built_ = false;

    mutable std::mutex servicesMu_;  // guards the pointer only; each service locks itself
    std::shared_ptr<const Services> services_;

    mutable std::mutex eventMu_;
    EventSink eventSink_;
    SignalQueue dataUpdated_;
    std::atomic<bool> devMode_{false};

    std::stop_source cloudStop_;    // the cloud client's requests
    std::stop_source requestStop_;  // the knowledge and model requests
    TaskGroup cloudTasks_;
};

}  // namespace velmora
