#include "app/app.hpp"
#include "loading/account_loader.hpp"
#include "store/database.hpp"

namespace velmora {

Result<model::AccountData> App::GetAccountData() {
    auto account = loadAccountData();
    if (!account) return account;
    // The background cloud sync of this model (at most one attempt a minute).
    startCloudSync(*account);
    return account;
}

Result<model::AccountData> App::loadAccountData() {
    std::string wowPath = GetWoWPath();
    auto database = db();
    return loading::loadAccountData({wowPath, database.get(), nullptr});
}

Result<model::AccountData> App::loadFromCache() {
    auto database = db();
    return loading::loadFromCache(database.get());
}

std::string App::GetMainCharacter() {
    auto database = db();
    return loading::GetMainCharacter(database.get());
}

Status App::SetMainCharacter(const std::string& characterKey) {
    auto database = db();
    return loading::SetMainCharacter(database.get(), characterKey);
}

model::AccountData App::filterToMainCharacter(const model::AccountData& account) {
    auto database = db();
    return loading::filterToMainCharacter(account, database.get());
}

}  // namespace velmora
