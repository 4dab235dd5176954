#include "app/app.hpp"
#include "loading/account_loader.hpp"
#include "store/database.hpp"

namespace velmora {

loading::AnswerPtr App::currentAccount() {
    // The database pointer is part of what the answer depends on: a request
    // that arrives before start-up has opened it is not answered afterwards.
    auto database = db();
    loading::LoadSources sources{GetWoWPath(), database.get(), nullptr};
    sources.onDataFilesRead = [this](const auto& files, const auto& parsed) { keepDataFileCopies(files, parsed); };
    return accountCache_.get(sources);
}

Result<std::shared_ptr<const model::AccountData>> App::sharedAccountData() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    // The background cloud sync of this model (at most one attempt a minute).
    startCloudSync(*account);
    return *account;
}

Result<std::shared_ptr<const std::string>> App::accountDataJson() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    startCloudSync(*account);
    return answer->json();
}

uint64_t App::accountLoads() const { return accountCache_.loads(); }

Result<model::AccountData> App::GetAccountData() {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return **account;
}

Result<model::AccountData> App::loadAccountData() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    return **account;
}

Result<model::AccountData> App::loadFromCache() {
    // A cache write of the last load may still be on its way.
    accountCache_.flush();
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
