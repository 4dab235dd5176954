import { useEffect, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { MessageSquarePlus, MessagesSquare, Play, Trash2 } from "lucide-react";
import type { ChatSession } from "@/bridge";
import { errorText } from "@/bridge";
import { mutations, queries } from "@/state/queries";
import { useAppStore } from "@/state/appStore";
import { useChatStore } from "@/state/chatStore";
import { ErrorState } from "@/components/ErrorState";
import { LoadingState, Spinner } from "@/components/Spinner";
import { MarkdownAnswer, continueConversation } from "@/features/chat";
import { nextSelection, sessionDate, sessionTime } from "./chatTimes";

export default function ChatHistoryView() {
  const sessions = useQuery(queries.chatSessions());
  const queryClient = useQueryClient();
  const deletion = useMutation(mutations.deleteChatSession());
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const newChat = useChatStore((s) => s.newChat);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const deleting = deletion.isPending ? deletion.variables : null;

  const list = sessions.data ?? [];

  // The first session is selected until the player picks one; a selection that disappeared moves on.
  useEffect(() => {
    if (list.length === 0) {
      if (selectedId !== null) setSelectedId(null);
      return;
    }
    if (selectedId === null || !list.some((s) => s.id === selectedId)) setSelectedId(list[0]!.id);
  }, [list, selectedId]);

  const startNewChat = () => {
    newChat();
    setActiveTab("advisor");
  };

  const remove = (session: ChatSession) => {
    setSelectedId(nextSelection(list, session.id, selectedId));
    deletion.mutate(session.id, {
      onSuccess: () => {
        if (useChatStore.getState().currentSessionId === session.id) newChat();
      },
      onError: (e) => console.warn("chat session could not be deleted", e),
    });
  };

  if (sessions.isPending) return <LoadingState />;
  if (sessions.isError) {
    return <ErrorState title="Chat history could not be read" message={errorText(sessions.error)} onRetry={() => void sessions.refetch()} />;
  }

  const selected = list.find((s) => s.id === selectedId) ?? null;

  return (
    <div className="flex h-full min-h-0">
      <aside className="flex w-80 shrink-0 flex-col border-r border-edge bg-panel">
        <header className="flex items-center justify-between gap-2 border-b border-edge px-4 py-3">
          <div>
            <h1 className="font-display text-lg text-ink">Chat History</h1>
            <p className="text-xs text-ink-faint">{`${list.length} chats`}</p>
          </div>
          <button
            type="button"
            onClick={startNewChat}
            className="inline-flex items-center gap-1.5 rounded-md bg-accent px-2.5 py-1.5 text-xs font-medium text-accent-ink hover:bg-accent-strong"
          >
            <MessageSquarePlus aria-hidden className="h-3.5 w-3.5" />
            New Chat
          </button>
        </header>
        {list.length === 0 ? (
          <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center">
            <MessagesSquare aria-hidden className="h-10 w-10 text-ink-faint" />
            <p className="text-sm text-ink">No chat history yet</p>
            <p className="text-xs text-ink-muted">Start a conversation!</p>
          </div>
        ) : (
          <ul aria-label="Chats" className="flex-1 overflow-y-auto p-2">
            {list.map((session) => {
              const active = session.id === selectedId;
              return (
                <li key={session.id} className="group relative mb-1">
                  <button
                    type="button"
                    aria-current={active ? "true" : undefined}
                    onClick={() => setSelectedId(session.id)}
                    className={`flex w-full flex-col gap-0.5 rounded-lg border py-2 pl-3 pr-10 text-left transition-colors ${
                      active ? "border-accent bg-accent/10" : "border-transparent hover:border-edge hover:bg-panel-raised"
                    }`}
                  >
                    <span className="truncate text-sm font-medium text-ink">{session.title || "Untitled chat"}</span>
                    <span className="text-xs text-ink-faint">{sessionTime(session.updatedAt)}</span>
                  </button>
                  <button
                    type="button"
                    aria-label="Delete chat"
                    title="Delete chat"
                    disabled={deleting === session.id}
                    onClick={() => remove(session)}
                    className="absolute right-2 top-1/2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-md text-ink-faint opacity-60 hover:bg-bad/15 hover:text-bad focus-visible:opacity-100 group-hover:opacity-100"
                  >
                    <Trash2 aria-hidden className="h-3.5 w-3.5" />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </aside>

      <section aria-label="Chat" className="flex min-h-0 min-w-0 flex-1 flex-col">
        {selected ? (
          <SessionDetail
            session={selected}
            onContinue={() => {
              void continueConversation(queryClient, selected.id);
              setActiveTab("advisor");
            }}
          />
        ) : (
          <div className="flex flex-1 flex-col items-center justify-center gap-2 p-8 text-center">
            <MessagesSquare aria-hidden className="h-10 w-10 text-ink-faint" />
            <p className="text-sm text-ink">Select a chat to view</p>
            <button type="button" onClick={startNewChat} className="text-sm text-accent hover:underline">
              Or start a new conversation
            </button>
          </div>
        )}
      </section>
    </div>
  );
}

function SessionDetail({ session, onContinue }: { session: ChatSession; onContinue: () => void }) {
  const messages = useQuery(queries.chatMessages(session.id));
  return (
    <>
      <header className="flex items-center justify-between gap-3 border-b border-edge px-6 py-3">
        <div className="min-w-0">
          <h2 className="truncate font-display text-lg text-ink">{session.title || "Untitled chat"}</h2>
          <p className="text-xs text-ink-faint">{sessionDate(session.createdAt)}</p>
        </div>
        <button
          type="button"
          onClick={onContinue}
          className="inline-flex shrink-0 items-center gap-1.5 rounded-md border border-accent/60 px-3 py-1.5 text-sm font-medium text-accent hover:bg-accent hover:text-accent-ink"
        >
          <Play aria-hidden className="h-3.5 w-3.5" />
          Continue
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-6 py-4">
        {messages.isPending ? (
          <div className="flex justify-center py-8">
            <Spinner label="Loading messages" className="h-5 w-5 text-accent" />
          </div>
        ) : messages.isError ? (
          <ErrorState title="Messages could not be read" message={errorText(messages.error)} onRetry={() => void messages.refetch()} />
        ) : (messages.data ?? []).length === 0 ? (
          <p className="py-8 text-center text-sm text-ink-muted">No messages in this chat</p>
        ) : (
          <ol className="mx-auto flex max-w-3xl flex-col gap-3">
            {(messages.data ?? []).map((m) =>
              m.role === "user" ? (
                <li key={m.id} className="flex justify-end">
                  <div className="max-w-[85%] whitespace-pre-wrap break-words rounded-lg bg-accent px-3 py-2 text-sm text-accent-ink">{m.content}</div>
                </li>
              ) : (
                <li key={m.id} className="flex flex-col items-start gap-1">
                  <div className="max-w-[95%] rounded-lg border border-edge bg-panel px-3 py-2">
                    <MarkdownAnswer content={m.content} />
                  </div>
                  {m.provider ? <span className="px-1 text-[11px] text-ink-faint">{`via ${m.provider}`}</span> : null}
                </li>
              ),
            )}
          </ol>
        )}
      </div>
    </>
  );
}
