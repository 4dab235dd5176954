import { useMemo } from "react";
import { ClipboardCheck, UserRound } from "lucide-react";
import { ROLE_LABELS, specLabel, useGearPlannerStore } from "@/features/gear";
import { CharacterSelect, PhaseSelect, usePlannerCharacter } from "@/features/gearadvisor";
import { GearDataError, useGearData } from "@/features/itembrowser";
import { useAccount } from "@/state/useAccount";
import { LoadingState } from "@/components/Spinner";
import { ActionList } from "./ActionList";
import { gamePlan } from "./gamePlan";
import { TierCard } from "./TierCard";

export default function GamePlanView() {
  const { db, bis, thresholds, ready, error, retry } = useGearData({ thresholds: true });
  const planner = usePlannerCharacter(db);
  const account = useAccount();
  const specId = useGearPlannerStore((s) => s.selectedSpec);
  const phase = useGearPlannerStore((s) => s.selectedPhase);
  const race = useGearPlannerStore((s) => s.selectedRace);
  const plannedItems = useGearPlannerStore((s) => s.equippedItems);

  const plan = useMemo(
    () =>
      db && bis && thresholds
        ? gamePlan({ account, characterKey: planner.selectedKey, specId, phase, race, plannedItems, dataReady: ready, db, bis, thresholds })
        : null,
    [account, planner.selectedKey, specId, phase, race, plannedItems, ready, db, bis, thresholds],
  );

  if (error) return <GearDataError error={error} onRetry={retry} />;
  if (!ready || !plan) return <LoadingState />;

  const character = planner.character;
  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-5 p-6">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div className="min-w-0">
          <h1 className="font-display text-2xl text-ink">Game Plan</h1>
          {character && specId ? (
            <p className="truncate text-sm text-ink-muted">
              {`${character.name} • ${specLabel(specId)}${plan.role ? ` ${ROLE_LABELS[plan.role]}` : ""}`}
            </p>
          ) : null}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <CharacterSelect planner={planner} />
          <PhaseSelect />
        </div>
      </header>

      {!plan.hasCharacter ? (
        <div className="flex flex-col items-center gap-2 rounded-xl border border-edge bg-panel p-12 text-center">
          <UserRound aria-hidden className="h-10 w-10 text-ink-faint" />
          <p className="font-display text-lg text-ink">Select a character to begin</p>
          <p className="text-sm text-ink-muted">
            {character ? "Choose a spec for this character in the Gear Advisor" : "Choose a character from the toolbar above"}
          </p>
        </div>
      ) : (
        <>
          <section aria-label="Raid readiness">
            <h2 className="mb-2 font-display text-sm uppercase tracking-widest text-accent">Raid Readiness</h2>
            {plan.raidReadiness.length === 0 ? (
              <p className="rounded-xl border border-edge bg-panel p-6 text-center text-sm text-ink-muted">
                No raid tiers available for the selected phase.
              </p>
            ) : (
              <div className="grid grid-cols-[repeat(auto-fill,minmax(17rem,1fr))] gap-3">
                {plan.raidReadiness.map((tier) => (
                  <TierCard key={tier.raidId} tier={tier} />
                ))}
              </div>
            )}
          </section>

          <section aria-label="Action items">
            <h2 className="mb-2 flex items-center gap-2 font-display text-sm uppercase tracking-widest text-accent">
              <ClipboardCheck aria-hidden className="h-4 w-4" />
              {`Action Items (${plan.actionItems.length})`}
            </h2>
            <ActionList items={plan.actionItems} />
          </section>
        </>
      )}
    </div>
  );
}
