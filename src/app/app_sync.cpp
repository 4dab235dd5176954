// Cloud sync of characters and prices: automatic after each load, manual on demand.

#include "app/app.hpp"

namespace velmora {

void App::startCloudSync(std::shared_ptr<const model::AccountData> account) {
    auto client = apiClient();
    if (!client || client->GetAuthToken().empty()) return;
    // The model is shared with the requests it answers, never copied.
    startCloudTask([this, client, account = std::move(account)] {
        cloudSync_.syncToCloud(client.get(), *account, [this] { return GetMainCharacter(); });
    });
}

Result<cloud::SyncStatus> App::TriggerCloudSync() {
    auto client = apiClient();
    return cloudSync_.triggerCloudSync(
        client.get(), [this] { return loadAccountData(); }, [this] { return GetMainCharacter(); });
}

cloud::SyncStatus App::GetSyncStatus() {
    auto client = apiClient();
    return cloudSync_.status(client.get());
}

}  // namespace velmora
