import { create } from "zustand";
import type { ChatMessageRecord } from "@/bridge";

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

/** A stored conversation as the chat shows it; the greeting when it has no messages. */
export function chatEntries(stored: readonly ChatMessageRecord[] | null | undefined): ChatEntry[] {
  const messages: ChatEntry[] = (stored ?? []).map((m) => ({
    role: m.role === "user" ? "user" : "assistant",
    content: m.content,
    ...(m.provider ? { provider: m.provider } : {}),
  }));
  return messages.length > 0 ? messages : [GREETING];
}

/**
 * The shared conversation on screen (the Overview, the Advisor and the side
 * panels show the same one). What is stored lives in the query cache.
 */
interface ChatState {
  currentSessionId: string | null;
  messages: ChatEntry[];
  /** A question is on its way; a second one waits. */
  isLoading: boolean;
  error: string | null;
  rateLimitFallback: string | null;

  newChat: () => void;
  /** Continues a stored conversation. */
  showSession: (sessionId: string, stored: readonly ChatMessageRecord[] | null) => void;
  showError: (error: string) => void;
  /** Notes, for a few seconds, the provider that answered in place of a rate-limited one. */
  noteRateLimit: (provider: string) => void;
}

export const useChatStore = create<ChatState>((set, get) => ({
  currentSessionId: null,
  messages: [GREETING],
  isLoading: false,
  error: null,
  rateLimitFallback: null,

  newChat: () => set({ currentSessionId: null, messages: [GREETING], error: null }),
  showSession: (sessionId, stored) => set({ currentSessionId: sessionId, messages: chatEntries(stored), error: null }),
  showError: (error) => set({ error }),
  noteRateLimit: (provider) => {
    set({ rateLimitFallback: provider });
    setTimeout(() => {
      if (get().rateLimitFallback === provider) set({ rateLimitFallback: null });
    }, RATE_LIMIT_NOTE_MS);
  },
}));
