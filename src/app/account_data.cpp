#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "loading/account_loader.hpp"
#include "store/database.hpp"

namespace velmora {

AccountOperations::AccountOperations(AppCore& core, AccountServed served)
    : core_(core), served_(std::move(served)) {}

AccountOperations::~AccountOperations() = default;

void AccountOperations::flushCache() { accountCache_.flush(); }

loading::AnswerPtr AccountOperations::currentAccount() {
    // The database pointer is part of what the answer depends on: a request
    // that arrives before start-up has opened it is not answered afterwards.
    auto database = core_.db();
    loading::LoadSources sources{GetWoWPath(), database.get(), nullptr};
    sources.onDataFilesRead = [this](const auto& files, const auto& parsed) { keepDataFileCopies(files, parsed); };
    return accountCache_.get(sources);
}

Result<std::shared_ptr<const model::AccountData>> AccountOperations::sharedAccountData() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    // The background cloud sync of this model (at most one attempt a minute).
    served_(*account);
    return *account;
}

Result<std::shared_ptr<const std::string>> AccountOperations::accountDataJson() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    served_(*account);
    return answer->json();
}

uint64_t AccountOperations::accountLoads() const { return accountCache_.loads(); }

Result<model::AccountData> AccountOperations::GetAccountData() {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return **account;
}

Result<model::AccountData> AccountOperations::loadAccountData() {
    auto answer = currentAccount();
    const auto& account = answer->account();
    if (!account) return std::unexpected(account.error());
    return **account;
}

Result<model::AccountData> AccountOperations::loadFromCache() {
    // A cache write of the last load may still be on its way.
    accountCache_.flush();
    auto database = core_.db();
    return loading::loadFromCache(database.get());
}

std::string AccountOperations::GetMainCharacter() {
    auto database = core_.db();
    return loading::GetMainCharacter(database.get());
}

Status AccountOperations::SetMainCharacter(const std::string& characterKey) {
    auto database = core_.db();
    return loading::SetMainCharacter(database.get(), characterKey);
}

model::AccountData AccountOperations::filterToMainCharacter(const model::AccountData& account) {
    auto database = core_.db();
    return loading::filterToMainCharacter(account, database.get());
}

}  // namespace velmora
