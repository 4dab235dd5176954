import { create } from "zustand";
import { call } from "@/bridge";
import type { ProviderInfo } from "@/bridge";
import { useAuthStore } from "./authStore";

export const DEFAULT_RAG_URL = "http://localhost:8000";
const AUTO_SWITCH_NOTE_MS = 5000;

interface SettingsState {
  providers: ProviderInfo[];
  selectedProvider: string;
  ragURL: string;
  isSettingsOpen: boolean;
  mainCharacter: string | null;
  lastAutoSwitch: string | null;

  openSettings: () => void;
  closeSettings: () => void;
  /** Reads providers, the selected provider, the service address and the main character. */
  loadSettings: () => Promise<void>;
  selectProvider: (provider: string) => Promise<void>;
  setMainCharacter: (characterKey: string) => Promise<void>;
  saveRAGURL: (url: string) => Promise<void>;
  /** Asks the program to look for providers again; notes an automatic switch for a few seconds. */
  refreshProviders: () => Promise<void>;
}

export const useSettingsStore = create<SettingsState>((set, get) => ({
  providers: [],
  selectedProvider: "",
  ragURL: DEFAULT_RAG_URL,
  isSettingsOpen: false,
  mainCharacter: null,
  lastAutoSwitch: null,

  openSettings: () => set({ isSettingsOpen: true }),
  closeSettings: () => set({ isSettingsOpen: false }),
  loadSettings: async () => {
    const [providers, selectedProvider, ragURL, mainCharacter] = await Promise.all([
      call("GetAvailableProviders"),
      call("GetLLMProvider"),
      call("GetRAGServiceURL"),
      call("GetMainCharacter"),
    ]);
    set({
      providers: providers ?? [],
      selectedProvider: selectedProvider ?? "",
      ragURL: ragURL || DEFAULT_RAG_URL,
      mainCharacter: mainCharacter || null,
    });
  },
  selectProvider: async (provider) => {
    await call("SetLLMProvider", provider);
    set({ selectedProvider: provider });
  },
  setMainCharacter: async (characterKey) => {
    await call("SetMainCharacter", characterKey);
    set({ mainCharacter: characterKey || null });
  },
  saveRAGURL: async (url) => {
    const changed = url !== get().ragURL;
    await call("SetRAGServiceURL", url);
    set({ ragURL: url });
    // The program signs out of the old address: its token never goes to another.
    if (changed && useAuthStore.getState().isAuthenticated) {
      useAuthStore.setState({ isAuthenticated: false, user: null, loginSkipped: true });
    }
  },
  refreshProviders: async () => {
    const result = await call("RefreshProviders");
    if (!result) return;
    set({ providers: result.providers ?? [], selectedProvider: result.currentProvider ?? get().selectedProvider });
    if (result.switched && result.switchedTo) {
      const switchedTo = result.switchedTo;
      set({ lastAutoSwitch: switchedTo });
      setTimeout(() => {
        if (get().lastAutoSwitch === switchedTo) set({ lastAutoSwitch: null });
      }, AUTO_SWITCH_NOTE_MS);
    }
  },
}));

/** The label the chat panels show for the selected provider. */
export function providerLabel(providers: ProviderInfo[], selected: string): string {
  if (!selected) return "Velmora AI";
  const known = providers.find((p) => p.name === selected);
  if (known) return known.label;
  return selected.charAt(0).toUpperCase() + selected.slice(1);
}

const CLI_PROVIDERS = new Set(["claude", "gemini"]);

/** A command-line provider is installed, an API provider has a key, or the hosted service is available. */
export function isChatConfigured(providers: ProviderInfo[]): boolean {
  return providers.some(
    (p) => (CLI_PROVIDERS.has(p.name) && p.installed) || (p.isApi && p.hasApiKey) || (p.name === "rag" && p.installed),
  );
}

/** Rating badges of the settings dialog. */
export const PROVIDER_BADGES: Readonly<Record<string, string>> = {
  claude: "Best",
  gemini: "Great · Free",
  rag: "Basic",
  claude_api: "Best",
  openai: "Great",
  gemini_api: "Great · Free",
  groq: "Good",
};
