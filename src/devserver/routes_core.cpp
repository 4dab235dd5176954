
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
    auto client = backend.app.apiClient();
    if (!client || client->GetAuthToken().empty()) {
        return Answer::json(cloud::SyncStatus{false, 0, result.error().message()});
    }
    return Answer::json(backend.app.GetSyncStatus());
}

}  // namespace

void addCoreRoutes(RouteTable& routes) {
    routes.add("/api/health", Methods::Any, [](const Backend&, const Call&) { return Answer::ok(); })
        .add("/api/events", Methods::Any, [](const Backend&, const Call&) { return Answer::events(); })
        .add("/api/api-url", Methods::Any, boundField("GetAPIURL", "url"))
        .add("/api/auth-state", Methods::Any, bound("GetAuthState"))
        .add("/api/device-id", Methods::Any, boundField("GetDeviceID", "deviceId"))
        .add("/api/sync-status", Methods::Any, bound("GetSyncStatus"))
        .add("/api/trigger-sync", Methods::Post, triggerSync);
}

}  // namespace velmora::devserver
