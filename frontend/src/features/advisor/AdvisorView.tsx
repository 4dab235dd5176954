import { useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Coins, History, MessageSquarePlus } from "lucide-react";
import { useAppStore } from "@/state/appStore";
import { useChatStore } from "@/state/chatStore";
import { providerLabel } from "@/state/providers";
import { queries } from "@/state/queries";
import { useProviders } from "@/state/useProviders";
import {
  ChatInput,
  ChatMessages,
  ProviderNotes,
  useChatConfigured,
  useProviderRefresh,
  useSendChatMessage,
  withoutGreeting,
} from "@/features/chat";

const SUGGESTIONS = [
  "What's the best way to make gold as a beginner?",
  "What daily cooldowns should I be doing?",
  "Where should I farm Primal Fire?",
  "How do I maximize my alchemy profits?",
] as const;

export default function AdvisorView() {
  useProviderRefresh();
  const { messages, currentSessionId, isLoading, error, newChat } = useChatStore();
  const sendMessage = useSendChatMessage();
  const sessions = useQuery(queries.chatSessions()).data;
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const { providers, selected } = useProviders();
  const configured = useChatConfigured();
  const [input, setInput] = useState("");
  const inputRef = useRef<HTMLTextAreaElement>(null);

  const title = sessions?.find((s) => s.id === currentSessionId)?.title;
  const hasQuestion = messages.some((m) => m.role === "user");
  const shown = messages[0]?.role === "user" ? messages : withoutGreeting(messages);

  const fill = (text: string) => {
    setInput(text);
    inputRef.current?.focus();
  };

  return (
    <div className="mx-auto flex h-full w-full max-w-4xl flex-col px-6 py-4">
      <header className="flex items-center justify-between gap-3 border-b border-edge pb-3">
        <div className="min-w-0">
          <h1 className="flex items-center gap-2 font-display text-xl text-ink">
            <Coins aria-hidden className="h-5 w-5 text-accent" />
            Gold Making Advisor
          </h1>
          <p className="truncate text-xs text-ink-faint">{title ?? providerLabel(providers, selected)}</p>
        </div>
        <div className="flex shrink-0 items-center gap-1">
          <button
            type="button"
            onClick={() => {
              newChat();
              setInput("");
            }}
            className="inline-flex items-center gap-1.5 rounded-md px-2.5 py-1.5 text-sm text-ink-muted hover:bg-panel-raised hover:text-ink"
          >
            <MessageSquarePlus aria-hidden className="h-4 w-4" />
            New Chat
          </button>
          <button
            type="button"
            onClick={() => setActiveTab("chathistory")}
            className="inline-flex items-center gap-1.5 rounded-md px-2.5 py-1.5 text-sm text-ink-muted hover:bg-panel-raised hover:text-ink"
          >
            <History aria-hidden className="h-4 w-4" />
            History
          </button>
        </div>
      </header>

      <ProviderNotes />

      {hasQuestion ? (
        <ChatMessages messages={shown} isLoading={isLoading} error={error} showProvider className="min-h-0" />
      ) : (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 overflow-y-auto px-4 text-center">
          <div className="flex h-14 w-14 items-center justify-center rounded-full border border-accent/40 bg-accent/10">
            <Coins aria-hidden className="h-7 w-7 text-accent" />
          </div>
          <h2 className="font-display text-2xl text-ink">Ask me anything about making gold!</h2>
          <p className="max-w-lg text-sm text-ink-muted">
            I have knowledge about TBC Classic gold-making strategies, profession cooldowns, farming spots, and market tips.
          </p>
          <div className="mt-2 grid w-full max-w-2xl gap-2 sm:grid-cols-2">
            {SUGGESTIONS.map((text) => (
              <button
                key={text}
                type="button"
                onClick={() => fill(text)}
                className="rounded-lg border border-edge bg-panel px-3 py-2.5 text-left text-sm text-ink-muted transition-colors hover:border-accent hover:text-ink"
              >
                {text}
              </button>
            ))}
          </div>
          {error ? (
            <p role="alert" className="text-sm text-bad">
              {error}
            </p>
          ) : null}
        </div>
      )}

      <div className="pt-2">
        <ChatInput
          ref={inputRef}
          value={input}
          onChange={setInput}
          onSend={(text) => void sendMessage(text, "")}
          placeholder="Ask about gold-making strategies..."
          disabled={isLoading || !configured}
        />
      </div>
    </div>
  );
}
