#include "app/bindings.hpp"

#include <exception>

#include "advisor/records_json.hpp"
#include "app/app.hpp"
#include "app/window_host.hpp"
#include "market/market_json.hpp"
#include "core/text.hpp"
#include "discovery/installation_json.hpp"
#include "model/account_json_value.hpp"
#include "store/records_json.hpp"

namespace velmora {

namespace binding {

std::string argumentCountMessage(std::size_t expected, std::size_t given) {
    return fmt::format("Expected {} argument{}, got {}", expected, expected == 1 ? "" : "s", given);
}

std::string argumentTypeMessage(std::size_t position, const char* typeName) {
    return fmt::format("Expected parameter {} to be of type {}", position, typeName);
}

// The records' names in the page's records module (frontend/src/bridge/records.ts).
// clang-format off
template <> struct TypeScript<discovery::WoWInstallation> : Record<"WoWInstallation"> {};
template <> struct TypeScript<backup::AccountCopies> : Record<"AccountCopies"> {};
template <> struct TypeScript<backup::RestoreOutcome> : Record<"RestoreOutcome"> {};
template <> struct TypeScript<market::InventorySearchResult> : Record<"InventorySearchResult"> {};
template <> struct TypeScript<market::InventoryValuation> : Record<"InventoryValuation"> {};
template <> struct TypeScript<market::GoldSnapshot> : Record<"GoldSnapshot"> {};
template <> struct TypeScript<market::ScanHistoryEntry> : Record<"ScanHistoryEntry"> {};
template <> struct TypeScript<market::ScanHistoryDetail> : Record<"ScanHistoryDetail"> {};
template <> struct TypeScript<market::MarketTrend> : Record<"MarketTrend"> {};
template <> struct TypeScript<crowd::CrowdPricesData> : Record<"CrowdPricesData"> {};
template <> struct TypeScript<cloud::CrowdRealm> : Record<"CrowdRealm"> {};
template <> struct TypeScript<cloud::AuthUser> : Record<"AuthUser"> {};
template <> struct TypeScript<cloud::AuthState> : Record<"AuthState"> {};
template <> struct TypeScript<cloud::SyncStatus> : Record<"SyncStatus"> {};
template <> struct TypeScript<cloud::ChatMessage> : Record<"ChatMessage"> {};
template <> struct TypeScript<cloud::WCLHealthResponse> : Record<"WCLHealthResponse"> {};
template <> struct TypeScript<cloud::WCLZone> : Record<"WCLZone"> {};
template <> struct TypeScript<cloud::WCLCharacter> : Record<"WCLCharacter"> {};
template <> struct TypeScript<cloud::WCLCharacterParses> : Record<"WCLCharacterParses"> {};
template <> struct TypeScript<cloud::WCLEncounterRankings> : Record<"WCLEncounterRankings"> {};
template <> struct TypeScript<cloud::WCLReport> : Record<"WCLReport"> {};
template <> struct TypeScript<cloud::WCLWorldRankings> : Record<"WCLWorldRankings"> {};
template <> struct TypeScript<cloud::WCLFightSummary> : Record<"WCLFightSummary"> {};
template <> struct TypeScript<cloud::WCLFightTable> : Record<"WCLFightTable"> {};
template <> struct TypeScript<cloud::WCLFightGraph> : Record<"WCLFightGraph"> {};
template <> struct TypeScript<advisor::ProviderInfo> : Record<"ProviderInfo"> {};
template <> struct TypeScript<advisor::RefreshProviderResult> : Record<"RefreshProviderResult"> {};
template <> struct TypeScript<advisor::InstallResult> : Record<"InstallResult"> {};
template <> struct TypeScript<advisor::ChatResponse> : Record<"ChatResponse"> {};
template <> struct TypeScript<store::ChatSession> : Record<"ChatSession"> {};
template <> struct TypeScript<store::ChatMessageRecord> : Record<"ChatMessageRecord"> {};
template <> struct TypeScript<phases::Info> : Record<"PhaseInfo"> {};
template <> struct TypeScript<phases::Config> : Record<"PhaseConfig"> {};
template <> struct TypeScript<updater::UpdateInfo> : Record<"UpdateInfo"> {};
// clang-format on

}  // namespace binding

// Every operation the page may call. Add a line here when an operation lands.
Bindings::Bindings(App& app) : app_(app) {
    bind("QuitApp", &App::QuitApp);
    bind("SelectDirectory", &App::SelectDirectory);
    bind("GetStartWithSession", &App::GetStartWithSession);
    bind("SetStartWithSession", &App::SetStartWithSession);
    // Exports go through the window's save dialog; the developer server keeps the browser's download.
    bind("SaveExportFile", [](App& a, std::string suggestedName, std::string content) -> Result<std::string> {
        auto host = a.window();
        if (!host) return fail("no window to show the save dialog in");
        return host->saveFile(suggestedName, content);
    });
    bind("DetectWoWPath", &App::DetectWoWPath);
    bind("DetectAllWoWInstallations", &App::DetectAllWoWInstallations);
    bind("GetWoWPath", &App::GetWoWPath);
    bind("SetWoWPath", &App::SetWoWPath);
    bind("IsAddonInstalled", &App::IsAddonInstalled);
    bind("GetDetectedAccounts", &App::GetDetectedAccounts);
    bind("GetAccountData", "R.AccountData", [](App& a) -> Result<nlohmann::json> {
        auto account = a.GetAccountData();
        if (!account) return std::unexpected(account.error());
        return model::toJsonValue(*account);
    });
    bind("GetMainCharacter", &App::GetMainCharacter);
    bind("SetMainCharacter", &App::SetMainCharacter);
    bind("SearchInventory", &App::SearchInventory);
    bind("GetInventoryValuation", &App::GetInventoryValuation);
    bind("GetGoldHistory", &App::GetGoldHistory);
    bind("GetScanHistory", &App::GetScanHistory);
    bind("GetScanHistoryDetail", &App::GetScanHistoryDetail);
    bind("GetMarketTrends", &App::GetMarketTrends);
    bind("ListDataFileCopies", &App::ListDataFileCopies);
    bind("RestoreDataFileCopy", &App::RestoreDataFileCopy);
    bind("GetDataFileCopyBudget", &App::GetDataFileCopyBudget);
    bind("SetDataFileCopyBudget", &App::SetDataFileCopyBudget);
    bind("GetCrowdPrices", &App::GetCrowdPrices);
    bind("GetCrowdPricesForRealm", &App::GetCrowdPricesForRealm);
    bind("GetCrowdRealms", &App::GetCrowdRealms);
    bind("OpenAuthURL", &App::OpenAuthURL);
    bind("GetAuthToken", &App::GetAuthToken);
    bind("SetAuthToken", &App::SetAuthToken);
    bind("ClearAuthToken", &App::ClearAuthToken);
    bind("GetAuthState", &App::GetAuthState);
    bind("SetAuthState", &App::SetAuthState);
    bind("ClearAuthState", &App::ClearAuthState);
    bind("GetDeviceID", &App::GetDeviceID);
    bind("GetAPIURL", &App::GetAPIURL);
    bind("GetSyncStatus", &App::GetSyncStatus);
    bind("TriggerCloudSync", &App::TriggerCloudSync);
    bind("WCLCheckHealth", &App::WCLCheckHealth);
    bind("WCLGetZones", &App::WCLGetZones);
    bind("WCLGetCharacter", &App::WCLGetCharacter);
    bind("WCLGetCharacterParses", &App::WCLGetCharacterParses);
    bind("WCLGetEncounterRankings", &App::WCLGetEncounterRankings);
    bind("WCLGetReport", &App::WCLGetReport);
    bind("WCLGetWorldRankings", &App::WCLGetWorldRankings);
    bind("WCLGetFightSummary", &App::WCLGetFightSummary);
    bind("WCLGetFightTable", &App::WCLGetFightTable);
    bind("WCLGetFightGraph", &App::WCLGetFightGraph);
    bind("GetAvailableProviders", &App::GetAvailableProviders);
    bind("GetAPIKey", &App::GetAPIKey);
    bind("SetAPIKey", &App::SetAPIKey);
    bind("HasAnyLLMAvailable", &App::HasAnyLLMAvailable);
    bind("GetLLMProvider", &App::GetLLMProvider);
    bind("SetLLMProvider", &App::SetLLMProvider);
    bind("GetCurrentProvider", &App::GetCurrentProvider);
    bind("CheckLLMProviderHealth", &App::CheckLLMProviderHealth);
    bind("GetRAGServiceURL", &App::GetRAGServiceURL);
    bind("SetRAGServiceURL", &App::SetRAGServiceURL);
    bind("CheckRAGHealth", &App::CheckRAGHealth);
    bind("RefreshProviders", &App::RefreshProviders);
    bind("InstallGeminiCLI", &App::InstallGeminiCLI);
    bind("AuthGeminiCLI", &App::AuthGeminiCLI);
    bind("SendChatMessage", &App::SendChatMessage);
    bind("CreateChatSession", &App::CreateChatSession);
    bind("UpdateChatSessionTitle", &App::UpdateChatSessionTitle);
    bind("SaveChatMessage", &App::SaveChatMessage);
    bind("GetChatSessions", &App::GetChatSessions);
    bind("GetChatMessages", &App::GetChatMessages);
    bind("DeleteChatSession", &App::DeleteChatSession);
    bind("GetPhaseInfo", &App::GetPhaseInfo);
    bind("GetPhaseConfig", &App::GetPhaseConfig);
    bind("SetCurrentPhase", &App::SetCurrentPhase);
    bind("SetNextPhaseETA", &App::SetNextPhaseETA);
    bind("SetNextPhaseDate", &App::SetNextPhaseDate);
    bind("AdvancePhase", &App::AdvancePhase);
    bind("GetAppVersion", &App::GetAppVersion);
    bind("CheckForUpdate", &App::CheckForUpdate);
    bind("PerformUpdate", &App::PerformUpdate);
    bind("GetReleasePageURL", &App::GetReleasePageURL);
    bind("RestartApp", &App::RestartApp);
}

Result<nlohmann::json> Bindings::call(std::string_view name, const nlohmann::json& args) const {
    auto entry = table_.find(name);
    if (entry == table_.end()) return fail(fmt::format("unknown operation {}", text::quote(name)));
    try {
        return entry->second.handler(args);
    } catch (const std::exception& e) {
        return fail(fmt::format("{} failed: {}", name, e.what()));
    } catch (...) {
        return fail(fmt::format("{} failed", name));
    }
}

Result<std::string> Bindings::callJson(std::string_view name, std::string_view argsJson) const {
    auto args = nlohmann::json::parse(argsJson, nullptr, false);
    if (args.is_discarded()) return fail("arguments are not valid JSON");
    auto answer = call(name, args);
    if (!answer) return std::unexpected(answer.error());
    // Replacing invalid UTF-8 keeps a stray byte in a game text from failing the call.
    return answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Bindings::contains(std::string_view name) const { return table_.find(name) != table_.end(); }

std::vector<std::string> Bindings::names() const {
    std::vector<std::string> out;
    out.reserve(table_.size());
    for (const auto& [name, operation] : table_) out.push_back(name);
    return out;
}

std::vector<std::pair<std::string, binding::Signature>> Bindings::signatures() const {
    std::vector<std::pair<std::string, binding::Signature>> out;
    out.reserve(table_.size());
    for (const auto& [name, operation] : table_) out.emplace_back(name, operation.signature);
    return out;
}

void Bindings::add(std::string name, Handler handler, binding::Signature signature) {
    table_.insert_or_assign(std::move(name), Operation{std::move(handler), std::move(signature)});
}

}  // namespace velmora
