
#include "app/app.hpp"
#include "app/bindings.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {
namespace {

// The sync control: the status, or one carrying the error when the operation
// had none to give (not connected); a failed load is already in the status.
Answer triggerSync(const Backend& backend, const Call&) {
    auto result = backend.bindings.call("TriggerCloudSync", nlohmann::json::array());
    if (result) return Answer::json(*result);
    auto client = backend.app.core().cloudClient();
    if (!client || client->GetAuthToken().empty()) {
        return Answer::json(cloud::SyncStatus{false, 0, result.error().message()});
    }
    return Answer::json(backend.app.cloud().GetSyncStatus());
}

// The settings switch: only a true or false "enabled" changes anything.
Answer setStartWithSession(const Backend& backend, const Call& call) {
    auto enabled = call.body.find("enabled");
    if (call.bodyMalformed || enabled == call.body.end() || !enabled->is_boolean())
        return Answer::error(400, "invalid request body: \"enabled\" must be true or false");
    static const Handler set = boundOk("SetStartWithSession", [](const Call& c) {
        return nlohmann::json::array({c.body.at("enabled")});
    });
    return set(backend, call);
}

}  // namespace

void addCoreRoutes(RouteTable& routes) {
    routes.add("/api/health", Methods::Any, [](const Backend&, const Call&) { return Answer::ok(); })
        .add("/api/events", Methods::Any, [](const Backend&, const Call&) { return Answer::events(); })
        .add("/api/api-url", Methods::Any, boundField("GetAPIURL", "url"))
        .add("/api/auth-state", Methods::Any, bound("GetAuthState"))
        .add("/api/device-id", Methods::Any, boundField("GetDeviceID", "deviceId"))
        .add("/api/sync-status", Methods::Any, bound("GetSyncStatus"))
        .add("/api/trigger-sync", Methods::Post, serving({"TriggerCloudSync"}, triggerSync))
        .add("/api/start-with-session", Methods::Post, serving({"SetStartWithSession"}, setStartWithSession))
        .add("/api/start-with-session", Methods::NotPost, boundField("GetStartWithSession", "enabled"));
}

}  // namespace velmora::devserver
