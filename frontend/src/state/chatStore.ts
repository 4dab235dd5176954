import { create } from "zustand";
import { call, errorText } from "@/bridge";
import type { ChatSession } from "@/bridge";
import { invalidateChatSessions } from "./queries";

export interface ChatEntry {
  role: "user" | "assistant";
  content: string;
  provider?: string;
}

export const GREETING: ChatEntry = {
  role: "assistant",
  content:
    "Hello! I'm your TBC Classic advisor. Ask me anything about gearing, gold-making, raids, or any aspect of TBC Classic!",
};

const TITLE_LENGTH = 50;
const RATE_LIMIT_NOTE_MS = 8000;

/** The first 50 characters of the first question, with "..." when it was longer. */
export function sessionTitle(message: string): string {
  const chars = Array.from(message);
  return chars.length > TITLE_LENGTH ? `${chars.slice(0, TITLE_LENGTH).join("")}...` : message;
}

interface ChatState {
  currentSessionId: string | null;
  messages: ChatEntry[];
  isLoading: boolean;
  error: string | null;
  isServiceHealthy: boolean | null;
  rateLimitFallback: string | null;
  sessions: ChatSession[];
  isLoadingSessions: boolean;

  /** Sends a question on the shared conversation; `advisorType` "" for none. */
  sendMessage: (text: string, advisorType?: string) => Promise<void>;
  loadSessions: () => Promise<void>;
  loadSession: (sessionId: string) => Promise<void>;
  newChat: () => void;
  deleteSession: (sessionId: string) => Promise<void>;
  checkServiceHealth: () => Promise<void>;
}

export const useChatStore = create<ChatState>((set, get) => ({
  currentSessionId: null,
  messages: [GREETING],
  isLoading: false,
  error: null,
  isServiceHealthy: null,
  rateLimitFallback: null,
  sessions: [],
  isLoadingSessions: false,

  sendMessage: async (text, advisorType = "") => {
    if (!text.trim() || get().isLoading) return;
    const history = get().messages.map(({ role, content }) => ({ role, content }));
    set({ isLoading: true, error: null, messages: [...get().messages, { role: "user", content: text }] });
    try {
      let sessionId = get().currentSessionId;
      if (!sessionId) {
        sessionId = await call("CreateChatSession", sessionTitle(text));
        set({ currentSessionId: sessionId });
      }
      await call("SaveChatMessage", sessionId, "user", text, "");
      const answer = await call("SendChatMessage", text, history, advisorType, sessionId);
      if (answer.rateLimited && answer.fallback && answer.provider) showRateLimitNote(answer.provider);
      set({ messages: [...get().messages, { role: "assistant", content: answer.response, provider: answer.provider }] });
      await call("SaveChatMessage", sessionId, "assistant", answer.response, answer.provider);
      void get().loadSessions();
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ isLoading: false });
    }
  },

  loadSessions: async () => {
    set({ isLoadingSessions: true });
    try {
      const sessions = await call("GetChatSessions");
      set({ sessions: sessions ?? [] });
      void invalidateChatSessions();
    } catch (e) {
      console.warn("chat sessions could not be read", e);
    } finally {
      set({ isLoadingSessions: false });
    }
  },

  loadSession: async (sessionId) => {
    try {
      const stored = await call("GetChatMessages", sessionId);
      const messages: ChatEntry[] = (stored ?? []).map((m) => ({
        role: m.role === "user" ? "user" : "assistant",
        content: m.content,
        ...(m.provider ? { provider: m.provider } : {}),
      }));
      set({ currentSessionId: sessionId, messages: messages.length > 0 ? messages : [GREETING], error: null });
    } catch (e) {
      set({ error: errorText(e) });
    }
  },

  newChat: () => set({ currentSessionId: null, messages: [GREETING], error: null }),

  deleteSession: async (sessionId) => {
    try {
      await call("DeleteChatSession", sessionId);
      if (get().currentSessionId === sessionId) get().newChat();
    } catch (e) {
      console.warn("chat session could not be deleted", e);
    }
    await get().loadSessions();
  },

  checkServiceHealth: async () => {
    try {
      set({ isServiceHealthy: await call("CheckRAGHealth") });
    } catch {
      set({ isServiceHealthy: false });
    }
  },
}));

function showRateLimitNote(provider: string): void {
  useChatStore.setState({ rateLimitFallback: provider });
  setTimeout(() => {
    if (useChatStore.getState().rateLimitFallback === provider) useChatStore.setState({ rateLimitFallback: null });
  }, RATE_LIMIT_NOTE_MS);
}
