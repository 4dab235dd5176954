// Test support: puts the page's stores and the query cache back to their first state between cases.
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useChatStore, GREETING } from "@/state/chatStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { useSettingsStore } from "@/state/settingsStore";
import { initialHistory } from "@/state/navigation";
import { queryClient } from "@/state/queries";
import type { AccountData, Character } from "@/bridge";

export function resetStores(): void {
  useAppStore.setState({ isInitialized: false, ...initialHistory });
  useAuthStore.setState({ isAuthenticated: false, user: null, isLoading: false, loginSkipped: false });
  useOnboardingStore.setState({ hasCompletedWelcome: false, hasCompletedTour: false });
  useSettingsStore.setState({ isSettingsOpen: false, lastAutoSwitch: null });
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null, rateLimitFallback: null });
  queryClient.clear();
}

export function sampleCharacter(overrides: Partial<Character> = {}): Character {
  return {
    name: "Thrall",
    realm: "Dreamscythe",
    class: "SHAMAN",
    race: "Orc",
    level: 70,
    faction: "Horde",
    money: 1234567,
    bags: {},
    equipment: {},
    professions: {},
    cooldowns: {},
    lastUpdate: 1_700_000_000,
    ...overrides,
  };
}

export function sampleAccount(characters: Record<string, Character> = { "Thrall-Dreamscythe": sampleCharacter() }): AccountData {
  return { characters, totalGold: 1234567, lastSync: Math.floor(Date.now() / 1000) - 300, addonVersion: "1.0.0" };
}
