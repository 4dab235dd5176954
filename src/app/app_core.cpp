#include "app/app_core.hpp"

#include <utility>

#include "advisor/executor.hpp"
#include "app/build_config.hpp"
#include "app/copy_budget.hpp"
#include "backup/data_file_backups.hpp"
#include "cloud/client.hpp"
#include "core/log.hpp"
#include "phases/manager.hpp"
#include "store/database.hpp"
#include "updater/updater.hpp"

namespace velmora {

namespace {

std::shared_ptr<store::Database> openDatabase(const AppConfig& config) {
    log::line("startup: initializing database...");
    auto opened = store::Database::New({.configHome = config.configHome, .clock = config.clock});
    if (!opened) {
        log::info("Warning: Failed to initialize database: {}", opened.error().message());
        return nullptr;
    }
    log::line("startup: database initialized successfully");
    return std::move(*opened);
}

// Forgets the stored token and profile: the sign-out of an address left behind.
Status clearStoredSignIn(store::Database* db) {
    if (!db) return {};
    if (auto cleared = db->SetSetting(store::settings::kAuthToken, ""); !cleared) return cleared;
    return db->SetSetting(store::settings::kAuthUser, "");
}

}  // namespace

AppCore::AppCore(AppConfig config) : config_(std::move(config)), ragURL_(config_.ragURL) {}

AppCore::~AppCore() = default;

void AppCore::buildServices() {
    {
        std::lock_guard lock(tokenMu_);
        if (built_) return;
        built_ = true;
    }
    auto built = std::make_shared<Services>();
    built->db = openDatabase(config_);
    if (!config_.dataFileCopies.empty()) {
        built->dataFileCopies = std::make_shared<backup::DataFileBackups>(
            config_.dataFileCopies, clock(), storedCopyBudgetMB(built->db.get()) * kMegabyte);
    }
    log::line("startup: initializing phase manager...");
    built->phases = std::make_shared<phases::Manager>(config_.phaseFolder, clock());
    log::info("startup: initializing updater (v{})...", build::appVersion);
    built->updater = std::make_shared<updater::Updater>(config_.updates);
    built->updater->SetAutoDownload(false);

    // The clients are made and the set published under one lock: an address
    // or sign-in the page chose meanwhile reaches them.
    std::lock_guard lock(tokenMu_);
    log::info("startup: initializing API client with URL: {}", ragURL_);
    built->cloud = newCloudClient(ragURL_);
    built->executor = newExecutor(built->db);
    publish(std::move(built));
}

std::shared_ptr<advisor::Executor> AppCore::newExecutor(std::shared_ptr<store::Database> db) const {
    log::line("startup: initializing LLM executor...");
    auto executor = std::make_shared<advisor::Executor>(
        std::make_shared<advisor::RAGClient>(ragURL_, advisor::kRAGRequestTimeout, requestStop_.get_token()),
        std::make_shared<const advisor::APIClient>(advisor::kModelRequestTimeout, config_.modelHosts,
                                                   requestStop_.get_token()));
    executor->setCLITimeout(config_.assistantTimeout);
    executor->setCLICancel(requestStop_.get_token());
    executor->SetAPIKeyGetter(storedAPIKeys(db));
    if (!authToken_.empty()) executor->SetAuthToken(authToken_);
    if (!db) return executor;
    auto stored = db->GetSetting(store::settings::kLLMProvider);
    if (!stored || stored->empty()) {
        executor->SetProvider(advisor::GetFirstAvailableProviderWithKeys(storedAPIKeys(db)));
        log::line("startup: using default LLM provider");
    } else {
        executor->SetProvider(*stored);
        log::info("startup: loaded LLM provider: {}", *stored);
    }
    return executor;
}

std::shared_ptr<cloud::Client> AppCore::newCloudClient(const std::string& url) const {
    auto client = std::make_shared<cloud::Client>(url, cloud::kRequestTimeout, cloudStop_.get_token());
    client->SetAuthToken(authToken_);
    return client;
}

void AppCore::publish(std::shared_ptr<const Services> services) {
    std::lock_guard lock(servicesMu_);
    services_ = std::move(services);
}

std::shared_ptr<const Services> AppCore::services() const {
    std::lock_guard lock(servicesMu_);
    return services_;
}

std::shared_ptr<store::Database> AppCore::db() const { return published(&Services::db); }

std::shared_ptr<backup::DataFileBackups> AppCore::dataFileCopies() const {
    return published(&Services::dataFileCopies);
}

std::shared_ptr<cloud::Client> AppCore::cloudClient() const { return published(&Services::cloud); }

std::shared_ptr<advisor::Executor> AppCore::executor() const { return published(&Services::executor); }

std::shared_ptr<phases::Manager> AppCore::phaseManager() const { return published(&Services::phases); }

std::shared_ptr<updater::Updater> AppCore::updater() const { return published(&Services::updater); }

std::string AppCore::ragURL() const {
    std::lock_guard lock(tokenMu_);
    return ragURL_;
}

void AppCore::setRAGURL(const std::string& url) {
    std::lock_guard lock(tokenMu_);
    if (url == ragURL_) return;
    ragURL_ = url;
    // A token was issued by the old address and is never sent to another:
    // the player is signed out of it.
    const bool signedOut = !authToken_.empty();
    authToken_.clear();
    auto current = services();
    if (!current) return;  // start-up builds its clients on this address
    if (auto cleared = clearStoredSignIn(current->db.get()); !cleared)
        log::info("Warning: the sign-in of the old service address could not be removed: {}",
                  cleared.error().message());
    if (signedOut) log::line("[Settings] Service address changed: signed out of the old address");
    auto next = std::make_shared<Services>(*current);
    // Holders of the old client keep a working object; the new ones have no token.
    next->cloud = newCloudClient(url);
    next->executor->SetRAGURL(url, advisor::kRAGRequestTimeout, requestStop_.get_token());
    publish(std::move(next));
}

void AppCore::setAuthTokenAll(const std::string& token) {
    std::lock_guard lock(tokenMu_);
    authToken_ = token;
    auto current = services();
    if (!current) return;
    current->cloud->SetAuthToken(token);
    current->executor->SetAuthToken(token);
}

void AppCore::setEventSink(EventSink sink) {
    std::lock_guard lock(eventMu_);
    eventSink_ = std::move(sink);
}

void AppCore::emitEvent(const std::string& name, const std::string& argsJson) {
    EventSink sink;
    {
        std::lock_guard lock(eventMu_);
        sink = eventSink_;
    }
    if (sink) sink(name, argsJson);
}

void AppCore::startCloudTask(std::function<void()> task) {
    // The tasks follow cloudStop_ through their client.
    (void)cloudTasks_.start([task = std::move(task)](std::stop_token) { task(); });
}

void AppCore::cancelRequests() {
    cloudStop_.request_stop();
    requestStop_.request_stop();
}

void AppCore::stopCloudTasks() {
    // Requests in flight end at once instead of at their time-out.
    cloudStop_.request_stop();
    cloudTasks_.stopAndJoin();
}

}  // namespace velmora
