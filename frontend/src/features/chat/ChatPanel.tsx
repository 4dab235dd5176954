import { useRef, useState, type KeyboardEvent } from "react";
import { Maximize2, MessageSquare, Minimize2, PanelRightClose } from "lucide-react";
import { useChatStore, type ChatEntry } from "@/state/chatStore";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { providerLabel } from "@/state/providers";
import { useProviders } from "@/state/useProviders";
import { useSendChatMessage } from "./conversation";
import { ChatInput } from "./ChatInput";
import { ChatMessages, withoutGreeting } from "./ChatMessages";
import { MarkdownAnswer } from "./MarkdownAnswer";
import { ProviderNotes, useChatConfigured } from "./ProviderNotes";
import { useProviderRefresh } from "./useProviderRefresh";

export interface ChatPanelProps {
  /** Header title, e.g. "Advisor". */
  title: string;
  /** Placeholder of the input. */
  placeholder: string;
  /** Sent with every question of the shared conversation; "" (none) by default. */
  advisorType?: string;
  /** Markdown welcome shown instead of the greeting until the first question. */
  introText?: string;
  /** Buttons that fill the input with their text. */
  suggestions?: readonly string[];
  /** Hint under "AI Advisor not configured". */
  notConfiguredText?: string;
  /** Adds "via " + provider under answers. */
  showProvider?: boolean;

  /** A conversation of the view's own (all four replace the shared chat). */
  messages?: readonly ChatEntry[];
  onSend?: (text: string) => void | Promise<void>;
  isLoading?: boolean;
  error?: string | null;
  rateLimitFallback?: string | null;

  /** Controls the input from outside (e.g. "Ask about …" buttons of the view); local otherwise. */
  input?: string;
  onInputChange?: (text: string) => void;
  className?: string;
}

/**
 * The side chat of the AH Scanner, Gear Advisor and Raid Advisor. It fills its
 * container; collapsed it is a narrow strip, full screen it covers the window.
 * Views size their container from useChatLayoutStore's isCollapsed.
 */
export function ChatPanel(props: ChatPanelProps) {
  const { title, placeholder, advisorType = "", introText, suggestions = [], notConfiguredText, showProvider = false } = props;
  useProviderRefresh();

  const shared = useChatStore();
  const sendShared = useSendChatMessage();
  const ownConversation = props.messages !== undefined;
  const messages = props.messages ?? shared.messages;
  const isLoading = props.isLoading ?? (ownConversation ? false : shared.isLoading);
  const error = props.error !== undefined ? props.error : ownConversation ? null : shared.error;
  const send = props.onSend ?? ((text: string) => sendShared(text, advisorType));

  const [localInput, setLocalInput] = useState("");
  const input = props.input ?? localInput;
  const setInput = props.onInputChange ?? setLocalInput;
  const inputRef = useRef<HTMLTextAreaElement>(null);

  const { providers, selected } = useProviders();
  const configured = useChatConfigured();
  const { isCollapsed, isFullscreen, setCollapsed, setFullscreen } = useChatLayoutStore();

  const iconButton =
    "flex h-7 w-7 items-center justify-center rounded-md text-ink-muted hover:bg-panel-raised hover:text-ink";

  if (isCollapsed) {
    return (
      <aside aria-label={title} className={`flex h-full w-10 flex-col items-center border-l border-edge bg-panel py-2 ${props.className ?? ""}`}>
        <button type="button" aria-label="Expand chat" title="Expand chat" onClick={() => setCollapsed(false)} className={iconButton}>
          <MessageSquare aria-hidden className="h-4 w-4" />
        </button>
      </aside>
    );
  }

  const hasQuestion = messages.some((m) => m.role === "user");
  const showIntro = introText !== undefined && !hasQuestion;

  const fillInput = (text: string) => {
    setInput(text);
    inputRef.current?.focus();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" && isFullscreen) {
      e.stopPropagation();
      setFullscreen(false);
    }
  };

  return (
    <aside
      aria-label={title}
      onKeyDown={onKeyDown}
      className={`flex min-w-0 flex-col border-l border-edge bg-panel ${
        isFullscreen ? "fixed inset-0 z-40" : "h-full"
      } ${props.className ?? ""}`}
    >
      <header className="flex items-center gap-2 border-b border-edge px-3 py-2">
        <div className="min-w-0 flex-1">
          <h2 className="truncate font-display text-sm text-accent">{title}</h2>
          <p className="truncate text-[11px] text-ink-faint">{providerLabel(providers, selected)}</p>
        </div>
        <button
          type="button"
          aria-label={isFullscreen ? "Exit full screen" : "Full screen chat"}
          title={isFullscreen ? "Exit full screen" : "Full screen chat"}
          onClick={() => setFullscreen(!isFullscreen)}
          className={iconButton}
        >
          {isFullscreen ? <Minimize2 aria-hidden className="h-4 w-4" /> : <Maximize2 aria-hidden className="h-4 w-4" />}
        </button>
        <button type="button" aria-label="Collapse chat" title="Collapse chat" onClick={() => setCollapsed(true)} className={iconButton}>
          <PanelRightClose aria-hidden className="h-4 w-4" />
        </button>
      </header>

      <ProviderNotes
        notConfiguredText={notConfiguredText}
        rateLimitFallback={ownConversation ? (props.rateLimitFallback ?? null) : undefined}
      />

      {configured ? (
        showIntro ? (
          <div className="flex-1 overflow-y-auto p-3">
            <div className="rounded-lg border border-edge bg-panel-raised px-3 py-2">
              <MarkdownAnswer content={introText} />
            </div>
          </div>
        ) : (
          <ChatMessages
            messages={introText === undefined ? messages : withoutGreeting(messages)}
            isLoading={isLoading}
            error={error}
            showProvider={showProvider}
          />
        )
      ) : (
        <div className="flex-1" />
      )}

      <div className="border-t border-edge p-2">
        {suggestions.length > 0 && configured ? (
          <div className="mb-2 flex flex-wrap gap-1.5">
            {suggestions.map((suggestion) => (
              <button
                key={suggestion}
                type="button"
                onClick={() => fillInput(suggestion)}
                className="rounded-full border border-edge bg-panel-raised px-2.5 py-1 text-xs text-ink-muted hover:border-accent hover:text-ink"
              >
                {suggestion}
              </button>
            ))}
          </div>
        ) : null}
        <ChatInput
          ref={inputRef}
          value={input}
          onChange={setInput}
          onSend={(text) => void send(text)}
          placeholder={placeholder}
          disabled={isLoading || !configured}
        />
      </div>
    </aside>
  );
}
