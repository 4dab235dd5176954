// What an operation answers when the program behind the bridge does not offer
// it: the empty value of its answer type, so that views show "nothing yet"
// instead of an error. Shared by the native and the HTTP bridge.
import type { OperationArgs, OperationName, OperationResult } from "./bridge";
import type * as R from "./records";

type EmptyAnswers = { [K in OperationName]: (...args: OperationArgs<K>) => OperationResult<K> };

const nothing = () => null;
const noText = () => "";
const no = () => false;
const none = () => [];

const emptyUpdate = (): R.UpdateInfo => ({
  available: false,
  currentVersion: "",
  latestVersion: "",
  releaseNotes: "",
  downloadURL: "",
  publishedAt: "",
});

const emptyCrowdPrices = (realm = "", faction = ""): R.CrowdPricesData => ({
  realm,
  faction,
  itemCount: 0,
  lastAggregation: "",
  items: [],
  cacheAge: 0,
});

const emptySyncStatus = (): R.SyncStatus => ({ isAuthenticated: false, lastSync: 0 });

const emptyChatResponse = (): R.ChatResponse => ({
  response: "",
  sources: [],
  suggestedActions: null,
  provider: "",
  fallback: false,
  rateLimited: false,
});

const emptyRanked = (name = "") => ({ id: 0, name, classID: 0 });

const emptyAnswers: EmptyAnswers = {
  AdvancePhase: nothing,
  AuthGeminiCLI: nothing,
  CheckForUpdate: emptyUpdate,
  CheckLLMProviderHealth: no,
  CheckRAGHealth: no,
  ClearAuthState: nothing,
  ClearAuthToken: nothing,
  CreateChatSession: noText,
  DeleteChatSession: nothing,
  DetectAllWoWInstallations: none,
  DetectWoWPath: noText,
  GetAPIKey: noText,
  GetAPIURL: noText,
  GetAccountData: () => ({ characters: {}, totalGold: 0, lastSync: 0, addonVersion: "" }),
  GetAppVersion: noText,
  GetAuthState: () => ({ isAuthenticated: false }),
  GetAuthToken: noText,
  GetAvailableProviders: none,
  GetChatMessages: none,
  GetChatSessions: none,
  GetCrowdPrices: () => emptyCrowdPrices(),
  GetCrowdPricesForRealm: (realm, faction) => emptyCrowdPrices(realm, faction),
  GetCrowdRealms: none,
  GetCurrentProvider: noText,
  GetDetectedAccounts: none,
  GetDeviceID: noText,
  GetGoldHistory: none,
  GetInventoryValuation: none,
  GetLLMProvider: noText,
  GetMainCharacter: noText,
  GetMarketTrends: none,
  GetPhaseConfig: nothing,
  GetPhaseInfo: nothing,
  GetRAGServiceURL: noText,
  GetReleasePageURL: noText,
  GetScanHistory: none,
  GetScanHistoryDetail: (date) => ({ date, items: [], itemCount: 0, totalValue: 0 }),
  GetSyncStatus: emptySyncStatus,
  GetWoWPath: noText,
  HasAnyLLMAvailable: no,
  InstallGeminiCLI: () => ({ success: false, message: "", needsAuth: false, needsNodeJS: false }),
  GetStartWithSession: no,
  // Unknown is not missing: a program that cannot check must not tell the
  // player to install an add-on that may well be there.
  IsAddonInstalled: () => true,
  GetAddonStatus: () => ({ installed: true, installedVersion: "", bundledVersion: "", updateAvailable: false }),
  InstallAddon: noText,
  ListDataFileCopies: none,
  RestoreDataFileCopy: () => ({ restoredId: "", safetyCopyId: "" }),
  GetDataFileCopyBudget: () => 500,
  SetDataFileCopyBudget: nothing,
  OpenAuthURL: nothing,
  PerformUpdate: nothing,
  QuitApp: nothing,
  RefreshProviders: () => ({ providers: [], currentProvider: "", switched: false, switchedTo: "" }),
  RestartApp: nothing,
  SaveChatMessage: nothing,
  SaveExportFile: noText,
  SearchInventory: none,
  SelectDirectory: noText,
  SendChatMessage: emptyChatResponse,
  SetAPIKey: nothing,
  SetAuthState: nothing,
  SetAuthToken: nothing,
  SetCurrentPhase: nothing,
  SetLLMProvider: nothing,
  SetMainCharacter: nothing,
  SetNextPhaseDate: nothing,
  SetNextPhaseETA: nothing,
  SetRAGServiceURL: nothing,
  SetStartWithSession: nothing,
  SetWoWPath: nothing,
  TriggerCloudSync: emptySyncStatus,
  UpdateChatSessionTitle: nothing,
  WCLCheckHealth: () => ({ configured: false, connected: false }),
  WCLGetCharacter: (_region, _realm, name) => emptyRanked(name),
  WCLGetCharacterParses: (_region, _realm, name) => emptyRanked(name),
  WCLGetEncounterRankings: (_region, _realm, name) => emptyRanked(name),
  WCLGetFightGraph: (code) => ({ code }),
  WCLGetFightSummary: (code) => ({ code, title: "", startTime: 0, endTime: 0 }),
  WCLGetFightTable: (code) => ({ code, title: "" }),
  WCLGetReport: (code) => ({ code, title: "", startTime: 0, endTime: 0 }),
  WCLGetWorldRankings: () => emptyRanked(),
  WCLGetZones: none,
};

/** A fresh empty answer of an operation (never shared, so callers may keep it). */
export function emptyAnswer<K extends OperationName>(name: K, ...args: OperationArgs<K>): OperationResult<K> {
  const make = emptyAnswers[name] as (...a: OperationArgs<K>) => OperationResult<K>;
  return make(...args);
}
