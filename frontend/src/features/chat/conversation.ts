// The shared conversation's talk with the program: a turn is stored by the
// program itself; the page only starts the session and shows the answer.
import { useCallback } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { call, errorText } from "@/bridge";
import { queries, invalidateChatSession } from "@/state/queries";
import { sessionTitle, useChatStore } from "@/state/chatStore";

/** Asks `text` in the shared conversation; `advisorType` "" for none. Ignored while another question runs. */
export async function sendChatTurn(client: QueryClient, text: string, advisorType = ""): Promise<void> {
  const chat = useChatStore.getState();
  if (!text.trim() || chat.isLoading) return;
  const history = chat.messages.map(({ role, content }) => ({ role, content }));
  useChatStore.setState({ isLoading: true, error: null, messages: [...chat.messages, { role: "user", content: text }] });
  let sessionId = chat.currentSessionId;
  try {
    if (!sessionId) {
      sessionId = await call("CreateChatSession", sessionTitle(text));
      useChatStore.setState({ currentSessionId: sessionId });
    }
    const answer = await call("SendChatTurn", sessionId, text, history, advisorType);
    if (answer.rateLimited && answer.fallback && answer.provider) useChatStore.getState().noteRateLimit(answer.provider);
    useChatStore.setState((s) => ({
      messages: [...s.messages, { role: "assistant", content: answer.response, provider: answer.provider }],
    }));
  } catch (e) {
    useChatStore.getState().showError(errorText(e));
  } finally {
    useChatStore.setState({ isLoading: false });
    // The program kept the question even when no answer came.
    if (sessionId) void invalidateChatSession(client, sessionId);
  }
}

/** Shows a stored conversation to go on with it. */
export async function continueConversation(client: QueryClient, sessionId: string): Promise<void> {
  try {
    const stored = await client.fetchQuery(queries.chatMessages(sessionId));
    useChatStore.getState().showSession(sessionId, stored);
  } catch (e) {
    useChatStore.getState().showError(errorText(e));
  }
}

/** `sendChatTurn` on the page's query cache. */
export function useSendChatMessage(): (text: string, advisorType?: string) => Promise<void> {
  const client = useQueryClient();
  return useCallback((text, advisorType = "") => sendChatTurn(client, text, advisorType), [client]);
}
