// The cloud client, the start-up sign-in (device sign-in or token check), the
// hand-over of tokens and the cloud tasks that shutdown stops.

#include <chrono>
#include <future>

#include "advisor/executor.hpp"
#include "app/app.hpp"
#include "cloud/callback_server.hpp"
#include "core/log.hpp"
#include "store/database.hpp"

namespace velmora {

namespace {
constexpr auto kDeviceAuthWait = std::chrono::seconds(5);
}

void App::initAPIClient() {
    std::lock_guard token(tokenMu_);
    const std::string url = ragURL();
    log::info("startup: initializing API client with URL: {}", url);
    // A client SetRAGServiceURL installed meanwhile is the user's choice and stays.
    if (apiClient()) return;
    installAPIClient(url);
}

std::shared_ptr<cloud::Client> App::apiClient() const {
    std::lock_guard lock(cloudMu_);
    return apiClient_;
}

void App::replaceAPIClient(const std::string& baseURL) {
    std::lock_guard token(tokenMu_);
    installAPIClient(baseURL);
}

// Called with tokenMu_ held, so that no sign-in falls between the token's copy and the swap.
void App::installAPIClient(const std::string& baseURL) {
    auto client = std::make_shared<cloud::Client>(baseURL, cloud::kRequestTimeout, cloudStop_.get_token());
    // Holders of the old client keep a working object; the token moves on.
    client->SetAuthToken(authToken_);
    std::lock_guard lock(cloudMu_);
    apiClient_ = std::move(client);
}

void App::setAuthTokenAll(const std::string& token) {
    std::lock_guard lock(tokenMu_);
    authToken_ = token;
    if (auto client = apiClient()) client->SetAuthToken(token);
    if (auto executor = llmExecutor()) executor->SetAuthToken(token);
}

void App::ensureDeviceAuth() {
    auto database = db();
    auto client = apiClient();
    cloud::ensureDeviceAuth(database.get(), client.get(), [this](const std::string& token) { setAuthTokenAll(token); });
}

void App::initAuth() {
    auto database = db();
    if (!database) return;
    auto stored = database->GetSetting(store::settings::kAuthToken);
    if (!stored || stored->empty()) {
        log::line("startup: no auth token, running device auth...");
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        startCloudTask([this, done] {
            ensureDeviceAuth();
            done->set_value();
        });
        if (finished.wait_for(kDeviceAuthWait) == std::future_status::ready) {
            log::line("startup: device auth completed");
        } else {
            log::line("startup: device auth timed out, continuing without it");
        }
        return;
    }
    setAuthTokenAll(*stored);
    log::line("startup: loaded auth token from database, validating in background...");
    startCloudTask([this] { checkStoredToken(); });
}

void App::checkStoredToken() {
    auto client = apiClient();
    if (!client) return;
    switch (client->ValidateToken()) {
        case cloud::TokenStatus::TokenValid:
            log::line("startup: auth token is valid");
            return;
        case cloud::TokenStatus::TokenUnverified:
            log::line("startup: could not reach API to validate token, keeping existing token");
            return;
        case cloud::TokenStatus::TokenInvalid:
            break;
    }
    log::line("startup: auth token is expired/invalid, falling back to device auth");
    setAuthTokenAll("");
    if (auto database = db()) {
        (void)database->SetSetting(store::settings::kAuthToken, "");
        (void)database->SetSetting(store::settings::kAuthUser, "");
    }
    ensureDeviceAuth();
}

void App::startCloudTask(std::function<void()> task) {
    // Refused once shutdown has begun; the tasks follow cloudStop_ through their client.
    (void)cloudTasks_.start([task = std::move(task)](std::stop_token) { task(); });
}

void App::cancelRequests() {
    cloudStop_.request_stop();
    requestStop_.request_stop();
}

void App::stopCloudTasks() {
    // Requests in flight end at once instead of at their time-out.
    cloudStop_.request_stop();
    cloudTasks_.stopAndJoin();
}

}  // namespace velmora
