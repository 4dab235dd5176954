import { useMemo, useState, type FormEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowDownUp, Filter, PlugZap, Search, ShieldAlert, Star, UserRound, X } from "lucide-react";
import { errorText } from "@/bridge";
import { queries } from "@/state/queries";
import { useAccount, useMainCharacterKey } from "@/state/useAccount";
import { useSettingsStore } from "@/state/settingsStore";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { ErrorState } from "@/components/ErrorState";
import { LoadingState, Spinner } from "@/components/Spinner";
import { ChatPanel } from "@/features/chat";
import { EncounterView } from "./EncounterView";
import { FightAnalysis } from "./FightAnalysis";
import { ParseList } from "./ParseList";
import {
  CLASS_NAMES,
  DEFAULT_EXPANSION,
  EXPANSIONS,
  REGIONS,
  ZONE_SORT_LABELS,
  nextZoneSort,
  raidChatContext,
  realmSlug,
  zoneName as zoneNameOf,
  type Metric,
  type ZoneSort,
} from "./raid";
import { titleCase } from "@/lib/format";
import { useRaidChat } from "./useRaidChat";
import { encounterDetail, encounterParses, groupByZone, zoneIndex, type EncounterParse, type Kill } from "./wcl";

type Mode = "main" | "search" | "filter";

interface Subject {
  name: string;
  realm: string;
  region: string;
  className?: string;
  spec?: string;
}

const CHAT_WIDTH = 320;
const SUGGESTIONS = ["Improve DPS", "Best rotation", "Gear upgrades", "Compare to top"] as const;

export default function RaidAdvisorView() {
  const health = useQuery(queries.wclHealth());

  if (health.isPending) {
    return (
      <div className="flex h-full items-center justify-center">
        <Spinner label="Checking Warcraft Logs" className="h-6 w-6 text-accent" />
      </div>
    );
  }
  if (health.isError || !health.data?.connected) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
        <PlugZap aria-hidden className="h-12 w-12 text-ink-faint" />
        <h1 className="font-display text-xl text-ink">Warcraft Logs Not Connected</h1>
        <p className="max-w-md text-sm text-ink-muted">The Raid Advisor needs Warcraft Logs API credentials to fetch your parse data.</p>
        <p className="text-xs text-ink-faint">Contact the app developer to configure WCL integration.</p>
      </div>
    );
  }
  return <RaidAdvisor />;
}

function RaidAdvisor() {
  const account = useAccount();
  const mainKey = useMainCharacterKey();
  const openSettings = useSettingsStore((s) => s.openSettings);
  const isCollapsed = useChatLayoutStore((s) => s.isCollapsed);

  const [mode, setMode] = useState<Mode>("main");
  const [source, setSource] = useState<"main" | "search">("main");
  const [metric, setMetric] = useState<Metric>("dps");
  const [sort, setSort] = useState<ZoneSort>("kills");
  const [searched, setSearched] = useState<Subject | null>(null);
  const [form, setForm] = useState({ name: "", realm: "", region: "US" });
  const [expansion, setExpansion] = useState<number>(DEFAULT_EXPANSION);
  const [raidQuery, setRaidQuery] = useState("");
  const [raidFilter, setRaidFilter] = useState<number | null>(null);
  const [chosen, setChosen] = useState<{ parse: EncounterParse; zoneName: string } | null>(null);
  const [fight, setFight] = useState<{ code: string; fightId: number } | null>(null);
  const [chatInput, setChatInput] = useState("");
  const chat = useRaidChat();

  const mainCharacter = mainKey ? account?.characters?.[mainKey] : undefined;
  const mainSubject: Subject | null = mainCharacter
    ? { name: mainCharacter.name, realm: mainCharacter.realm, region: "us", className: titleCase(mainCharacter.class), spec: mainCharacter.spec?.primaryTreeName ?? undefined }
    : null;
  const subject = source === "main" ? mainSubject : searched;

  const zones = useQuery(queries.wclZones(expansion));
  const index = useMemo(() => zoneIndex(zones.data), [zones.data]);
  const parses = useQuery({
    ...queries.wclParses(subject?.region ?? "", realmSlug(subject?.realm ?? ""), subject?.name ?? "", metric),
    enabled: !!subject,
  });
  const encounter = useQuery({
    ...queries.wclEncounterRankings(
      subject?.region ?? "",
      realmSlug(subject?.realm ?? ""),
      subject?.name ?? "",
      chosen?.parse.encounterId ?? 0,
      metric,
    ),
    enabled: !!subject && !!chosen,
  });

  const allParses = useMemo(() => encounterParses(parses.data, index), [parses.data, index]);
  const grouped = useMemo(() => groupByZone(allParses, index, sort, raidFilter), [allParses, index, sort, raidFilter]);
  const detail = useMemo(() => encounterDetail(encounter.data), [encounter.data]);

  const className = subject?.className || (parses.data?.classID ? CLASS_NAMES[parses.data.classID] : undefined);
  const context = raidChatContext(
    subject
      ? {
          characterName: subject.name,
          className,
          metric,
          parse: chosen
            ? {
                encounter: chosen.parse.name,
                zone: chosen.zoneName,
                percentile: chosen.parse.percentile,
                kills: chosen.parse.kills,
                bestAmount: detail.bestAmount ?? chosen.parse.bestAmount,
                recentKills: [...detail.kills]
                  .filter((k) => k.amount !== null)
                  .sort((a, b) => (b.date ?? 0) - (a.date ?? 0))
                  .map((k) => ({ amount: k.amount!, percentile: k.percentile })),
              }
            : null,
        }
      : null,
    mainCharacter?.name,
  );

  const resetView = () => {
    setChosen(null);
    setFight(null);
  };

  const chooseMode = (next: Mode) => {
    setMode(next);
    if (next === "main") {
      setSource("main");
      resetView();
    }
  };

  const submitSearch = (e: FormEvent) => {
    e.preventDefault();
    if (!form.name.trim() || !form.realm.trim()) return;
    setSearched({ name: form.name.trim(), realm: form.realm.trim(), region: form.region.toLowerCase() });
    setSource("search");
    resetView();
  };

  const filteredRaids = (zones.data ?? []).filter((z) => z.name.toLowerCase().includes(raidQuery.trim().toLowerCase()));

  let content;
  if (fight && subject) {
    content = <FightAnalysis code={fight.code} fightId={fight.fightId} characterName={subject.name} onBack={() => setFight(null)} />;
  } else if (chosen && subject) {
    content = encounter.isPending ? (
      <LoadingState />
    ) : encounter.isError ? (
      <ErrorState title="Rankings could not be read" message={errorText(encounter.error)} onRetry={() => void encounter.refetch()} />
    ) : (
      <EncounterView
        parse={chosen.parse}
        zoneName={chosen.zoneName}
        detail={detail}
        characterName={subject.name}
        specAndClass={[chosen.parse.spec || subject.spec, className].filter(Boolean).join(" ") || "Unknown"}
        metric={metric}
        onBack={resetView}
        onOpenKill={(kill: Kill) => kill.reportCode && kill.fightId !== null && setFight({ code: kill.reportCode, fightId: kill.fightId })}
        onAsk={(question) => void chat.send(question, context)}
      />
    );
  } else if (!subject) {
    content =
      source === "main" ? (
        <div className="flex flex-col items-center gap-2 p-10 text-center">
          <UserRound aria-hidden className="h-10 w-10 text-ink-faint" />
          <p className="text-ink">No main character set</p>
          <button type="button" onClick={openSettings} className="text-sm text-accent hover:underline">
            Set a main character in Settings
          </button>
        </div>
      ) : (
        <div className="flex flex-col items-center gap-2 p-10 text-center text-sm text-ink-muted">
          <Search aria-hidden className="h-10 w-10 text-ink-faint" />
          Search for any character to view their parses
        </div>
      );
  } else if (parses.isPending) {
    content = <LoadingState />;
  } else if (parses.isError) {
    content = <ErrorState title="Parses could not be read" message={errorText(parses.error)} onRetry={() => void parses.refetch()} />;
  } else if (grouped.length === 0) {
    content = (
      <div className="flex flex-col items-center gap-2 p-10 text-center">
        <ShieldAlert aria-hidden className="h-10 w-10 text-ink-faint" />
        <p className="text-ink">{`No parses found for ${subject.name}`}</p>
        <p className="text-sm text-ink-muted">Log some raids on Warcraft Logs!</p>
      </div>
    );
  } else {
    content = <ParseList zones={grouped} onOpen={(parse, zone) => setChosen({ parse, zoneName: zone.name })} />;
  }

  const segment = (active: boolean) =>
    `inline-flex items-center gap-1.5 rounded px-2.5 py-1 text-xs transition-colors ${active ? "bg-accent text-accent-ink" : "text-ink-muted hover:text-ink"}`;

  return (
    <div className="flex h-full min-h-0">
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex flex-col gap-2 border-b border-edge bg-panel px-4 py-3">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="mr-2 font-display text-lg text-ink">Raid Advisor</h1>
            <div role="tablist" aria-label="Character" className="flex rounded-md border border-edge bg-page p-0.5">
              {(
                [
                  { id: "main", label: "Main", icon: Star },
                  { id: "search", label: "Search", icon: Search },
                  { id: "filter", label: "Filter", icon: Filter },
                ] as const
              ).map(({ id, label, icon: Icon }) => (
                <button key={id} type="button" role="tab" aria-selected={mode === id} onClick={() => chooseMode(id)} className={segment(mode === id)}>
                  <Icon aria-hidden className="h-3.5 w-3.5" />
                  {label}
                </button>
              ))}
            </div>
            <div role="group" aria-label="Metric" className="flex rounded-md border border-edge bg-page p-0.5">
              {(["dps", "hps"] as const).map((m) => (
                <button key={m} type="button" aria-pressed={metric === m} onClick={() => setMetric(m)} className={segment(metric === m)}>
                  {m.toUpperCase()}
                </button>
              ))}
            </div>
            <button
              type="button"
              onClick={() => setSort(nextZoneSort(sort))}
              className="ml-auto inline-flex items-center gap-1.5 rounded-md border border-edge px-2.5 py-1 text-xs text-ink-muted hover:border-accent hover:text-ink"
            >
              <ArrowDownUp aria-hidden className="h-3.5 w-3.5" />
              {`Sort: ${ZONE_SORT_LABELS[sort]}`}
            </button>
          </div>

          {mode === "main" ? (
            <p className="text-xs text-ink-muted">
              {mainSubject ? `${mainSubject.name} · ${mainSubject.realm} · US` : "No main character set"}
            </p>
          ) : null}

          {mode === "search" ? (
            <form onSubmit={submitSearch} className="flex flex-wrap items-end gap-2">
              <label className="flex flex-col gap-0.5 text-[11px] text-ink-faint">
                Character Name
                <input
                  value={form.name}
                  onChange={(e) => setForm({ ...form, name: e.target.value })}
                  className="w-40 rounded-md border border-edge bg-page px-2 py-1 text-sm text-ink focus:border-accent focus:outline-none"
                />
              </label>
              <label className="flex flex-col gap-0.5 text-[11px] text-ink-faint">
                Realm
                <input
                  value={form.realm}
                  onChange={(e) => setForm({ ...form, realm: e.target.value })}
                  className="w-40 rounded-md border border-edge bg-page px-2 py-1 text-sm text-ink focus:border-accent focus:outline-none"
                />
              </label>
              <label className="flex flex-col gap-0.5 text-[11px] text-ink-faint">
                Region
                <select
                  value={form.region}
                  onChange={(e) => setForm({ ...form, region: e.target.value })}
                  className="rounded-md border border-edge bg-page px-2 py-1 text-sm text-ink focus:border-accent focus:outline-none"
                >
                  {REGIONS.map((r) => (
                    <option key={r} value={r}>
                      {r}
                    </option>
                  ))}
                </select>
              </label>
              <button
                type="submit"
                disabled={!form.name.trim() || !form.realm.trim()}
                className="inline-flex items-center gap-1.5 rounded-md bg-accent px-3 py-1.5 text-sm font-medium text-accent-ink hover:bg-accent-strong disabled:cursor-not-allowed disabled:opacity-50"
              >
                <Search aria-hidden className="h-3.5 w-3.5" />
                Search
              </button>
            </form>
          ) : null}

          {mode === "filter" ? (
            <div className="flex flex-col gap-2">
              <div className="flex flex-wrap items-center gap-2">
                <div role="group" aria-label="Expansion" className="flex rounded-md border border-edge bg-page p-0.5">
                  {EXPANSIONS.map((x) => (
                    <button
                      key={x.id}
                      type="button"
                      aria-pressed={expansion === x.id}
                      onClick={() => {
                        setExpansion(x.id);
                        setRaidFilter(null);
                      }}
                      className={segment(expansion === x.id)}
                    >
                      {x.label}
                    </button>
                  ))}
                </div>
                <input
                  type="search"
                  value={raidQuery}
                  onChange={(e) => setRaidQuery(e.target.value)}
                  placeholder="Search raids..."
                  aria-label="Search raids"
                  className="w-44 rounded-md border border-edge bg-page px-2 py-1 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
                />
                {raidFilter !== null ? (
                  <button type="button" onClick={() => setRaidFilter(null)} className="inline-flex items-center gap-1 text-xs text-accent hover:underline">
                    <X aria-hidden className="h-3 w-3" />
                    Clear filter
                  </button>
                ) : null}
              </div>
              <div className="flex max-h-20 flex-wrap gap-1 overflow-y-auto">
                {zones.isPending ? (
                  <Spinner label="Loading raids" />
                ) : filteredRaids.length === 0 ? (
                  <span className="text-xs text-ink-faint">No raids found</span>
                ) : (
                  filteredRaids.map((z) => (
                    <button
                      key={z.id}
                      type="button"
                      aria-pressed={raidFilter === z.id}
                      onClick={() => {
                        setRaidFilter(raidFilter === z.id ? null : z.id);
                        resetView();
                      }}
                      className={`rounded-full border px-2.5 py-0.5 text-xs ${
                        raidFilter === z.id ? "border-accent bg-accent/15 text-accent" : "border-edge text-ink-muted hover:border-accent/50 hover:text-ink"
                      }`}
                    >
                      {z.name || zoneNameOf(z.id)}
                    </button>
                  ))
                )}
              </div>
            </div>
          ) : null}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto p-4">{content}</div>
      </div>

      <div style={isCollapsed ? undefined : { width: CHAT_WIDTH }} className="h-full shrink-0">
        <ChatPanel
          title="Raid Advisor"
          placeholder="Ask about your parses, rotations, gear..."
          suggestions={SUGGESTIONS}
          messages={chat.messages}
          isLoading={chat.isLoading}
          error={null}
          onSend={(text) => chat.send(text, context)}
          input={chatInput}
          onInputChange={setChatInput}
          showProvider
        />
      </div>
    </div>
  );
}
