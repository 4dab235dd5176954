import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowRight, MessageSquarePlus, Sparkles } from "lucide-react";
import { useChatStore } from "@/state/chatStore";
import { useAppStore } from "@/state/appStore";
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
import { AccountGlance } from "./AccountGlance";
import { phaseLine } from "./glance";

const QUICK_ACTIONS = [
  { text: "Best farming spots?", type: "ah" },
  { text: "Upgrade my gear", type: "gear" },
  { text: "Daily cooldowns", type: "ah" },
  { text: "What should I sell?", type: "ah" },
] as const;

export default function OverviewView() {
  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-6 p-6">
      <OverviewChat />
      <AccountGlance />
    </div>
  );
}

function OverviewChat() {
  useProviderRefresh();
  const { messages, currentSessionId, isLoading, error, newChat } = useChatStore();
  const sendMessage = useSendChatMessage();
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const phase = useQuery(queries.phaseInfo()).data?.currentPhase;
  const { providers, selected } = useProviders();
  const configured = useChatConfigured();
  const [input, setInput] = useState("");

  const hasQuestion = messages.some((m) => m.role === "user");
  const inConversation = currentSessionId !== null || hasQuestion;
  // The greeting only stays when the conversation does not start with it.
  const shown = messages[0]?.role === "user" ? messages : withoutGreeting(messages);
  const phaseText = phaseLine(phase?.shortName, phase?.majorContent);

  return (
    <section
      aria-label="Advisor chat"
      className="relative overflow-hidden rounded-2xl border border-edge bg-panel shadow-sm"
    >
      <div aria-hidden className="pointer-events-none absolute inset-x-0 top-0 h-40 bg-gradient-to-b from-accent/10 to-transparent" />
      {inConversation ? (
        <div className="relative flex flex-col">
          <div className="flex items-center justify-between gap-2 border-b border-edge px-4 py-2">
            <h2 className="flex items-center gap-2 font-display text-sm text-accent">
              <Sparkles aria-hidden className="h-4 w-4" />
              Advisor
            </h2>
            <div className="flex items-center gap-1">
              <button
                type="button"
                onClick={() => {
                  newChat();
                  setInput("");
                }}
                className="inline-flex items-center gap-1.5 rounded-md px-2.5 py-1 text-xs text-ink-muted hover:bg-panel-raised hover:text-ink"
              >
                <MessageSquarePlus aria-hidden className="h-3.5 w-3.5" />
                New Chat
              </button>
              <button
                type="button"
                onClick={() => setActiveTab("advisor")}
                className="inline-flex items-center gap-1.5 rounded-md px-2.5 py-1 text-xs text-accent hover:bg-accent/10"
              >
                Continue in AI Advisor
                <ArrowRight aria-hidden className="h-3.5 w-3.5" />
              </button>
            </div>
          </div>
          <ChatMessages messages={shown} isLoading={isLoading} error={error} showProvider className="max-h-[22rem] min-h-40" />
        </div>
      ) : (
        <div className="relative flex flex-col items-center gap-2 px-6 pb-2 pt-8 text-center">
          <h1 className="font-display text-3xl text-ink">What can I help with?</h1>
          <p className="text-sm text-ink-muted">Ask about gold-making, gear, raids, and more</p>
          <div className="mt-3 flex flex-wrap justify-center gap-2">
            {QUICK_ACTIONS.map((action) => (
              <button
                key={action.text}
                type="button"
                disabled={isLoading || !configured}
                onClick={() => void sendMessage(action.text, action.type)}
                className="rounded-full border border-edge bg-panel-raised px-3.5 py-1.5 text-sm text-ink-muted transition-colors hover:border-accent hover:text-ink disabled:cursor-not-allowed disabled:opacity-50"
              >
                {action.text}
              </button>
            ))}
          </div>
          {error ? (
            <p role="alert" className="mt-2 text-sm text-bad">
              {error}
            </p>
          ) : null}
        </div>
      )}

      <div className="relative px-4 pb-3 pt-2">
        <ProviderNotes />
        <ChatInput
          value={input}
          onChange={setInput}
          onSend={(text) => void sendMessage(text, "")}
          placeholder="Ask anything about TBC Classic..."
          disabled={isLoading || !configured}
          className="mt-1"
        />
        <div className="mt-1.5 flex items-center justify-between gap-3 px-1 text-[11px] text-ink-faint">
          <span className="truncate">{phaseText}</span>
          <span className="shrink-0">{providerLabel(providers, selected)}</span>
        </div>
      </div>
    </section>
  );
}
