import { useEffect, useState, type CSSProperties } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { Moon, RefreshCw, Settings, Sun } from "lucide-react";
import { errorText } from "@/bridge";
import { useSettingsStore } from "@/state/settingsStore";
import { refreshAccount, useAccount, useMainCharacterKey, useSyncError } from "@/state/useAccount";
import { useThemeStore } from "@/state/themeStore";
import { classColor } from "@/lib/classColors";
import { formatRelativeTime } from "@/lib/format";
import { IconButton } from "@/components/Button";
import { LogoMark } from "@/components/LogoMark";
import { PhaseBadge } from "./PhaseBadge";
import { characterDetails, mainCharacterOf } from "./mainCharacter";

/** Re-renders every half minute so relative times stay true. */
function useNow(intervalMs = 30_000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

export function Header() {
  return (
    <header className="flex h-14 shrink-0 items-center gap-4 border-b border-edge bg-panel px-4">
      <div className="flex shrink-0 items-center gap-3">
        <LogoMark />
        <div className="flex flex-col leading-tight">
          <span className="font-display text-lg font-semibold tracking-wide text-ink">Velmora</span>
          <span className="text-[10px] font-semibold uppercase tracking-[0.18em] text-ink-faint">TBC Classic</span>
        </div>
        <PhaseBadge />
      </div>
      <div className="flex min-w-0 flex-1 items-center justify-end gap-2">
        <MainCharacterLine />
        <SyncButton />
        <ThemeButton />
        <IconButton label="Settings" data-tour="settings" onClick={() => useSettingsStore.getState().openSettings()}>
          <Settings aria-hidden className="h-[18px] w-[18px]" />
        </IconButton>
      </div>
    </header>
  );
}

function MainCharacterLine() {
  const account = useAccount();
  const mainKey = useMainCharacterKey();

  const character = mainCharacterOf(account, mainKey);
  if (!character) return null;
  const colour = classColor(character.class);
  return (
    <p className="mr-2 flex min-w-0 items-baseline gap-1.5 truncate text-sm" title={[character.name, ...characterDetails(character)].join(" • ")}>
      <span
        className="class-tinted shrink-0 font-semibold"
        style={colour ? ({ "--class-color": colour } as CSSProperties) : undefined}
      >
        {character.name || "Unknown"}
      </span>
      {characterDetails(character).map((part, i) => (
        <span key={i} className="truncate text-ink-muted">
          <span aria-hidden className="mr-1.5 text-ink-faint">
            •
          </span>
          {part}
        </span>
      ))}
    </p>
  );
}

function SyncButton() {
  const client = useQueryClient();
  const lastSync = useAccount()?.lastSync ?? 0;
  const syncError = useSyncError();
  const [busy, setBusy] = useState(false);
  const now = useNow();

  const refresh = async () => {
    setBusy(true);
    try {
      await refreshAccount(client);
    } catch (e) {
      toast.error("Sync failed", { description: errorText(e), duration: 6000 });
    } finally {
      setBusy(false);
    }
  };

  const when = lastSync > 0 ? formatRelativeTime(lastSync, now) : "never";
  return (
    <button
      type="button"
      title="Click to refresh"
      onClick={() => void refresh()}
      disabled={busy}
      className={`inline-flex shrink-0 items-center gap-1.5 rounded-md border border-edge px-2.5 py-1 text-xs transition-colors hover:border-accent/60 hover:text-ink disabled:cursor-wait ${
        syncError ? "text-bad" : "text-ink-muted"
      }`}
    >
      <RefreshCw aria-hidden className={`h-3.5 w-3.5 ${busy ? "animate-spin motion-reduce:animate-none" : ""}`} />
      {`Synced ${when}`}
    </button>
  );
}

function ThemeButton() {
  const theme = useThemeStore((s) => s.theme);
  const toggle = useThemeStore((s) => s.toggleTheme);
  const label = theme === "dark" ? "Switch to light mode" : "Switch to dark mode";
  return (
    <IconButton label={label} onClick={toggle}>
      {theme === "dark" ? <Sun aria-hidden className="h-[18px] w-[18px]" /> : <Moon aria-hidden className="h-[18px] w-[18px]" />}
    </IconButton>
  );
}
