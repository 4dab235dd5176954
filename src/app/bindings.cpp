/*
 * Fills the table that maps operation names to handlers and runs calls from it. The constructor
 * binds each operation once, and every bind overload ends in add, which stores a handler together
 * with its signature. A call from text goes through callJson, which parses it, then call, which
 * finds the entry and runs its handler; the handler checks and decodes the arguments, invokes the
 * operation and encodes the answer. Failures on that path come back as error results. The table is
 * read without a lock, so binding must be finished before other threads call.
 */
#include "app/bindings.hpp"

#include <exception>

#include "advisor/records_json.hpp"
#include "app/app.hpp"
#include "companion/addon_status_json.hpp"
#include "market/market_json.hpp"
#include "core/text.hpp"
#include "discovery/installation_json.hpp"
#include "model/account_json_value.hpp"
#include "store/records_json.hpp"

namespace velmora {

namespace binding {

// The plural follows the expected count, not the given one: expected 1 and given 0 reads "Expected
// 1 argument, got 0", while expected 0 and given 2 reads "Expected 0 arguments, got 2".
std::string argumentCountMessage(std::size_t expected, std::size_t given) {
    return fmt::format("Expected {} argument{}, got {}", expected, expected == 1 ? "" : "s", given);
}

// `position` counts from 1, as decodeAll passes the tuple index plus one. If args[0] should be
// text but holds a number, the message is "Expected parameter 1 to be of type string".
std::string argumentTypeMessage(std::size_t position, const char* typeName) {
    return fmt::format("Expected parameter {} to be of type {}", position, typeName);
}

// The records' names in the page's records module (frontend/src/bridge/records.ts).
// clang-format off
template <> struct TypeScript<discovery::WoWInstallation> : Record<"WoWInstallation"> {};
// These specializations must stand before the constructor, where bind instantiates the signatures.
// One line per record is enough: a vector of this type becomes "R.AddonStatus[]" and an optional
// becomes "R.AddonStatus | null". The compiler does not compare the literal with the records
// module, so a misspelled name still builds.
template <> struct TypeScript<companion::AddonStatus> : Record<"AddonStatus"> {};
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
// Named apart from the cloud type above, which already uses "ChatMessage"; two C++ types with one
// literal would look like the same record to the page.
template <> struct TypeScript<store::ChatMessageRecord> : Record<"ChatMessageRecord"> {};
// The page's name need not match the C++ one: Info and Config get a "Phase" prefix here because
// their namespace does not appear in the declarations.
template <> struct TypeScript<phases::Info> : Record<"PhaseInfo"> {};
template <> struct TypeScript<phases::Config> : Record<"PhaseConfig"> {};
template <> struct TypeScript<updater::UpdateInfo> : Record<"UpdateInfo"> {};
// clang-format on

}  // namespace binding

// Every operation the page may call. Add a line here when an operation lands.
Bindings::Bindings(App& app) : app_(app) {
    // Handlers keep the address of the area each reference names, not the local reference itself,
    // so the areas must stay in place for as long as this table is used.
    auto& window = app.window();
    auto& account = app.account();
    auto& market = app.market();
    auto& cloud = app.cloud();
    auto& advisor = app.advisor();
    auto& phases = app.phases();
    auto& update = app.update();
    // The string is what the page sends, and it is independent of the method's name. Renaming the
    // method leaves the page working, but changing the string makes existing calls fail as unknown
    // operations.
    bind("QuitApp", window, &WindowOperations::QuitApp);
    bind("SelectDirectory", window, &WindowOperations::SelectDirectory);
    bind("GetStartWithSession", window, &WindowOperations::GetStartWithSession);
    bind("SetStartWithSession", window, &WindowOperations::SetStartWithSession);
    bind("SaveExportFile", window, &WindowOperations::SaveExportFile);
    bind("DetectWoWPath", account, &AccountOperations::DetectWoWPath);
    bind("DetectAllWoWInstallations", account, &AccountOperations::DetectAllWoWInstallations);
    bind("GetWoWPath", account, &AccountOperations::GetWoWPath);
    bind("SetWoWPath", account, &AccountOperations::SetWoWPath);
    bind("IsAddonInstalled", account, &AccountOperations::IsAddonInstalled);
    bind("GetAddonStatus", account, &AccountOperations::GetAddonStatus);
    bind("InstallAddon", account, &AccountOperations::InstallAddon);
    bind("GetDetectedAccounts", account, &AccountOperations::GetDetectedAccounts);
    // This operation encodes its own JSON, so the answer's type name is given by hand; raw JSON
    // has no TypeScript name for bind to derive. The App& parameter is supplied by the table and
    // is not counted, so the page sends an empty array, [].
    bind("GetAccountData", "R.AccountData", [](App& a) -> Result<nlohmann::json> {
        auto data = a.account().GetAccountData();
        // The error is returned before `data` is dereferenced, and the handler passes it on as the
        // call's error.
        if (!data) return std::unexpected(data.error());
        return model::toJsonValue(*data);
    });
    bind("GetMainCharacter", account, &AccountOperations::GetMainCharacter);
    bind("SetMainCharacter", account, &AccountOperations::SetMainCharacter);
    // bind reads the parameter and answer types from the member pointer. Changing a method's
    // parameters therefore changes what the page must send, with no edit on this line.
    bind("SearchInventory", market, &MarketOperations::SearchInventory);
    bind("GetInventoryValuation", market, &MarketOperations::GetInventoryValuation);
    bind("GetGoldHistory", market, &MarketOperations::GetGoldHistory);
    bind("GetScanHistory", market, &MarketOperations::GetScanHistory);
    bind("GetScanHistoryDetail", market, &MarketOperations::GetScanHistoryDetail);
    bind("GetMarketTrends", market, &MarketOperations::GetMarketTrends);
    // Account operations appear again among the market ones; the order of these lines has no
    // effect, since the map sorts by name.
    bind("ListDataFileCopies", account, &AccountOperations::ListDataFileCopies);
    bind("RestoreDataFileCopy", account, &AccountOperations::RestoreDataFileCopy);
    bind("GetDataFileCopyBudget", account, &AccountOperations::GetDataFileCopyBudget);
    bind("SetDataFileCopyBudget", account, &AccountOperations::SetDataFileCopyBudget);
    bind("GetCrowdPrices", market, &MarketOperations::GetCrowdPrices);
    bind("GetCrowdPricesForRealm", market, &MarketOperations::GetCrowdPricesForRealm);
    bind("GetCrowdRealms", market, &MarketOperations::GetCrowdRealms);
    bind("OpenAuthURL", cloud, &CloudOperations::OpenAuthURL);
    bind("GetAuthToken", cloud, &CloudOperations::GetAuthToken);
    bind("SetAuthToken", cloud, &CloudOperations::SetAuthToken);
    bind("ClearAuthToken", cloud, &CloudOperations::ClearAuthToken);
    bind("GetAuthState", cloud, &CloudOperations::GetAuthState);
    bind("SetAuthState", cloud, &CloudOperations::SetAuthState);
    bind("ClearAuthState", cloud, &CloudOperations::ClearAuthState);
    bind("GetDeviceID", cloud, &CloudOperations::GetDeviceID);
    bind("GetAPIURL", cloud, &CloudOperations::GetAPIURL);
    bind("GetSyncStatus", cloud, &CloudOperations::GetSyncStatus);
    bind("TriggerCloudSync", cloud, &CloudOperations::TriggerCloudSync);
    bind("WCLCheckHealth", cloud, &CloudOperations::WCLCheckHealth);
    bind("WCLGetZones", cloud, &CloudOperations::WCLGetZones);
    bind("WCLGetCharacter", cloud, &CloudOperations::WCLGetCharacter);
    bind("WCLGetCharacterParses", cloud, &CloudOperations::WCLGetCharacterParses);
    bind("WCLGetEncounterRankings", cloud, &CloudOperations::WCLGetEncounterRankings);
    bind("WCLGetReport", cloud, &CloudOperations::WCLGetReport);
    bind("WCLGetWorldRankings", cloud, &CloudOperations::WCLGetWorldRankings);
    bind("WCLGetFightSummary", cloud, &CloudOperations::WCLGetFightSummary);
    bind("WCLGetFightTable", cloud, &CloudOperations::WCLGetFightTable);
    bind("WCLGetFightGraph", cloud, &CloudOperations::WCLGetFightGraph);
    bind("GetAvailableProviders", advisor, &AdvisorOperations::GetAvailableProviders);
    bind("GetAPIKey", advisor, &AdvisorOperations::GetAPIKey);
    bind("SetAPIKey", advisor, &AdvisorOperations::SetAPIKey);
    bind("HasAnyLLMAvailable", advisor, &AdvisorOperations::HasAnyLLMAvailable);
    bind("GetLLMProvider", advisor, &AdvisorOperations::GetLLMProvider);
    bind("SetLLMProvider", advisor, &AdvisorOperations::SetLLMProvider);
    bind("GetCurrentProvider", advisor, &AdvisorOperations::GetCurrentProvider);
    bind("CheckLLMProviderHealth", advisor, &AdvisorOperations::CheckLLMProviderHealth);
    bind("GetRAGServiceURL", advisor, &AdvisorOperations::GetRAGServiceURL);
    bind("SetRAGServiceURL", advisor, &AdvisorOperations::SetRAGServiceURL);
    bind("CheckRAGHealth", advisor, &AdvisorOperations::CheckRAGHealth);
    bind("RefreshProviders", advisor, &AdvisorOperations::RefreshProviders);
    bind("InstallGeminiCLI", advisor, &AdvisorOperations::InstallGeminiCLI);
    bind("AuthGeminiCLI", advisor, &AdvisorOperations::AuthGeminiCLI);
    bind("SendChatMessage", advisor, &AdvisorOperations::SendChatMessage);
    bind("SendChatTurn", advisor, &AdvisorOperations::SendChatTurn);
    bind("CreateChatSession", advisor, &AdvisorOperations::CreateChatSession);
    bind("UpdateChatSessionTitle", advisor, &AdvisorOperations::UpdateChatSessionTitle);
    bind("SaveChatMessage", advisor, &AdvisorOperations::SaveChatMessage);
    bind("GetChatSessions", advisor, &AdvisorOperations::GetChatSessions);
    bind("GetChatMessages", advisor, &AdvisorOperations::GetChatMessages);
    bind("DeleteChatSession", advisor, &AdvisorOperations::DeleteChatSession);
    bind("GetPhaseInfo", phases, &PhaseOperations::GetPhaseInfo);
    bind("GetPhaseConfig", phases, &PhaseOperations::GetPhaseConfig);
    bind("SetCurrentPhase", phases, &PhaseOperations::SetCurrentPhase);
    bind("SetNextPhaseETA", phases, &PhaseOperations::SetNextPhaseETA);
    bind("SetNextPhaseDate", phases, &PhaseOperations::SetNextPhaseDate);
    bind("AdvancePhase", phases, &PhaseOperations::AdvancePhase);
    bind("GetAppVersion", update, &UpdateOperations::GetAppVersion);
    bind("CheckForUpdate", update, &UpdateOperations::CheckForUpdate);
    bind("PerformUpdate", update, &UpdateOperations::PerformUpdate);
    bind("GetReleasePageURL", update, &UpdateOperations::GetReleasePageURL);
    bind("RestartApp", update, &UpdateOperations::RestartApp);
}

// Errors the handler returns, such as a wrong argument count, pass through unchanged with their
// kind. Only exceptions are turned into new errors here.
Result<nlohmann::json> Bindings::call(std::string_view name, const nlohmann::json& args) const {
    // The map's transparent comparison lets the string_view be looked up without building a
    // std::string first.
    auto entry = table_.find(name);
    if (entry == table_.end())
        return fail(fmt::format("unknown operation {}", text::quote(name)), ErrorKind::NotFound);
    // The try covers decoding, the operation and the encoding of its answer, since all three run
    // inside the handler.
    try {
        return entry->second.handler(args);
    } catch (const std::exception& e) {
        // The operation's name is put in front of the exception text: "disk full" thrown by
        // SetWoWPath becomes "SetWoWPath failed: disk full".
        return fail(fmt::format("{} failed: {}", name, e.what()));
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to read, so only the name
        // is reported.
        return fail(fmt::format("{} failed", name));
    }
}

Result<std::string> Bindings::callJson(std::string_view name, std::string_view argsJson) const {
    // The `false` turns off parse exceptions; malformed text, including an empty string, gives a
    // discarded value instead. That matters because this line is outside the try block in call.
    auto args = nlohmann::json::parse(argsJson, nullptr, false);
    if (args.is_discarded()) return fail("arguments are not valid JSON", ErrorKind::InvalidArgument);
    // Valid JSON of the wrong shape gets this far: {} parses, and the handler then rejects it
    // because it is not an array.
    auto answer = call(name, args);
    if (!answer) return std::unexpected(answer.error());
    // Replacing invalid UTF-8 keeps a stray byte in a game text from failing the call.
    return answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Bindings::contains(std::string_view name) const { return table_.find(name) != table_.end(); }

// The order is the map's, which compares character codes, so capitals come before small letters:
// "GetAPIKey" precedes "GetAccountData" because P sorts before c.
std::vector<std::string> Bindings::names() const {
    std::vector<std::string> out;
    out.reserve(table_.size());
    for (const auto& [name, operation] : table_) out.push_back(name);
    return out;
}

// Returns copies of the signatures recorded at bind time; no operation runs. GetAccountData, for
// example, has no parameters and the answer "R.AccountData".
std::vector<std::pair<std::string, binding::Signature>> Bindings::signatures() const {
    std::vector<std::pair<std::string, binding::Signature>> out;
    out.reserve(table_.size());
    for (const auto& [name, operation] : table_) out.emplace_back(name, operation.signature);
    return out;
}

void Bindings::add(std::string name, Handler handler, binding::Signature signature) {
    // A name bound twice keeps only the last binding, without any error. Handler and signature are
    // replaced together, so the declared types always belong to the handler that runs.
    table_.insert_or_assign(std::move(name), Operation{std::move(handler), std::move(signature)});
}

}  // namespace velmora
