import { useEffect, useId, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useMutation, useQuery } from "@tanstack/react-query";
import { Check, Eye, EyeOff } from "lucide-react";
import { call, errorText, type Character, type ProviderInfo } from "@/bridge";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { Spinner } from "@/components/Spinner";
import { classColor } from "@/lib/classColors";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { DEFAULT_RAG_URL, PROVIDER_BADGES } from "@/state/providers";
import { mutations, queries } from "@/state/queries";
import { useSettingsStore } from "@/state/settingsStore";
import { useAccount, useMainCharacterKey } from "@/state/useAccount";
import { useProviders } from "@/state/useProviders";
import { titleCase } from "@/lib/format";
import { GeminiInstallDialog } from "./GeminiInstallDialog";

/** The settings dialog, shown while the settings state says it is open. */
export function SettingsDialog() {
  const isOpen = useSettingsStore((s) => s.isSettingsOpen);
  const close = useSettingsStore((s) => s.closeSettings);
  const [installingGemini, setInstallingGemini] = useState(false);

  if (!isOpen) return null;
  return (
    <>
      <Dialog
        open={!installingGemini}
        onClose={close}
        title="Settings"
        closeLabel="Close settings"
        widthClass="max-w-2xl"
        footer={
          <Button variant="primary" onClick={close}>
            Done
          </Button>
        }
      >
        <SettingsContent onInstallGemini={() => setInstallingGemini(true)} />
      </Dialog>
      <GeminiInstallDialog open={installingGemini} onClose={() => setInstallingGemini(false)} />
    </>
  );
}

/** The settings are read again each time the dialog opens: the program may have found a provider meanwhile. */
function useSettingsOnOpen() {
  const reads = [
    useQuery({ ...queries.providers(), refetchOnMount: "always" }),
    useQuery({ ...queries.selectedProvider(), refetchOnMount: "always" }),
    useQuery({ ...queries.serviceURL(), refetchOnMount: "always" }),
    useQuery({ ...queries.mainCharacter(), refetchOnMount: "always" }),
  ];
  const failed = reads.find((read) => read.error);
  return { loading: reads[0]!.isPending, loadError: failed ? errorText(failed.error) : null };
}

function SettingsContent({ onInstallGemini }: { onInstallGemini: () => void }) {
  const { loading, loadError } = useSettingsOnOpen();
  const { providers } = useProviders();
  const apiNames = useMemo(() => providers.filter((p) => p.isApi).map((p) => p.name), [providers]);
  const storedKeys = useQuery({ ...queries.apiKeys(apiNames), enabled: apiNames.length > 0 }).data ?? {};

  if (loading && providers.length === 0) {
    return (
      <div className="flex justify-center py-8 text-ink-muted">
        <Spinner className="h-5 w-5" label="Loading settings" />
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-6">
      {loadError ? (
        <p role="alert" className="rounded-md border border-bad/40 bg-bad/10 px-3 py-2 text-sm text-bad">
          {loadError}
        </p>
      ) : null}
      <MainCharacterSection />
      <FreeProvidersSection providers={providers.filter((p) => !p.isApi)} onInstallGemini={onInstallGemini} />
      <APIProvidersSection providers={providers.filter((p) => p.isApi)} storedKeys={storedKeys} />
      <DesktopSection />
      <TutorialSection />
      <ServiceURLSection />
    </div>
  );
}

function Section({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <div>
        <h3 className="font-display text-sm tracking-wide text-accent">{title}</h3>
        {description ? <p className="text-xs text-ink-muted">{description}</p> : null}
      </div>
      {children}
    </section>
  );
}

function Badge({ name }: { name: string }) {
  const text = PROVIDER_BADGES[name];
  if (!text) return null;
  return (
    <span className="shrink-0 rounded-full border border-accent/40 bg-accent/10 px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wide text-accent">
      {text}
    </span>
  );
}

function InlineError({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="text-xs text-bad">
      {text}
    </p>
  );
}

const colorOf = (character: Character) => classColor(character.class);

function MainCharacterSection() {
  const characters = useAccount()?.characters;
  const mainCharacter = useMainCharacterKey();
  const setMainCharacter = useMutation(mutations.setMainCharacter());
  const [error, setError] = useState<string | null>(null);

  const entries = Object.entries(characters ?? {}) as [string, Character][];
  if (entries.length === 0) return null;

  const choose = (key: string) => {
    setError(null);
    setMainCharacter.mutate(key, { onError: (e) => setError(errorText(e)) });
  };

  return (
    <Section title="Main Character" description="Displayed in the header. Used as context for AI advice.">
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {entries.map(([key, character]) => {
          const chosen = key === mainCharacter;
          return (
            <button
              key={key}
              type="button"
              aria-pressed={chosen}
              onClick={() => choose(key)}
              className={`flex items-center gap-3 rounded-lg border px-3 py-2 text-left transition-colors ${
                chosen ? "border-accent bg-accent/10" : "border-edge bg-panel-raised hover:border-accent/60"
              }`}
            >
              <span
                aria-hidden
                className="h-2.5 w-2.5 shrink-0 rounded-full bg-ink-faint"
                style={colorOf(character) ? { backgroundColor: colorOf(character) } : undefined}
              />
              <div className="min-w-0 flex-1">
                {/* Class colours are made for dark backgrounds (the priest's is white); parchment keeps the ink colour. */}
                <p
                  className="truncate font-medium text-ink dark:text-(--class-color)"
                  style={{ "--class-color": colorOf(character) ?? "var(--ink)" } as CSSProperties}
                >
                  {character.name}
                </p>
                <p className="truncate text-xs text-ink-muted">
                  {`${character.level} ${titleCase(character.class)}`}{" "}
                  <span className="text-ink-faint">{`• ${character.realm}`}</span>
                </p>
              </div>
              {chosen ? <Check aria-label="Main character" className="h-4 w-4 shrink-0 text-accent" /> : null}
            </button>
          );
        })}
      </div>
      <InlineError text={error} />
    </Section>
  );
}

function FreeProvidersSection({ providers, onInstallGemini }: { providers: ProviderInfo[]; onInstallGemini: () => void }) {
  const { selected } = useProviders();
  const selectProvider = useMutation(mutations.selectProvider());
  const [error, setError] = useState<string | null>(null);

  const choose = (name: string) => {
    setError(null);
    selectProvider.mutate(name, { onError: (e) => setError(errorText(e)) });
  };

  return (
    <Section title="AI Provider (Free)" description="No API key required. Use existing CLI tools or the hosted service.">
      <div className="flex flex-col gap-2">
        {providers.map((p) => {
          const active = p.name === selected;
          return (
            <div
              key={p.name}
              className={`flex items-center gap-2 rounded-lg border pr-2 transition-colors ${
                active ? "border-accent bg-accent/10" : "border-edge bg-panel-raised"
              }`}
            >
              <button
                type="button"
                aria-pressed={active}
                disabled={!p.installed}
                onClick={() => choose(p.name)}
                className="flex min-w-0 flex-1 items-center gap-3 rounded-lg px-3 py-2 text-left enabled:hover:bg-panel disabled:cursor-default"
              >
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-medium text-ink">{p.label}</span>
                    <Badge name={p.name} />
                  </div>
                  <p className="text-xs text-ink-muted">{p.description}</p>
                </div>
                {p.installed ? (
                  <Check aria-label="Installed" className="h-4 w-4 shrink-0 text-good" />
                ) : p.name === "gemini" ? null : (
                  <span className="shrink-0 text-xs text-ink-faint">Not installed</span>
                )}
              </button>
              {!p.installed && p.name === "gemini" ? (
                <Button variant="primary" className="px-3 py-1" onClick={onInstallGemini}>
                  Install
                </Button>
              ) : null}
            </div>
          );
        })}
      </div>
      <InlineError text={error} />
    </Section>
  );
}

function APIProvidersSection({ providers, storedKeys }: { providers: ProviderInfo[]; storedKeys: Record<string, string> }) {
  return (
    <Section title="API Providers" description="Use cloud APIs - requires API key and usage costs.">
      <div className="flex flex-col gap-2">
        {providers.map((p) => (
          <APIProviderRow key={p.name} provider={p} storedKey={storedKeys[p.name] ?? ""} />
        ))}
      </div>
    </Section>
  );
}

function APIProviderRow({ provider, storedKey }: { provider: ProviderInfo; storedKey: string }) {
  const { selected } = useProviders();
  const selectProvider = useMutation(mutations.selectProvider());
  const saveKey = useMutation(mutations.saveAPIKey());
  const [key, setKey] = useState("");
  const [revealed, setRevealed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const edited = useRef(false);

  // The stored key arrives after the row is shown; it never overwrites what the user typed.
  useEffect(() => {
    if (!edited.current) setKey(storedKey);
  }, [storedKey]);

  const active = provider.name === selected;
  const labelId = `api-provider-${provider.name}`;

  const save = () => {
    setError(null);
    saveKey.mutate(
      { provider: provider.name, key },
      {
        onSuccess: () => {
          edited.current = false;
        },
        onError: (e) => setError(errorText(e)),
      },
    );
  };

  const use = () => {
    setError(null);
    selectProvider.mutate(provider.name, { onError: (e) => setError(errorText(e)) });
  };

  return (
    <div
      role="group"
      aria-labelledby={labelId}
      className={`flex flex-col gap-2 rounded-lg border px-3 py-2 ${active ? "border-accent bg-accent/10" : "border-edge bg-panel-raised"}`}
    >
      <div className="flex items-center gap-2">
        <span id={labelId} className="font-medium text-ink">
          {provider.label}
        </span>
        <Badge name={provider.name} />
        <span className="flex-1" />
        <Button
          variant={active ? "primary" : "secondary"}
          className="px-3 py-1 text-xs"
          aria-pressed={active}
          disabled={active || !provider.hasApiKey}
          onClick={use}
        >
          {active ? "Active" : "Use"}
        </Button>
      </div>
      <form
        className="flex items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <div className="relative min-w-0 flex-1">
          <input
            type={revealed ? "text" : "password"}
            value={key}
            onChange={(e) => {
              edited.current = true;
              setKey(e.target.value);
            }}
            placeholder={`Enter ${provider.label} API key`}
            aria-label={`${provider.label} API key`}
            autoComplete="off"
            spellCheck={false}
            className="w-full rounded-md border border-edge bg-page py-1.5 pr-9 pl-2 font-mono text-xs text-ink placeholder:font-sans placeholder:text-ink-faint focus:border-accent focus:outline-none"
          />
          <button
            type="button"
            aria-label={revealed ? `Hide ${provider.label} API key` : `Show ${provider.label} API key`}
            aria-pressed={revealed}
            onClick={() => setRevealed((r) => !r)}
            className="absolute inset-y-0 right-0 flex w-8 items-center justify-center text-ink-faint hover:text-ink"
          >
            {revealed ? <EyeOff aria-hidden className="h-3.5 w-3.5" /> : <Eye aria-hidden className="h-3.5 w-3.5" />}
          </button>
        </div>
        <Button type="submit" className="px-3 py-1.5 text-xs" disabled={saveKey.isPending}>
          {saveKey.isPending ? "..." : "Save"}
        </Button>
      </form>
      {provider.hasApiKey ? (
        <p className="flex items-center text-xs text-good">
          <Check aria-hidden className="h-3.5 w-3.5" /> API key configured
        </p>
      ) : null}
      <InlineError text={error} />
    </div>
  );
}

function DesktopSection() {
  // null while the program is asked; the entry it keeps is the truth, not a stored setting.
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const id = useId();

  useEffect(() => {
    let live = true;
    call("GetStartWithSession").then(
      (on) => {
        if (live) setEnabled(on === true);
      },
      (e: unknown) => {
        if (!live) return;
        setEnabled(false);
        setError(errorText(e));
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const toggle = async () => {
    if (enabled === null || saving) return;
    const next = !enabled;
    setEnabled(next);
    setSaving(true);
    setError(null);
    try {
      await call("SetStartWithSession", next);
    } catch (e) {
      setEnabled(!next);
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Section title="Desktop">
      <div className="flex items-center gap-3 rounded-lg border border-edge bg-panel-raised px-3 py-2">
        <div className="min-w-0 flex-1">
          <label htmlFor={`${id}-switch`} className="font-medium text-ink">
            Start Velmora when you log in
          </label>
          <p id={`${id}-description`} className="text-xs text-ink-muted">
            Opens minimised to the tray when your desktop session starts.
          </p>
        </div>
        <Switch
          id={`${id}-switch`}
          describedBy={`${id}-description`}
          checked={enabled === true}
          busy={enabled === null || saving}
          onToggle={() => void toggle()}
        />
      </div>
      <InlineError text={error} />
    </Section>
  );
}

/**
 * An on/off switch. While `busy` it stays focusable (a disabled button would
 * drop the keyboard focus mid-change) but ignores presses.
 */
function Switch({
  id,
  describedBy,
  checked,
  busy,
  onToggle,
}: {
  id: string;
  describedBy: string;
  checked: boolean;
  busy: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      id={id}
      type="button"
      role="switch"
      aria-checked={checked}
      aria-describedby={describedBy}
      aria-disabled={busy || undefined}
      onClick={() => {
        if (!busy) onToggle();
      }}
      className={`relative inline-flex h-6 w-11 shrink-0 items-center rounded-full border transition-colors aria-disabled:cursor-wait aria-disabled:opacity-60 motion-reduce:transition-none ${
        checked ? "border-accent bg-accent" : "border-ink-faint bg-page"
      }`}
    >
      <span
        aria-hidden
        className={`inline-block h-4 w-4 rounded-full shadow-sm transition-transform motion-reduce:transition-none ${
          checked ? "translate-x-[22px] bg-accent-ink" : "translate-x-[3px] bg-ink-muted"
        }`}
      />
    </button>
  );
}

function TutorialSection() {
  const close = useSettingsStore((s) => s.closeSettings);
  const reset = useOnboardingStore((s) => s.reset);
  return (
    <Section title="Tutorial">
      <div>
        <Button
          onClick={() => {
            reset();
            close();
          }}
        >
          Show Tutorial Again
        </Button>
      </div>
    </Section>
  );
}

function ServiceURLSection() {
  const ragURL = useQuery(queries.serviceURL()).data || DEFAULT_RAG_URL;
  const saveURL = useMutation(mutations.saveServiceURL());
  const saving = saveURL.isPending;
  const [url, setURL] = useState(ragURL);
  const [error, setError] = useState<string | null>(null);
  const edited = useRef(false);

  useEffect(() => {
    if (!edited.current) setURL(ragURL);
  }, [ragURL]);

  const save = async () => {
    const next = url.trim();
    setError(null);
    try {
      await saveURL.mutateAsync(next);
      edited.current = false;
      // The program signs out of the old address: its token never goes to another.
      if (next !== ragURL && useAuthStore.getState().isAuthenticated) useAuthStore.getState().signedOut();
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <Section title="Service URL" description="Backend service for Groq Service and knowledge base">
      <form
        className="flex items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <input
          type="url"
          value={url}
          onChange={(e) => {
            edited.current = true;
            setURL(e.target.value);
          }}
          placeholder={DEFAULT_RAG_URL}
          aria-label="Service URL"
          spellCheck={false}
          className="min-w-0 flex-1 rounded-md border border-edge bg-page px-2 py-1.5 font-mono text-xs text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
        />
        <Button type="submit" className="px-3 py-1.5 text-xs" disabled={saving || url.trim() === ""}>
          {saving ? "..." : "Save"}
        </Button>
      </form>
      <InlineError text={error} />
    </Section>
  );
}
