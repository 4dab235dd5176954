// The Raid Advisor's own conversation: kept apart from the shared chat and never stored.
import { useCallback, useRef, useState } from "react";
import { call, errorText } from "@/bridge";
import type { ChatEntry } from "@/state/chatStore";
import { raidChatMessage } from "./raid";

export const RAID_GREETING: ChatEntry = {
  role: "assistant",
  content: "Hello! I'm your Raid Advisor. Search for a character to see their parses, then ask me anything about improving performance!",
};

export interface RaidChat {
  messages: ChatEntry[];
  isLoading: boolean;
  /** Sends a question with the context of what the player is looking at. */
  send: (question: string, context: string) => Promise<void>;
}

export function useRaidChat(): RaidChat {
  const [messages, setMessages] = useState<ChatEntry[]>([RAID_GREETING]);
  const [isLoading, setLoading] = useState(false);
  const latest = useRef(messages);
  latest.current = messages;
  const busy = useRef(false);

  const send = useCallback(async (question: string, context: string) => {
    const text = question.trim();
    if (!text || busy.current) return;
    busy.current = true;
    const history = latest.current.map(({ role, content }) => ({ role, content }));
    setMessages((m) => [...m, { role: "user", content: text }]);
    setLoading(true);
    try {
      const answer = await call("SendChatMessage", raidChatMessage(context, text), history, "raid", "");
      setMessages((m) => [...m, { role: "assistant", content: answer?.response ?? "", provider: answer?.provider }]);
    } catch (e) {
      setMessages((m) => [...m, { role: "assistant", content: `Error: ${errorText(e)}` }]);
    } finally {
      busy.current = false;
      setLoading(false);
    }
  }, []);

  return { messages, isLoading, send };
}
