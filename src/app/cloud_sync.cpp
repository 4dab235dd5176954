// Cloud sync of characters and prices: automatic after each load, manual on demand.

#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "app/cloud_operations.hpp"

namespace velmora {

void CloudOperations::startCloudSync(std::shared_ptr<const model::AccountData> account) {
    auto client = core_.cloudClient();
    if (!client || client->GetAuthToken().empty()) return;
    // The model is shared with the requests it answers, never copied.
    core_.startCloudTask([this, client, account = std::move(account)] {
        cloudSync_.syncToCloud(client.get(), *account, [this] { return account_.GetMainCharacter(); });
    });
}

Result<cloud::SyncStatus> CloudOperations::TriggerCloudSync() {
    auto client = core_.cloudClient();
    return cloudSync_.triggerCloudSync(
        client.get(), [this] { return account_.loadAccountData(); }, [this] { return account_.GetMainCharacter(); });
}

cloud::SyncStatus CloudOperations::GetSyncStatus() {
    auto client = core_.cloudClient();
    return cloudSync_.status(client.get());
}

}  // namespace velmora
