#pragma once
// The application object: owns every service for the whole process. Services
// never own each other; they meet only here. Operations are grouped by area in
// the app_*.cpp files.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "advisor/account_context.hpp"
#include "advisor/api_client.hpp"
#include "advisor/chat_response.hpp"
#include "advisor/registry.hpp"
#include "app/app_config.hpp"
#include "backup/backups_json.hpp"
#include "cloud/client.hpp"
#include "cloud/crowd_prices.hpp"
#include "cloud/sign_in.hpp"
#include "cloud/sync.hpp"
#include "core/result.hpp"
#include "core/signal_queue.hpp"
#include "core/task_group.hpp"
#include "discovery/candidates.hpp"
#include "discovery/installation.hpp"
#include "loading/account_cache.hpp"
#include "market/records.hpp"
#include "model/account.hpp"
#include "watcher/watcher.hpp"
#include "phases/phase.hpp"
#include "updater/manifest.hpp"

namespace velmora {

namespace phases {
class Manager;
}
namespace store {
class Database;
}
namespace cloud {
class CallbackServer;
}

// The answer of GetPhaseInfo.
using PhaseInfo = phases::Info;

class WindowHost;

namespace advisor {
class Executor;
struct ContextSources;
}  // namespace advisor
namespace store {
struct ChatSession;
struct ChatMessageRecord;
}  // namespace store

namespace updater {
class Updater;
struct UpdaterOptions;
}  // namespace updater

class App {
public:
    explicit App(AppConfig config);
    // The process environment's configuration with `ragURL` as the service address.
    explicit App(std::string ragURL);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up sequence; `devMode` runs it without window or tray.
    void startup(bool devMode);
    // Shutdown in its order; safe to call once after startup.
    void shutdown();
    // Ends every cloud, knowledge and model request in flight at once, and
    // every later one: the first step of quitting, before waiting for the
    // page's calls. Not undone.
    void cancelRequests();

    // The cloud and knowledge-service base address (changed by SetRAGServiceURL).
    std::string ragURL() const;
    SignalQueue& dataUpdated() { return dataUpdated_; }
    bool devMode() const { return devMode_.load(); }
    std::atomic<bool>& quitting() { return quitting_; }

    // Window and events (app_window.cpp).
    // Events to the page: a name and the payload values as a JSON array text.
    using EventSink = std::function<void(const std::string& name, const std::string& argsJson)>;
    void setEventSink(EventSink sink);
    // Sends an event when a sink is set (any thread); `argsJson` is "[]" for none.
    void emitEvent(const std::string& name, const std::string& argsJson = "[]");
    // The window the app runs in (the shell's context); nullptr detaches it.
    void attachWindow(std::shared_ptr<WindowHost> window);
    std::shared_ptr<WindowHost> window() const;
    // Set once a tray host shows the icon; while set, closing only hides.
    std::atomic<bool>& trayReady() { return trayReady_; }
    // The close rule: true cancels the close (the window is hidden instead).
    bool onBeforeClose();
    // Another start of the program was handed over: the window comes to the front.
    void onSecondStart();
    // The quit request: sets `quitting`, then asks the window to close.
    void QuitApp();
    Result<std::string> SelectDirectory();

    // Starting with the desktop session, minimised to the tray (app_session.cpp),
    // through the autostart entry in the user's configuration folder.
    bool GetStartWithSession();
    Status SetStartWithSession(bool enabled);
    // The program the entry starts (tests); the running executable unless set.
    void setSessionProgram(std::filesystem::path executable);

    // Content phases (app_phases.cpp). Before start-up has created the
    // manager the getters answer null and the changes "phase manager not initialized".
    std::optional<PhaseInfo> GetPhaseInfo();
    std::optional<phases::Config> GetPhaseConfig();
    Status SetCurrentPhase(const std::string& id);
    Status SetNextPhaseETA(const std::string& eta);
    Status SetNextPhaseDate(const std::string& date);
    Status AdvancePhase();
    // Start-up step: creates the phase manager on `folder`.
    void initPhaseManager(const std::filesystem::path& folder);
    // Null until start-up has created it.
    std::shared_ptr<phases::Manager> phaseManager() const;

    // Local database (app_store.cpp). Start-up step: opens it, or logs why it
    // cannot and leaves it absent.
    void initDatabase();
    // Shutdown step: closes it when open.
    void closeDatabase();
    // Null when the database could not be opened or start-up has not got there.
    std::shared_ptr<store::Database> db() const;

    // Copies of the game's data files (app_backups.cpp). Start-up step: opens
    // the folder of copies beside the database.
    void initBackups(const std::filesystem::path& root);
    // Shutdown step: waits for the copies being written.
    void stopBackups();
    // Every kept copy, per game account.
    Result<std::vector<backup::AccountCopies>> ListDataFileCopies();
    // Puts a kept copy back as the account's data file (refused while the game
    // runs or the file was just written); the file as it was is kept first.
    Result<backup::RestoreOutcome> RestoreDataFileCopy(const std::string& account, const std::string& copyId);
    // The most the copies may take together, in megabytes (a setting; 500 unless changed).
    Result<int64_t> GetDataFileCopyBudget();
    // Takes effect at once: copies beyond it go at the next copy kept.
    Status SetDataFileCopyBudget(int64_t megabytes);

    // Game installation and its watcher (app_discovery.cpp).
    std::string DetectWoWPath();
    std::vector<discovery::WoWInstallation> DetectAllWoWInstallations();
    std::string GetWoWPath() const;
    // Fails with "invalid WoW path: WTF folder not found" and changes nothing
    // when {path}/WTF is missing; otherwise stores it and restarts the watcher.
    Status SetWoWPath(const std::string& path);
    bool IsAddonInstalled();
    Result<std::vector<std::string>> GetDetectedAccounts();
    Result<std::vector<std::filesystem::path>> findAllSavedVariablesFiles();
    // Start-up step: detects the game folder and starts watching it.
    void initGameFolder();
    // Replaces the watcher by one on the data files of the current game folder.
    void startWatcher();
    // Shutdown step: stops the watcher and waits for its tasks.
    void stopWatcher();
    bool watching() const;

    // Account data (app_account.cpp).
    Result<model::AccountData> GetAccountData();
    std::string GetMainCharacter();
    Status SetMainCharacter(const std::string& characterKey);
    // The pipeline without the cloud sync.
    Result<model::AccountData> loadAccountData();
    Result<model::AccountData> loadFromCache();
    // The account reduced to the main (or highest-level) character.
    model::AccountData filterToMainCharacter(const model::AccountData& account);
    // GetAccountData's answer shared instead of copied (the same cloud sync).
    Result<std::shared_ptr<const model::AccountData>> sharedAccountData();
    // GetAccountData's answer as its JSON text, shared (the same cloud sync).
    Result<std::shared_ptr<const std::string>> accountDataJson();
    // How many times the account's files have been read since start.
    uint64_t accountLoads() const;

    // Inventory and market analytics (app_market.cpp). All but the gold
    // history load the account afresh and answer its failure unchanged.
    Result<std::vector<market::InventorySearchResult>> SearchInventory(const std::string& query);
    Result<std::vector<market::InventoryValuation>> GetInventoryValuation();
    // The account's gold over the last `days` days, oldest first; empty without a database.
    Result<std::vector<market::GoldSnapshot>> GetGoldHistory(int64_t days);
    Result<std::vector<market::ScanHistoryEntry>> GetScanHistory();
    Result<market::ScanHistoryDetail> GetScanHistoryDetail(const std::string& date);
    Result<std::vector<market::MarketTrend>> GetMarketTrends(int64_t days);

    // Cloud service client (app_cloud.cpp). Start-up step: creates it on ragURL.
    void initAPIClient();
    // Null until start-up has created it.
    std::shared_ptr<cloud::Client> apiClient() const;
    // A new client for another base URL, keeping the token.
    void replaceAPIClient(const std::string& baseURL);
    // Start-up step: device sign-in (waited for at most 5 seconds) when no
    // token is stored, else the token check in the background.
    void initAuth();
    void checkStoredToken();
    // Every change of the sign-in token goes through here.
    void setAuthTokenAll(const std::string& token);
    void ensureDeviceAuth();
    // Background task that shutdown waits for (after cancelling its requests).
    void startCloudTask(std::function<void()> task);
    // Shutdown step: aborts cloud requests in flight and waits for the tasks.
    void stopCloudTasks();

    // Sign-in (app_auth.cpp).
    std::string GetDeviceID();
    std::string GetAPIURL();
    Status OpenAuthURL(const std::string& url);
    Result<std::string> GetAuthToken();
    Status SetAuthToken(const std::string& token);
    Status ClearAuthToken();
    cloud::AuthState GetAuthState();
    Status SetAuthState(const std::string& token, const std::optional<cloud::AuthUser>& user);
    Status ClearAuthState();
    // Start-up step: the callback listener on 127.0.0.1, or a logged warning.
    void startAuthServer();
    // Shutdown step: stops it and waits, only when it is serving.
    void stopAuthServer();
    bool authServerServing() const;
    // The callback port (the configured one until the listener runs) and address.
    uint16_t authCallbackPort() const;
    std::string authCallbackAddress() const;
    // How URLs reach the browser (tests replace it).
    using URLOpener = std::function<Status(const std::string& url)>;
    void setURLOpener(URLOpener opener);

    // Cloud sync (app_sync.cpp).
    // Starts the automatic sync of a freshly loaded model in the background.
    void startCloudSync(std::shared_ptr<const model::AccountData> account);
    Result<cloud::SyncStatus> TriggerCloudSync();
    cloud::SyncStatus GetSyncStatus();

    // Crowd prices (app_crowd.cpp).
    Result<crowd::CrowdPricesData> GetCrowdPrices();
    Result<crowd::CrowdPricesData> GetCrowdPricesForRealm(const std::string& realm, const std::string& faction);
    Result<std::vector<cloud::CrowdRealm>> GetCrowdRealms();
    // The advisor's look-up: the cached answer for exactly this pair (any
    // age), else null while a background fetch fills the cache.
    crowd::CrowdAnswer crowdPricesForAdvisor(const std::string& realm, const std::string& faction);

    // Raid-log proxy (app_wcl.cpp).
    Result<cloud::WCLHealthResponse> WCLCheckHealth();
    Result<std::vector<cloud::WCLZone>> WCLGetZones(int64_t expansionID);
    Result<cloud::WCLCharacter> WCLGetCharacter(const std::string& region, const std::string& realm,
                                                const std::string& name);
    Result<cloud::WCLCharacterParses> WCLGetCharacterParses(const std::string& region, const std::string& realm,
                                                            const std::string& name, int64_t zoneID,
                                                            const std::string& metric);
    Result<cloud::WCLEncounterRankings> WCLGetEncounterRankings(const std::string& region, const std::string& realm,
                                                                const std::string& name, int64_t encounterID,
                                                                const std::string& metric);
    Result<cloud::WCLReport> WCLGetReport(const std::string& code);
    Result<cloud::WCLWorldRankings> WCLGetWorldRankings(int64_t encounterID, const std::string& className,
                                                        const std::string& specName, const std::string& metric,
                                                        int64_t page);
    Result<cloud::WCLFightSummary> WCLGetFightSummary(const std::string& code, int64_t fightID,
                                                      const std::string& playerName);
    Result<cloud::WCLFightTable> WCLGetFightTable(const std::string& code, int64_t fightID,
                                                  const std::string& dataType, int64_t sourceID);
    Result<cloud::WCLFightGraph> WCLGetFightGraph(const std::string& code, int64_t fightID,
                                                  const std::string& dataType, int64_t sourceID);

    // Self-update (app_update.cpp). Before start-up has created the updater
    // they fail with "updater not initialized" (the release page is empty).
    std::string GetAppVersion();
    Result<updater::UpdateInfo> CheckForUpdate();
    Status PerformUpdate();
    std::string GetReleasePageURL();
    // Starts the executable again with the same arguments, then quits.
    void RestartApp();
    // Start-up step: creates the updater, automatic download off (without
    // options: this build's, see defaultUpdaterOptions).
    void initUpdater();
    void initUpdater(updater::UpdaterOptions options);
    // Null until start-up has created it.
    std::shared_ptr<updater::Updater> appUpdater() const;
    // Cancels a running update and waits for its tasks (shutdown).
    void stopUpdater();

    // AI advisor (app_advisor.cpp). Start-up step: the executor with its
    // clients and the stored or default provider.
    void initLLMExecutor();
    // Null until start-up has created it.
    std::shared_ptr<advisor::Executor> llmExecutor() const;
    std::vector<advisor::ProviderInfo> GetAvailableProviders();
    Result<std::string> GetAPIKey(const std::string& provider);
    Status SetAPIKey(const std::string& provider, const std::string& key);
    bool HasAnyLLMAvailable();
    std::string GetLLMProvider();
    Status SetLLMProvider(const std::string& provider);
    std::string GetCurrentProvider();
    bool CheckLLMProviderHealth(const std::string& provider);
    std::string GetRAGServiceURL();
    // Not validated and not saved: a restart returns to the start-up address.
    void SetRAGServiceURL(const std::string& url);
    bool CheckRAGHealth();
    advisor::RefreshProviderResult RefreshProviders();
    advisor::InstallResult InstallGeminiCLI();
    Status AuthGeminiCLI();

    // Advisor chat (app_chat.cpp).
    Result<advisor::ChatResponse> SendChatMessage(const std::string& question,
                                                  const std::vector<advisor::ChatMessage>& history,
                                                  const std::string& advisorType, const std::string& conversationID);
    Result<std::string> CreateChatSession(const std::string& title);
    Status UpdateChatSessionTitle(const std::string& sessionID, const std::string& title);
    Status SaveChatMessage(const std::string& sessionID, const std::string& role, const std::string& content,
                           const std::string& provider);
    Result<std::vector<store::ChatSession>> GetChatSessions();
    Result<std::vector<store::ChatMessageRecord>> GetChatMessages(const std::string& sessionID);
    Status DeleteChatSession(const std::string& sessionID);

private:
    const AppConfig config_;

    mutable std::mutex windowMu_;
    std::shared_ptr<WindowHost> window_;
    EventSink eventSink_;
    std::atomic<bool> trayReady_{false};

    std::mutex sessionMu_;  // serialises changes of the autostart entry; guards sessionProgram_
    std::filesystem::path sessionProgram_;

    std::string ragURL_;
    SignalQueue dataUpdated_;
    std::atomic<bool> devMode_{false};
    std::atomic<bool> quitting_{false};

    mutable std::mutex phaseMu_;  // guards the pointer only; the manager locks itself
    std::shared_ptr<phases::Manager> phaseManager_;

    mutable std::mutex dbMu_;  // guards the pointer only; the database locks itself
    std::shared_ptr<store::Database> db_;

    void useGameFolder(std::string path);
    // The watcher's action: "data-updated" to the page, one signal queued.
    void onDataFilesChanged();

    // The data-file copies; null until start-up has opened them. Each load
    // hands what it read to keepDataFileCopies, which keeps them on a task.
    mutable std::mutex backupMu_;  // guards the pointer and reportedWipes_
    std::shared_ptr<backup::DataFileBackups> backups_;
    std::set<std::string> reportedWipes_;  // copy ids whose wipe the page was told of
    std::shared_ptr<backup::DataFileBackups> dataFileBackups() const;
    void keepDataFileCopies(const std::vector<std::filesystem::path>& files,
                            const std::vector<Result<model::AccountData>>& parsed);
    TaskGroup backupTasks_;

    // The account in memory with the identity of its files (locks itself).
    // Declared after db_: its destructor finishes a cache write to it.
    loading::AccountCache accountCache_;
    // The account as the files (or the cache fallback) give it now.
    loading::AnswerPtr currentAccount();
    // Analytics kept with the account they were computed from (app_market.cpp).
    struct MarketMemo;
    static std::shared_ptr<MarketMemo> newMarketMemo();
    const std::shared_ptr<MarketMemo> marketMemo_ = newMarketMemo();

    mutable std::mutex gameMu_;  // guards wowPath_
    std::string wowPath_;
    mutable std::mutex watcherMu_;  // guards watcher_ and serialises its replacement
    // The watcher's on-change actions; they use only what is declared above.
    TaskGroup watcherActions_;
    std::unique_ptr<watcher::Watcher> watcher_;

    // Guards authToken_ and serialises every change of it with every
    // replacement of the clients that carry it. Taken before cloudMu_ and advisorMu_.
    std::mutex tokenMu_;
    std::string authToken_;
    void installAPIClient(const std::string& baseURL);
    mutable std::mutex cloudMu_;  // guards the pointer only; the client locks its token
    std::shared_ptr<cloud::Client> apiClient_;
    std::stop_source cloudStop_;
    mutable std::mutex authMu_;  // guards authServer_, urlOpener_
    std::unique_ptr<cloud::CallbackServer> authServer_;
    URLOpener urlOpener_;
    cloud::PendingSignIn pendingSignIn_;
    cloud::CloudSync cloudSync_;
    crowd::CrowdCache crowdCache_;

    advisor::APIKeyGetter apiKeyGetter();
    advisor::ContextSources contextSources();
    // Sends the answered question to the cloud in the background (signed in only).
    void logQuery(const std::string& question, const std::string& answer, const std::string& provider,
                  const std::string& conversationID, const std::optional<model::AccountData>& account,
                  std::chrono::steady_clock::time_point started);

    std::stop_source requestStop_;  // the knowledge and model requests (cancelRequests)
    mutable std::mutex advisorMu_;  // guards ragURL_, llmExecutor_
    std::shared_ptr<advisor::Executor> llmExecutor_;

    mutable std::mutex updaterMu_;  // guards the pointer only; the updater locks itself
    std::shared_ptr<updater::Updater> appUpdater_;

    // Last member: its tasks use the rest, so they are joined before any of it goes.
    TaskGroup cloudTasks_;
};

// A new chat session identifier: Unix nanoseconds, a hyphen, 0 to 9999.
std::string newChatSessionID();

// `RAG_SERVICE_URL` when set and non-empty, else the built-in cloud address.
std::string ragURLFromEnvironment();

// The updater of this build: its version, manifest address, release key, the
// running executable, a 30-second limit and this platform's asset key.
updater::UpdaterOptions defaultUpdaterOptions();

}  // namespace velmora
