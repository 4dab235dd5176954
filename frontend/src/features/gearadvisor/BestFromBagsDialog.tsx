import { useMemo } from "react";
import { ArrowRight, PackageCheck } from "lucide-react";
import type { AccountData } from "@/bridge";
import {
  bagPlanToEquipped,
  ownerText,
  planBestFromBags,
  slotLabel,
  useGearPlannerStore,
  type BagPlanSlot,
  type ItemDatabase,
  type OwnedItem,
} from "@/features/gear";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";

const BEST_FROM_BAGS = "Best from my bags";

interface BestFromBagsDialogProps {
  account: AccountData;
  characterKey: string;
  characterName: string;
  specId: string;
  db: ItemDatabase;
  onClose: () => void;
}

/** The best gear the character can put on from what the account owns, slot by slot, equipped into the plan with one click. */
export function BestFromBagsDialog({ account, characterKey, characterName, specId, db, onClose }: BestFromBagsDialogProps) {
  const plan = useMemo(() => planBestFromBags(account, characterKey, specId, db), [account, characterKey, specId, db]);
  const changes = plan.slots.filter((slot) => slot.changed);

  const apply = () => {
    const store = useGearPlannerStore.getState();
    store.setEquippedItems(bagPlanToEquipped(plan));
    store.setGearSetName(BEST_FROM_BAGS);
    onClose();
  };

  return (
    <Dialog
      open
      onClose={onClose}
      title={BEST_FROM_BAGS}
      widthClass="max-w-2xl"
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" onClick={apply}>
            <PackageCheck aria-hidden className="h-4 w-4" />
            Equip plan
          </Button>
        </>
      }
    >
      <p className="text-sm text-ink-muted">
        {`${characterName}'s equipment, bags and bank, and Bind-on-Equip items in your other characters' bags and banks, ranked by EP.`}
      </p>
      {changes.length === 0 ? (
        <p className="mt-4 rounded-lg border border-edge bg-panel-raised p-4 text-center text-sm text-ink">
          {`${characterName} already wears the best gear the account owns.`}
        </p>
      ) : (
        <>
          <p className="mt-3 text-sm text-ink">
            <span className="font-semibold tabular-nums text-good">{`${signed(plan.totalGain)} EP`}</span>
            {` over ${changes.length} slot${changes.length === 1 ? "" : "s"}`}
          </p>
          <ul aria-label="Changes" className="mt-2 flex flex-col divide-y divide-edge rounded-lg border border-edge">
            {changes.map((change) => (
              <ChangeRow key={change.slot} change={change} />
            ))}
          </ul>
        </>
      )}
    </Dialog>
  );
}

const signed = (n: number) => (n > 0 ? `+${n}` : String(n));

function placeText(item: OwnedItem): string {
  return ownerText(item) ?? (item.place === "bank" ? "in bank" : item.place === "bags" ? "in bags" : `worn as ${slotLabel(item.wornIn ?? "")}`);
}

function ChangeRow({ change }: { change: BagPlanSlot }) {
  const { current, planned } = change;
  return (
    <li className="grid grid-cols-[5.5rem_minmax(0,1fr)_1rem_minmax(0,1fr)_4.5rem] items-center gap-2 px-3 py-2 text-sm">
      <span className="text-xs uppercase tracking-wider text-ink-faint">{slotLabel(change.slot)}</span>
      <span className="min-w-0">
        <span className="block truncate text-ink-muted">{current ? current.name || `Item ${current.id}` : "Empty"}</span>
        {current ? <span className="block text-[11px] tabular-nums text-ink-faint">{current.known ? `${current.ep} EP` : "not in the item database"}</span> : null}
      </span>
      <ArrowRight aria-hidden className="h-4 w-4 text-ink-faint" />
      {planned ? (
        <span className="flex min-w-0 items-center gap-2">
          <ItemIcon icon={planned.record.icon} itemId={planned.record.id} size="small" />
          <span className="min-w-0">
            <span className={`block truncate ${qualityClass(planned.record.quality)}`}>{planned.record.name}</span>
            <span className="block truncate text-[11px] text-ink-faint">{`${planned.ep} EP · ${placeText(planned)}`}</span>
          </span>
        </span>
      ) : (
        <span className="text-ink-muted">Empty</span>
      )}
      <span className={`text-right font-medium tabular-nums ${change.gain > 0 ? "text-good" : change.gain < 0 ? "text-bad" : "text-ink-faint"}`}>
        {`${signed(change.gain)} EP`}
      </span>
    </li>
  );
}
