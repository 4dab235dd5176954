import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { CircleCheck, Download, FolderOpen, HardDrive, Rocket, RotateCw, User } from "lucide-react";
import { call, errorText } from "@/bridge";
import type { WoWInstallation } from "@/bridge";
import { hasCharacters } from "@/state/account";
import { queries } from "@/state/queries";
import { refreshAccount } from "@/state/useAccount";
import { Button } from "@/components/Button";
import { Spinner } from "@/components/Spinner";
import { ScreenFrame } from "@/components/ScreenFrame";
import { RELOAD_HINT, useAddonInstall, useAddonStatus } from "@/features/addon";
import { StepIndicator } from "./StepIndicator";
import { counted, folderName, installationSummary, preferredInstallation } from "./setupText";

type Step = "detecting" | "path" | "select" | "addon" | "ready";

const STEP_INDEX: Record<Step, number> = { detecting: 0, path: 0, select: 0, addon: 1, ready: 2 };

/** First run: find the game folder, make sure the addon has written data, then load it. */
export function SetupScreen() {
  const client = useQueryClient();
  const [step, setStep] = useState<Step>("detecting");
  const [installations, setInstallations] = useState<WoWInstallation[]>([]);
  const [path, setPath] = useState("");
  const [typedPath, setTypedPath] = useState("");
  const [accounts, setAccounts] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const started = useRef(false);

  const checkAccounts = async () => {
    const found = (await call("GetDetectedAccounts")) ?? [];
    setAccounts(found);
    setStep(found.length > 0 ? "ready" : "addon");
    return found;
  };

  const choosePath = async (chosen: string) => {
    setPath(chosen);
    setTypedPath(chosen);
    setError(null);
    setBusy(true);
    try {
      await call("SetWoWPath", chosen);
      // Another folder, another account: read on Launch, so the player sees the ready step first.
      void client.invalidateQueries({ queryKey: queries.account().queryKey, refetchType: "none" });
      await checkAccounts();
    } catch (e) {
      setError(errorText(e));
      setStep("addon");
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      let found: WoWInstallation[];
      try {
        found = (await call("DetectAllWoWInstallations")) ?? [];
      } catch (e) {
        console.warn("game installations could not be searched", e);
        setStep("path");
        return;
      }
      if (found.length === 0) {
        setStep("path");
        return;
      }
      const preferred = preferredInstallation(found);
      if (preferred) {
        await choosePath(preferred.path);
        return;
      }
      setInstallations(found);
      setStep("select");
    })();
    // Runs once on entry; choosePath only uses setters, the bridge and the query client.
  }, []);

  const browse = async () => {
    setError(null);
    try {
      const chosen = await call("SelectDirectory");
      if (chosen) await choosePath(chosen);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const checkAgain = async () => {
    setError(null);
    setBusy(true);
    try {
      const found = await checkAccounts();
      if (found.length === 0) setError("No character data found yet. Make sure you logged in and typed /orvane");
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const launch = async () => {
    setError(null);
    setBusy(true);
    try {
      // An account with characters moves the page on to the main layout.
      if (!hasCharacters(await refreshAccount(client))) setError("Failed to load data");
    } catch (e) {
      setError(errorText(e) || "Failed to load data");
    } finally {
      setBusy(false);
    }
  };

  const pathField = (
    <PathField
      value={typedPath}
      onChange={setTypedPath}
      onBrowse={() => void browse()}
      onSubmit={typedPath.trim() && typedPath.trim() !== path ? () => void choosePath(typedPath.trim()) : undefined}
      disabled={busy}
    />
  );

  return (
    <ScreenFrame
      title="Velmora"
      subtitle="AI-powered gold making assistant for WoW TBC Classic"
      widthClass="max-w-xl"
      footer="Supports Auctionator, TSM, and Auctioneer for price data"
    >
      <StepIndicator current={STEP_INDEX[step]} loading={step === "detecting" || busy} />

      {step === "detecting" ? (
        <div className="flex items-center justify-center gap-3 py-8 text-sm text-ink-muted">
          <Spinner className="h-5 w-5 text-accent" />
          Looking for your WoW installation...
        </div>
      ) : null}

      {step === "select" ? (
        <section aria-labelledby="setup-select">
          <h2 id="setup-select" className="font-display text-xl text-ink">
            Select WoW Installation
          </h2>
          <p className="mt-1 text-sm text-ink-muted">
            {`Found ${installations.length} WoW installation${installations.length > 1 ? "s" : ""}:`}
          </p>
          <ul className="mt-4 space-y-2">
            {installations.map((installation) => (
              <li key={installation.path}>
                <button
                  type="button"
                  disabled={busy}
                  onClick={() => void choosePath(installation.path)}
                  className="flex w-full items-start gap-3 rounded-lg border border-edge bg-panel-raised/50 p-3 text-left transition-colors hover:border-accent/60 hover:bg-panel-raised disabled:cursor-wait"
                >
                  <HardDrive aria-hidden className="mt-0.5 h-5 w-5 shrink-0 text-accent" />
                  <span className="min-w-0 flex-1">
                    <span className="flex flex-wrap items-center gap-2">
                      <span className="font-medium text-ink">{folderName(installation.path)}</span>
                      {installation.hasAddon ? (
                        <span className="rounded-full bg-good/15 px-2 py-0.5 text-[11px] font-semibold text-good">Addon installed</span>
                      ) : null}
                    </span>
                    <span className="mt-0.5 block break-all font-mono text-xs text-ink-faint">{installation.path}</span>
                    <span className="mt-1 block text-xs text-ink-muted">{installationSummary(installation)}</span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
          <Button variant="ghost" className="mt-3 w-full" onClick={() => void browse()} disabled={busy}>
            <FolderOpen aria-hidden className="h-4 w-4" />
            Browse for different folder...
          </Button>
        </section>
      ) : null}

      {step === "path" ? (
        <section aria-labelledby="setup-path">
          <h2 id="setup-path" className="font-display text-xl text-ink">
            WoW Installation Not Found
          </h2>
          <p className="mt-1 text-sm text-ink-muted">
            We couldn't automatically find your WoW installation. Please select your WoW folder manually.
          </p>
          <div className="mt-4">{pathField}</div>
          <p className="mt-2 text-xs text-ink-faint">
            {'Look for the folder containing "WTF" subfolder (e.g., World of Warcraft/_anniversary_)'}
          </p>
        </section>
      ) : null}

      {step === "addon" ? (
        <section aria-labelledby="setup-addon">
          {pathField}
          {path ? (
            <p className="mt-2 flex items-center gap-1.5 text-sm text-good">
              <CircleCheck aria-hidden className="h-4 w-4" />
              WoW installation found
            </p>
          ) : null}
          <h2 id="setup-addon" className="mt-5 font-display text-xl text-ink">
            Addon Setup Required
          </h2>
          <p className="mt-1 text-sm text-ink-muted">WoW found, but no character data detected. Complete these steps:</p>
          <ol className="mt-3 space-y-2 text-sm text-ink">
            <AddonStep number={1}>
              <InstallAddonStep key={path} />
            </AddonStep>
            <AddonStep number={2}>Launch WoW and log into a character</AddonStep>
            <AddonStep number={3}>
              Type <code className="rounded bg-panel-raised px-1 font-mono text-xs">/orvane</code> in chat to sync
            </AddonStep>
            <AddonStep number={4}>
              Type <code className="rounded bg-panel-raised px-1 font-mono text-xs">/reload</code> or log out to save
            </AddonStep>
          </ol>
          <Button variant="primary" className="mt-5 w-full" onClick={() => void checkAgain()} disabled={busy}>
            {busy ? <Spinner className="h-4 w-4" /> : <RotateCw aria-hidden className="h-4 w-4" />}
            Check Again
          </Button>
        </section>
      ) : null}

      {step === "ready" ? (
        <section aria-labelledby="setup-ready">
          <h2 id="setup-ready" className="flex items-center gap-2 font-display text-xl text-ink">
            <CircleCheck aria-hidden className="h-5 w-5 text-good" />
            Ready to Go!
          </h2>
          <p className="mt-1 text-sm text-ink-muted">{`Found character data from ${counted(accounts.length, "WoW account")}:`}</p>
          <ul className="mt-3 flex flex-wrap gap-2">
            {accounts.map((account) => (
              <li key={account} className="inline-flex items-center gap-1.5 rounded-full border border-edge bg-panel-raised px-3 py-1 text-sm text-ink">
                <User aria-hidden className="h-3.5 w-3.5 text-accent" />
                {account}
              </li>
            ))}
          </ul>
          <Button variant="primary" className="mt-6 w-full !py-2.5" onClick={() => void launch()} disabled={busy} autoFocus>
            {busy ? <Spinner className="h-4 w-4" /> : <Rocket aria-hidden className="h-4 w-4" />}
            Launch Velmora
          </Button>
        </section>
      ) : null}

      {error ? (
        <p role="alert" className="mt-4 break-words rounded-md border border-bad/30 bg-bad/10 px-3 py-2 text-sm text-bad">
          {error}
        </p>
      ) : null}
    </ScreenFrame>
  );
}

/** The first step of the add-on set-up: Velmora puts its add-on into the chosen game folder. */
function InstallAddonStep() {
  const { status } = useAddonStatus();
  const { state, install } = useAddonInstall();

  const current = status?.installed === true && !status.updateAvailable;
  if (state.phase === "installed" || (current && state.phase === "idle")) {
    return (
      <span className="block">
        <span className="inline-flex items-center gap-1.5 font-medium text-good">
          <CircleCheck aria-hidden className="h-4 w-4" />
          Addon installed
        </span>
        <span className="mt-0.5 block text-xs text-ink-muted">{RELOAD_HINT}</span>
      </span>
    );
  }
  const label = status?.updateAvailable ? "Update Addon" : "Install Addon";
  return (
    <span className="block">
      Install the <code className="rounded bg-panel-raised px-1 font-mono text-xs">VelmoraCompanion</code> addon into{" "}
      <span className="font-mono text-xs text-ink-muted">Interface\AddOns</span>
      <span className="mt-2 flex">
        <Button className="!px-3 !py-1 text-xs" onClick={() => void install()} disabled={state.phase === "installing"}>
          {state.phase === "installing" ? <Spinner className="h-3.5 w-3.5" /> : <Download aria-hidden className="h-3.5 w-3.5" />}
          {label}
        </Button>
      </span>
      {state.phase === "failed" ? (
        <span role="alert" className="mt-1 block break-words text-xs text-bad">
          {state.error}
        </span>
      ) : null}
    </span>
  );
}

function AddonStep({ number, children }: { number: number; children: ReactNode }) {
  return (
    <li className="flex gap-3">
      <span className="flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-accent/15 text-[11px] font-semibold text-accent">
        {number}
      </span>
      <span className="min-w-0">{children}</span>
    </li>
  );
}

interface PathFieldProps {
  value: string;
  onChange: (value: string) => void;
  onBrowse: () => void;
  /** Present when the typed folder differs from the one in use. */
  onSubmit?: () => void;
  disabled: boolean;
}

function PathField({ value, onChange, onBrowse, onSubmit, disabled }: PathFieldProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit?.();
  };
  return (
    <form onSubmit={submit}>
      <label htmlFor="wow-path" className="mb-1.5 block text-sm font-medium text-ink">
        WoW Installation Path
      </label>
      <div className="flex gap-2">
        <input
          id="wow-path"
          type="text"
          value={value}
          onChange={(e) => onChange(e.target.value)}
          placeholder="C:\Program Files (x86)\World of Warcraft\_anniversary_"
          spellCheck={false}
          className="min-w-0 flex-1 rounded-md border border-edge bg-page px-3 py-2 font-mono text-xs text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
        />
        <Button onClick={onBrowse} disabled={disabled}>
          <FolderOpen aria-hidden className="h-4 w-4" />
          Browse
        </Button>
      </div>
      {onSubmit ? (
        <Button type="submit" variant="primary" className="mt-2 w-full" disabled={disabled}>
          Use This Folder
        </Button>
      ) : null}
    </form>
  );
}
