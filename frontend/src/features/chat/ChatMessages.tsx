import { useEffect, useRef, type ReactNode } from "react";
import type { ChatEntry } from "@/state/chatStore";
import { MarkdownAnswer } from "./MarkdownAnswer";

export interface ChatMessagesProps {
  messages: readonly ChatEntry[];
  /** Shows the typing indicator after the last message. */
  isLoading?: boolean;
  error?: string | null;
  /** Adds "via " + provider under each answer that names one. */
  showProvider?: boolean;
  /** Shown instead of the list when there are no messages. */
  emptyState?: ReactNode;
  className?: string;
}

/** Drops a leading assistant greeting, for views that open with their own welcome. */
export function withoutGreeting(messages: readonly ChatEntry[]): ChatEntry[] {
  return messages[0]?.role === "assistant" ? messages.slice(1) : [...messages];
}

export function TypingIndicator() {
  return (
    <div role="status" className="flex w-fit items-center gap-1 rounded-lg bg-panel-raised px-3 py-2.5">
      <span className="sr-only">The advisor is typing</span>
      {[0, 150, 300].map((delay) => (
        <span
          key={delay}
          aria-hidden
          className="h-1.5 w-1.5 animate-bounce rounded-full bg-ink-muted"
          style={{ animationDelay: `${delay}ms` }}
        />
      ))}
    </div>
  );
}

function MessageBubble({ message, showProvider }: { message: ChatEntry; showProvider: boolean }) {
  if (message.role === "user") {
    return (
      <div className="flex justify-end">
        <div className="max-w-[85%] whitespace-pre-wrap break-words rounded-lg bg-accent px-3 py-2 text-sm text-accent-ink">
          {message.content}
        </div>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-start gap-1">
      <div className="max-w-[95%] rounded-lg border border-edge bg-panel-raised px-3 py-2">
        <MarkdownAnswer content={message.content} />
      </div>
      {showProvider && message.provider ? (
        <span className="px-1 text-[11px] text-ink-faint">{`via ${message.provider}`}</span>
      ) : null}
    </div>
  );
}

/** A conversation: the question bubbles, the answers as Markdown, the typing indicator and the error. */
export function ChatMessages({
  messages,
  isLoading = false,
  error,
  showProvider = false,
  emptyState,
  className = "",
}: ChatMessagesProps) {
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = list.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [messages.length, isLoading, error]);

  return (
    <div ref={list} role="log" aria-live="polite" className={`flex-1 overflow-y-auto p-3 ${className}`}>
      {messages.length === 0 && !isLoading && emptyState ? (
        emptyState
      ) : (
        <div className="flex flex-col gap-3">
          {messages.map((message, index) => (
            <MessageBubble key={index} message={message} showProvider={showProvider} />
          ))}
          {isLoading ? <TypingIndicator /> : null}
        </div>
      )}
      {error ? (
        <p role="alert" className="mt-3 rounded-md border border-bad/40 bg-bad/10 px-3 py-2 text-sm text-bad">
          {error}
        </p>
      ) : null}
    </div>
  );
}
