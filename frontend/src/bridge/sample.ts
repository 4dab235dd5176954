// The bridge of last resort in a development build (a production build leaves
// it out): with neither the program's window nor its developer server, the
// page runs on built-in sample data so that every view can be seen and tried.
// Settings and chats live in memory for the page's life.
import { BridgeError, errorText } from "./bridge";
import type { Bridge, EventName, OperationArgs, OperationName, OperationResult } from "./bridge";
import type * as R from "./records";
import {
  crowdPrices,
  inventoryValuation,
  marketTrends,
  scanHistory,
  scanHistoryDetail,
  searchInventory,
} from "./sampleAnalytics";
import {
  SAMPLE_ACCOUNT,
  SAMPLE_DEVICE_ID,
  SAMPLE_PROVIDERS,
  SAMPLE_WOW_PATH,
  sampleAccount,
  sampleGoldHistory,
  sampleInstallations,
  samplePhases,
} from "./sampleData";

/** The version the sample data reports. */
export const DEV_VERSION = "1.0.0-dev";

export interface SampleBridgeOptions {
  /** Milliseconds since the epoch; the sample's dates follow it. */
  now?: () => number;
  /** How long the sample advisor "thinks", so the chat's waiting state shows. */
  chatDelayMs?: number;
  openExternal?: (url: string) => void;
}

type Handlers = {
  [K in OperationName]: (...args: OperationArgs<K>) => OperationResult<K> | Promise<OperationResult<K>>;
};

const DAY = 86_400;
const KNOWLEDGE_SERVICE = "http://localhost:8000";

/** Local time as RFC 3339 with its offset, as the phase file records changes. */
function localTimestamp(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(Math.abs(n)).padStart(2, "0");
  const offset = -date.getTimezoneOffset();
  const zone = offset === 0 ? "Z" : `${offset > 0 ? "+" : "-"}${pad(Math.trunc(offset / 60))}:${pad(offset % 60)}`;
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}${zone}`
  );
}

const wowheadItem = (id: number) => `https://www.wowhead.com/tbc/item=${id}`;
const wholeGold = (copper: number) => `${Math.trunc(copper / 10_000).toLocaleString("en-US")}g`;

export function createSampleBridge(options: SampleBridgeOptions = {}): Bridge {
  const nowMs = options.now ?? Date.now;
  const now = () => Math.floor(nowMs() / 1000);
  const chatDelayMs = options.chatDelayMs ?? 700;
  const openExternal = options.openExternal ?? ((url: string) => void window.open(url, "_blank", "noopener"));

  const account = () => sampleAccount(now());

  const settings = {
    wowPath: SAMPLE_WOW_PATH,
    mainCharacter: "",
    provider: "rag",
    ragURL: KNOWLEDGE_SERVICE,
    apiKeys: new Map<string, string>(),
    startWithSession: false,
    copyBudgetMB: 500,
  };
  const auth: { token: string; user: R.AuthUser | null } = { token: "", user: null };

  const phaseConfig: R.PhaseConfig = {
    version: 3,
    currentPhaseId: "phase1",
    lastUpdated: localTimestamp(nowMs()),
    phases: samplePhases(),
  };
  const phaseIndex = () => phaseConfig.phases.findIndex((phase) => phase.id === phaseConfig.currentPhaseId);
  const phaseChanged = () => {
    phaseConfig.lastUpdated = localTimestamp(nowMs());
  };
  const setCurrentPhase = (id: string) => {
    const index = phaseConfig.phases.findIndex((phase) => phase.id === id);
    if (index < 0) return;
    phaseConfig.phases.forEach((phase, i) => {
      phase.status = i < index ? "past" : i === index ? "current" : "future";
    });
    phaseConfig.currentPhaseId = id;
    phaseChanged();
  };
  const phaseInfo = (): R.PhaseInfo => {
    const index = phaseIndex();
    const current = phaseConfig.phases[index] ?? null;
    const next = current ? (phaseConfig.phases[index + 1] ?? null) : null;
    let daysUntilNext: number | null = null;
    const start = next?.startDate ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(next.startDate) : null;
    if (start) {
      const at = Date.UTC(Number(start[1]), Number(start[2]) - 1, Number(start[3]));
      daysUntilNext = Math.max(0, Math.trunc((at - nowMs()) / 3_600_000 / 24));
    }
    return {
      currentPhase: current && structuredClone(current),
      nextPhase: next && structuredClone(next),
      nextPhaseETA: phaseConfig.nextPhaseETA ?? "",
      daysUntilNext,
    };
  };

  const sessions = new Map<string, R.ChatSession>();
  const messages: R.ChatMessageRecord[] = [];
  let sessionCount = 0;
  let messageCount = 0;
  const createSession = (title: string, at: number) => {
    const id = `sample-session-${++sessionCount}`;
    sessions.set(id, { id, title, createdAt: at, updatedAt: at });
    return id;
  };
  const saveMessage = (sessionId: string, role: string, content: string, provider: string, at: number) => {
    const record: R.ChatMessageRecord = { id: ++messageCount, sessionId, role, content, createdAt: at };
    if (provider) record.provider = provider;
    messages.push(record);
    const session = sessions.get(sessionId);
    if (session) session.updatedAt = at;
  };
  // One earlier conversation, so the chat history has something to show.
  {
    const at = now() - DAY;
    const id = createSession("Is my Primal Mooncloth worth selling?", at);
    saveMessage(id, "user", "Is my Primal Mooncloth worth selling?", "", at);
    saveMessage(
      id,
      "assistant",
      "Primal Mooncloth sells well early in Phase 1 while healers craft their Mooncloth set. " +
        "Keep the daily cooldown going and list on weekday evenings, when most buyers are online.",
      "rag",
      at + 4,
    );
  }

  const providers = (): R.ProviderInfo[] =>
    SAMPLE_PROVIDERS.map((row) => ({
      ...row,
      installed: row.name === "rag",
      hasApiKey: row.isApi && Boolean(settings.apiKeys.get(row.name)),
    }));

  const advisorAnswer = (question: string): string => {
    const data = account();
    const hero = Object.values(data.characters)[0]!;
    const mover = marketTrends(data, 7, nowMs())[0];
    const className = hero.class.charAt(0) + hero.class.slice(1).toLowerCase();
    const quoted = question.length > 120 ? `${question.slice(0, 120)}…` : question;
    const lines = [
      "**Sample data.** Velmora is showing its built-in sample account, so this is a prepared answer " +
        "rather than the advisor's.",
      "",
      `You asked: *${quoted.replace(/[*_`]/g, "")}*`,
      "",
      `A quick look at ${hero.name} (level ${hero.level} ${hero.race} ${className}, ${hero.realm}):`,
      `- Gold on hand: ${wholeGold(hero.money)}.`,
    ];
    if (mover) {
      const direction = mover.changePercent > 0 ? "up" : "down";
      lines.push(
        `- Biggest mover this week: [${mover.name}](${wowheadItem(mover.itemId)}) at ${wholeGold(mover.newPrice)}, ` +
          `${direction} ${Math.abs(mover.changePercent).toFixed(1)}%.`,
      );
    }
    lines.push(
      "- Your Primal Mooncloth cooldown is ready.",
      "",
      "Start Velmora itself, or its developer server, to ask about your own characters.",
    );
    return lines.join("\n");
  };

  const answerQuestion = async (question: string): Promise<R.ChatResponse> => {
    if (chatDelayMs > 0) await new Promise((resolve) => setTimeout(resolve, chatDelayMs));
    return {
      response: advisorAnswer(question),
      sources: [],
      suggestedActions: null,
      provider: settings.provider,
      fallback: false,
      rateLimited: false,
    };
  };

  const handlers: Handlers = {
    QuitApp: () => null,
    // The sample writes no autostart entry; the switch lasts as long as the page.
    GetStartWithSession: () => settings.startWithSession,
    SetStartWithSession: (enabled) => {
      settings.startWithSession = enabled;
      return null;
    },

    DetectWoWPath: () => SAMPLE_WOW_PATH,
    DetectAllWoWInstallations: () => sampleInstallations(),
    GetWoWPath: () => settings.wowPath,
    SetWoWPath: (path) => {
      settings.wowPath = path;
      return null;
    },
    IsAddonInstalled: () => true,
    GetAddonStatus: () => ({ installed: true, installedVersion: "1.0.0", bundledVersion: "1.0.0", updateAvailable: false }),
    InstallAddon: () => "1.0.0",
    GetDetectedAccounts: () => [SAMPLE_ACCOUNT],
    SelectDirectory: () => SAMPLE_WOW_PATH,
    // The sample page downloads its exports; it never asks for this.
    SaveExportFile: () => "",

    GetAccountData: () => account(),
    GetMainCharacter: () => settings.mainCharacter,
    SetMainCharacter: (key) => {
      settings.mainCharacter = key;
      return null;
    },

    SearchInventory: (query) => searchInventory(account(), query),
    GetInventoryValuation: () => {
      const valuation = inventoryValuation(account());
      if (typeof valuation === "string") throw new BridgeError(valuation);
      return valuation;
    },
    GetGoldHistory: (days) => sampleGoldHistory(now()).filter((snapshot) => snapshot.timestamp > now() - days * DAY),
    GetScanHistory: () => scanHistory(account()),
    GetScanHistoryDetail: (date) => {
      const detail = scanHistoryDetail(account(), date);
      if (typeof detail === "string") throw new BridgeError(detail);
      return detail;
    },
    // The sample keeps no copies of data files, so there is never one to restore.
    ListDataFileCopies: () => [],
    GetDataFileCopyBudget: () => settings.copyBudgetMB,
    SetDataFileCopyBudget: (megabytes) => {
      settings.copyBudgetMB = megabytes;
      return null;
    },
    RestoreDataFileCopy: () => ({ restoredId: "", safetyCopyId: "" }),
    GetMarketTrends: (days) => marketTrends(account(), days, nowMs()),

    GetCrowdPrices: () => crowdPrices(account(), now()),
    GetCrowdPricesForRealm: (realm, faction) => {
      const prices = crowdPrices(account(), now());
      if (prices.realm === realm && prices.faction === faction) return prices;
      return { realm, faction, itemCount: 0, lastAggregation: "", items: [], cacheAge: 0 };
    },
    GetCrowdRealms: () => {
      const prices = crowdPrices(account(), now());
      return [
        { realm: prices.realm, faction: prices.faction, item_count: prices.itemCount, last_updated: prices.lastAggregation },
      ];
    },

    CheckRAGHealth: () => true,
    GetRAGServiceURL: () => settings.ragURL,
    SetRAGServiceURL: (url) => {
      settings.ragURL = url;
      return null;
    },
    GetAvailableProviders: () => providers(),
    GetAPIKey: (provider) => settings.apiKeys.get(provider) ?? "",
    SetAPIKey: (provider, key) => {
      settings.apiKeys.set(provider, key);
      return null;
    },
    HasAnyLLMAvailable: () => true,
    GetLLMProvider: () => settings.provider,
    SetLLMProvider: (provider) => {
      settings.provider = provider;
      return null;
    },
    CheckLLMProviderHealth: (provider) => provider === "rag" || Boolean(settings.apiKeys.get(provider)),
    RefreshProviders: () => ({
      providers: providers(),
      currentProvider: settings.provider,
      switched: false,
      switchedTo: "",
    }),

    InstallGeminiCLI: () => ({
      success: false,
      message: "Gemini CLI cannot be installed while Velmora runs on sample data.",
      needsAuth: false,
      needsNodeJS: false,
    }),
    AuthGeminiCLI: () => null,

    SendChatMessage: (message) => answerQuestion(message),
    SendChatTurn: async (sessionId, question) => {
      saveMessage(sessionId, "user", question, "", now());
      const answer = await answerQuestion(question);
      saveMessage(sessionId, "assistant", answer.response, answer.provider, now());
      return answer;
    },
    CreateChatSession: (title) => createSession(title, now()),
    UpdateChatSessionTitle: (sessionId, title) => {
      const session = sessions.get(sessionId);
      if (session) {
        session.title = title;
        session.updatedAt = now();
      }
      return null;
    },
    SaveChatMessage: (sessionId, role, content, provider) => {
      saveMessage(sessionId, role, content, provider, now());
      return null;
    },
    GetCurrentProvider: () => settings.provider,
    GetChatSessions: () =>
      Array.from(sessions.values(), (session) => ({ ...session })).sort(
        (a, b) => b.updatedAt - a.updatedAt || b.createdAt - a.createdAt,
      ),
    GetChatMessages: (sessionId) =>
      messages.filter((message) => message.sessionId === sessionId).map((message) => ({ ...message })),
    DeleteChatSession: (sessionId) => {
      sessions.delete(sessionId);
      for (let i = messages.length - 1; i >= 0; i--) if (messages[i]!.sessionId === sessionId) messages.splice(i, 1);
      return null;
    },

    OpenAuthURL: (url) => {
      openExternal(url);
      return null;
    },
    GetAuthToken: () => auth.token,
    SetAuthToken: (token) => {
      auth.token = token;
      return null;
    },
    ClearAuthToken: () => {
      auth.token = "";
      return null;
    },
    GetAuthState: () => {
      const state: R.AuthState = { isAuthenticated: Boolean(auth.token && auth.user), deviceId: SAMPLE_DEVICE_ID };
      if (auth.user) state.user = { ...auth.user };
      if (auth.token) state.token = auth.token;
      return state;
    },
    SetAuthState: (token, user) => {
      auth.token = token;
      auth.user = user;
      return null;
    },
    ClearAuthState: () => {
      auth.token = "";
      auth.user = null;
      return null;
    },
    GetDeviceID: () => SAMPLE_DEVICE_ID,
    GetAPIURL: () => "https://api.velmora.app",

    GetSyncStatus: () => ({ isAuthenticated: false, lastSync: 0 }),
    TriggerCloudSync: () => ({
      isAuthenticated: false,
      lastSync: 0,
      lastError: "cloud sync is not available with sample data",
    }),

    WCLCheckHealth: () => ({ configured: false, connected: false }),
    WCLGetZones: () => [],
    WCLGetCharacter: (_region, _realm, name) => ({ id: 0, name, classID: 0 }),
    WCLGetCharacterParses: (_region, _realm, name) => ({ id: 0, name, classID: 0 }),
    WCLGetEncounterRankings: (_region, _realm, name) => ({ id: 0, name, classID: 0 }),
    WCLGetReport: (code) => ({ code, title: "", startTime: 0, endTime: 0 }),
    WCLGetWorldRankings: () => ({ id: 0, name: "" }),
    WCLGetFightSummary: (code, _fightId, playerName) => ({ code, title: "", startTime: 0, endTime: 0, playerName }),
    WCLGetFightTable: (code) => ({ code, title: "" }),
    WCLGetFightGraph: (code) => ({ code }),

    GetPhaseInfo: () => phaseInfo(),
    GetPhaseConfig: () => structuredClone(phaseConfig),
    SetCurrentPhase: (id) => {
      setCurrentPhase(id);
      return null;
    },
    SetNextPhaseETA: (eta) => {
      if (eta) phaseConfig.nextPhaseETA = eta;
      else delete phaseConfig.nextPhaseETA;
      phaseChanged();
      return null;
    },
    SetNextPhaseDate: (date) => {
      const index = phaseIndex();
      const next = index >= 0 ? phaseConfig.phases[index + 1] : undefined;
      if (next) next.startDate = date;
      phaseChanged();
      return null;
    },
    AdvancePhase: () => {
      const next = phaseConfig.phases[phaseIndex() + 1];
      if (phaseIndex() >= 0 && next) setCurrentPhase(next.id);
      return null;
    },

    GetAppVersion: () => DEV_VERSION,
    CheckForUpdate: () => ({
      available: false,
      currentVersion: DEV_VERSION,
      latestVersion: DEV_VERSION,
      releaseNotes: "",
      downloadURL: "",
      publishedAt: "",
    }),
    PerformUpdate: () => null,
    GetReleasePageURL: () => "https://velmora.app/updates",
    RestartApp: () => null,
  };

  const call = async <K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> => {
    const handler = handlers[name] as (...a: OperationArgs<K>) => OperationResult<K> | Promise<OperationResult<K>>;
    try {
      return await handler(...args);
    } catch (reason) {
      throw reason instanceof BridgeError ? reason : new BridgeError(errorText(reason));
    }
  };

  const on = (event: EventName) => {
    console.info(`[Bridge] sample data never changes: "${event}" will not be sent`);
    return () => {};
  };

  return { kind: "sample", call, on };
}
