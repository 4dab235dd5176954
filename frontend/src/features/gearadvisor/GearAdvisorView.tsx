import { useMemo, useState, type CSSProperties } from "react";
import { UserRound } from "lucide-react";
import type { Character } from "@/bridge";
import { ROLE_LABELS, specDefinition, useGearPlannerStore, type GearSlot } from "@/features/gear";
import { ChatPanel } from "@/features/chat";
import { GearDataError, useGearData } from "@/features/itembrowser";
import { useAccount } from "@/state/useAccount";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { LoadingState } from "@/components/Spinner";
import { classColor } from "@/lib/classColors";
import { BestFromBagsDialog } from "./BestFromBagsDialog";
import { BisSummary } from "./BisSummary";
import { EnchantGemPicker, type OpenPicker } from "./EnchantGemPickers";
import { ItemPicker } from "./ItemPicker";
import { ListLayout } from "./ListLayout";
import { PaperdollLayout } from "./PaperdollLayout";
import { PlannerContext, type PlannerView } from "./plannerContext";
import { ResizeHandle } from "@/components/ResizeHandle";
import { StatPanel } from "./StatPanel";
import { plannerSheet } from "./statPanel";
import { Toolbar } from "./Toolbar";
import { usePlannerCharacter } from "./usePlannerCharacter";

const CHAT_WIDTH = { min: 280, max: 800, initial: 340 };
const CHAT_INTRO =
  "Hello! I'm your gear advisor. Ask me about **BiS lists**, **stat priorities**, **upgrade paths**, or anything about optimizing your character's equipment!";
const CHAT_SUGGESTIONS = ["Best in slot?", "Stat priority", "Upgrade path", "Phase 2 gear"] as const;

export default function GearAdvisorView() {
  const isCollapsed = useChatLayoutStore((s) => s.isCollapsed);
  const [chatWidth, setChatWidth] = useState(CHAT_WIDTH.initial);

  return (
    <div className="flex h-full min-h-0">
      <div className="min-w-0 flex-1 overflow-y-auto">
        <Planner />
      </div>
      {isCollapsed ? null : (
        <ResizeHandle label="Resize chat" value={chatWidth} min={CHAT_WIDTH.min} max={CHAT_WIDTH.max} onChange={setChatWidth} growsLeft />
      )}
      <div style={isCollapsed ? undefined : { width: chatWidth }} className="h-full shrink-0">
        <ChatPanel
          title="Gear Advisor"
          placeholder="Ask about gear, BiS, stats..."
          advisorType="gear"
          introText={CHAT_INTRO}
          suggestions={CHAT_SUGGESTIONS}
          notConfiguredText="Install Claude Code CLI or add an API key."
        />
      </div>
    </div>
  );
}

function Planner() {
  const { db, bis, ready, error, retry } = useGearData();
  const planner = usePlannerCharacter(db);
  const account = useAccount();
  const specId = useGearPlannerStore((s) => s.selectedSpec);
  const phase = useGearPlannerStore((s) => s.selectedPhase);
  const race = useGearPlannerStore((s) => s.selectedRace);
  const items = useGearPlannerStore((s) => s.equippedItems);
  const viewMode = useGearPlannerStore((s) => s.viewMode);
  const inGame = useGearPlannerStore((s) => s.addonBaselineStats);
  const calculated = useGearPlannerStore((s) => s.addonBaselineCalcStats);
  const [picker, setPicker] = useState<OpenPicker>(null);
  const [planningBags, setPlanningBags] = useState(false);

  const view: PlannerView | null = useMemo(
    () =>
      db && bis
        ? {
            db,
            bis,
            className: planner.className,
            race,
            specId,
            phase,
            openEnchantPicker: (slot: GearSlot) => setPicker({ kind: "enchant", slot }),
            openGemPicker: (slot: GearSlot, socket: number) => setPicker({ kind: "gem", slot, socket }),
          }
        : null,
    [db, bis, planner.className, race, specId, phase],
  );
  const hasBaseline = !!inGame && !!calculated;
  const sheet = useMemo(
    () => plannerSheet(planner.className, items, race, { inGame, calculated }),
    [planner.className, items, race, inGame, calculated],
  );

  if (error) return <GearDataError error={error} onRetry={retry} />;
  if (!ready || !view || !db) return <LoadingState text="Loading items..." />;

  return (
    <PlannerContext.Provider value={view}>
      <div className="flex flex-col gap-3 p-4">
        <Toolbar planner={planner} onBestFromBags={() => setPlanningBags(true)} aside={planner.character ? <BisSummary /> : null} />
        {!planner.character ? (
          <div className="flex flex-col items-center gap-2 rounded-xl border border-edge bg-panel p-12 text-center">
            <UserRound aria-hidden className="h-10 w-10 text-ink-faint" />
            <p className="font-display text-lg text-ink">Select a character to begin</p>
            <p className="text-sm text-ink-muted">Choose a character from the toolbar above</p>
          </div>
        ) : (
          <>
            <div className="grid grid-cols-[minmax(0,1fr)_14.5rem] items-start gap-3">
              {viewMode === "list" ? (
                <ListLayout />
              ) : (
                <PaperdollLayout portrait={<Portrait character={planner.character} specId={specId} hasBaseline={hasBaseline} />} />
              )}
              <StatPanel sheet={sheet} hasBaseline={hasBaseline} />
            </div>
          </>
        )}
      </div>
      <ItemPicker />
      <EnchantGemPicker picker={picker} phase={phase} onClose={() => setPicker(null)} />
      {planningBags && account && planner.selectedKey && planner.character && specId ? (
        <BestFromBagsDialog
          account={account}
          characterKey={planner.selectedKey}
          characterName={planner.character.name}
          specId={specId}
          db={db}
          onClose={() => setPlanningBags(false)}
        />
      ) : null}
    </PlannerContext.Provider>
  );
}

/** Who the plan is for, in the paperdoll's gap under the left column. */
function Portrait({ character, specId, hasBaseline }: { character: Character; specId: string | null; hasBaseline: boolean }) {
  const gearSetName = useGearPlannerStore((s) => s.gearSetName);
  const spec = specDefinition(specId);
  const color = classColor(character.class);
  const className = character.class.charAt(0) + character.class.slice(1).toLowerCase();
  return (
    <div className="flex h-full min-h-[124px] flex-col justify-center gap-1 rounded-lg border border-edge bg-gradient-to-b from-accent/10 to-transparent p-3 text-center">
      <p className="class-tinted truncate font-display text-lg" style={color ? ({ "--class-color": color } as CSSProperties) : undefined}>
        {character.name}
      </p>
      <p className="truncate text-xs text-ink-muted">{`Level ${character.level} ${character.race} ${className}`}</p>
      {spec ? <p className="truncate text-xs text-ink-muted">{`${spec.label} · ${ROLE_LABELS[spec.role]}`}</p> : null}
      <p className="truncate text-xs text-accent" title="Gear set">
        {gearSetName}
      </p>
      {hasBaseline ? <p className="text-[11px] text-ink-faint">Stats start from the in-game sheet</p> : null}
    </div>
  );
}
