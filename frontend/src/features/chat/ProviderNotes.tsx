import { AlertTriangle, Settings, Sparkles, Zap } from "lucide-react";
import { useSettingsStore } from "@/state/settingsStore";
import { useChatStore } from "@/state/chatStore";
import { isChatConfigured } from "@/state/providers";
import { useProviders } from "@/state/useProviders";

export const DEFAULT_NOT_CONFIGURED_TEXT = "Install Claude Code CLI or add an API key to enable chat.";

/**
 * Whether the chat can answer. An empty provider list means the program has not
 * answered yet, so the panel does not flash "not configured" while it loads.
 */
export function useChatConfigured(): boolean {
  const { providers } = useProviders();
  return providers.length === 0 || isChatConfigured(providers);
}

export function NotConfiguredNote({ hint = DEFAULT_NOT_CONFIGURED_TEXT }: { hint?: string }) {
  const openSettings = useSettingsStore((s) => s.openSettings);
  return (
    <div className="m-3 flex flex-col items-center gap-2 rounded-lg border border-edge bg-panel-raised p-4 text-center">
      <AlertTriangle aria-hidden className="h-6 w-6 text-warn" />
      <p className="font-semibold text-ink">AI Advisor not configured</p>
      <p className="text-sm text-ink-muted">{hint}</p>
      <button
        type="button"
        onClick={openSettings}
        className="mt-1 inline-flex items-center gap-1.5 rounded-md bg-accent px-3 py-1.5 text-sm font-medium text-accent-ink hover:bg-accent-strong"
      >
        <Settings aria-hidden className="h-4 w-4" />
        Open Settings
      </button>
    </div>
  );
}

export interface ProviderNotesProps {
  /** The hint under "AI Advisor not configured". */
  notConfiguredText?: string;
  /** A conversation of its own passes its rate-limit note; the shared chat's by default. */
  rateLimitFallback?: string | null;
}

/** The notes above a chat: not configured, the free-upgrade offer, an automatic upgrade, a rate-limited answer. */
export function ProviderNotes({ notConfiguredText, rateLimitFallback }: ProviderNotesProps) {
  const configured = useChatConfigured();
  const { selected } = useProviders();
  const lastAutoSwitch = useSettingsStore((s) => s.lastAutoSwitch);
  const openSettings = useSettingsStore((s) => s.openSettings);
  const sharedFallback = useChatStore((s) => s.rateLimitFallback);
  const fallback = rateLimitFallback === undefined ? sharedFallback : rateLimitFallback;

  if (!configured) return <NotConfiguredNote hint={notConfiguredText} />;

  const note = "flex items-center gap-2 px-3 py-1.5 text-xs";
  return (
    <div role="status" aria-live="polite" className="empty:hidden">
      {lastAutoSwitch ? (
        <p className={`${note} bg-good/10 text-good`}>
          <Sparkles aria-hidden className="h-3.5 w-3.5 shrink-0" />
          Upgraded! Now using a better AI provider.
        </p>
      ) : selected === "rag" ? (
        <p className={`${note} bg-accent/10 text-ink-muted`}>
          <Zap aria-hidden className="h-3.5 w-3.5 shrink-0 text-accent" />
          <span>
            Get better AI responses for free —{" "}
            <button
              type="button"
              onClick={openSettings}
              className="font-medium text-accent underline underline-offset-2 hover:text-accent-strong"
            >
              Install in Settings
            </button>
          </span>
        </p>
      ) : null}
      {fallback ? (
        <p className={`${note} bg-warn/10 text-warn`}>
          <AlertTriangle aria-hidden className="h-3.5 w-3.5 shrink-0" />
          {`Rate limited — this response used ${fallback} instead.`}
        </p>
      ) : null}
    </div>
  );
}
