import type { ReactNode } from "react";
import { ExternalLink as ExternalIcon, PackageX, Swords } from "lucide-react";
import {
  bisSpecsForItem,
  equipSlotFor,
  findItem,
  itemDetailStats,
  slotLabel,
  toPlannerItem,
  useGearPlannerStore,
  useItemBrowserStore,
  type BisData,
  type ItemRecord,
} from "@/features/gear";
import { useAppStore } from "@/state/appStore";
import { Button, buttonClasses } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { ItemIcon } from "@/components/ItemIcon";
import { ExternalLink, ItemLink } from "@/components/ItemLink";
import { LoadingState } from "@/components/Spinner";
import { qualityClass, qualityName } from "@/lib/itemQuality";
import { wowheadItemURL } from "@/lib/wowhead";
import { SpecTag } from "./SpecTag";
import { GearDataError } from "./GearDataError";
import { useGearData } from "./useGearData";

/** The item detail panel, a dialog over whichever tab is open. */
export function ItemDetailPanel() {
  const isOpen = useItemBrowserStore((s) => s.isDetailPanelOpen);
  const itemId = useItemBrowserStore((s) => s.selectedItemId);
  const close = useItemBrowserStore((s) => s.closeItemDetail);
  const { db, bis, ready, error, retry } = useGearData();

  const open = isOpen && itemId !== null;
  const item = ready && db && itemId !== null ? findItem(db, itemId) : undefined;

  let title: ReactNode = "Item";
  let body: ReactNode;
  if (error) {
    body = <GearDataError error={error} onRetry={retry} />;
  } else if (!ready || !db || !bis) {
    body = <LoadingState text="Loading items..." />;
  } else if (!item) {
    title = "Item Not Found";
    body = <UnknownItem itemId={itemId ?? 0} />;
  } else {
    title = (
      <ItemLink itemId={item.id} className={qualityClass(item.quality)} title="Open on Wowhead">
        {item.name}
      </ItemLink>
    );
    body = <ItemDetails item={item} bis={bis} onDone={close} />;
  }

  return (
    <Dialog open={open} onClose={close} title={title} widthClass="max-w-xl">
      {body}
    </Dialog>
  );
}

function UnknownItem({ itemId }: { itemId: number }) {
  return (
    <div className="flex flex-col items-center gap-3 py-6 text-center">
      <PackageX aria-hidden className="h-10 w-10 text-ink-faint" />
      <p className="text-sm text-ink-muted">{`Item #${itemId} is not in the local database.`}</p>
      <ExternalLink href={wowheadItemURL(itemId)} className={buttonClasses("secondary")}>
        <ExternalIcon aria-hidden className="h-4 w-4" />
        View on Wowhead
      </ExternalLink>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="font-display text-xs uppercase tracking-widest text-accent">{title}</h3>
      {children}
    </section>
  );
}

function ItemDetails({ item, bis, onDone }: { item: ItemRecord; bis: BisData; onDone: () => void }) {
  const stats = itemDetailStats(item);
  const listings = bisSpecsForItem(bis, item);

  return (
    <div className="flex flex-col gap-5">
      <div className="flex items-center gap-4">
        <ItemLink itemId={item.id} className="shrink-0" title="Open on Wowhead">
          <ItemIcon icon={item.icon} itemId={item.id} size="large" className="shadow-md shadow-black/30" />
        </ItemLink>
        <div className="flex min-w-0 flex-wrap gap-x-3 gap-y-1 text-sm text-ink-muted">
          <span>{slotLabel(item.slot)}</span>
          <span className="tabular-nums">{`iLvl ${item.itemLevel}`}</span>
          <span className={qualityClass(item.quality)}>{qualityName(item.quality)}</span>
        </div>
      </div>

      {stats.length > 0 ? (
        <Section title="Stats">
          <dl className="grid grid-cols-2 gap-x-6 gap-y-1 text-sm">
            {stats.map((stat) => (
              <div key={stat.key} className="flex justify-between gap-3">
                <dt className="text-ink-muted">{stat.label}</dt>
                <dd className="tabular-nums text-good">{stat.text}</dd>
              </div>
            ))}
          </dl>
        </Section>
      ) : null}

      {listings.length > 0 ? (
        <Section title="Best in Slot">
          <ul className="flex flex-col gap-1 text-sm">
            {listings.map((listing) => (
              <li key={listing.specId} className="flex items-center gap-3 rounded-md bg-panel-raised px-3 py-1.5">
                <SpecTag specId={listing.specId} className="w-24 shrink-0 truncate font-medium" />
                <span className="min-w-0 flex-1 truncate text-ink-muted" title={listing.source}>
                  {listing.source}
                </span>
                <span className="tabular-nums text-accent">{`#${listing.rank}`}</span>
              </li>
            ))}
          </ul>
        </Section>
      ) : null}

      <Section title="Item Info">
        <dl className="grid grid-cols-3 gap-3 text-sm">
          <Info label="Required Level">{item.requiredLevel}</Info>
          <Info label="Content Phase">{`Phase ${item.contentPhase}`}</Info>
          <Info label="Type">{item.subclass || "—"}</Info>
        </dl>
      </Section>

      <div className="flex flex-wrap items-center justify-between gap-3 border-t border-edge pt-4">
        <EquipButton item={item} onDone={onDone} />
        <ItemLink itemId={item.id} className="inline-flex items-center gap-1.5 text-sm text-accent">
          View on Wowhead
          <ExternalIcon aria-hidden className="h-3.5 w-3.5" />
        </ItemLink>
      </div>
    </div>
  );
}

function Info({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="rounded-md bg-panel-raised px-3 py-2">
      <dt className="text-[11px] uppercase tracking-wider text-ink-faint">{label}</dt>
      <dd className="mt-0.5 text-ink">{children}</dd>
    </div>
  );
}

/** Equips into the Gear Advisor's plan: rings and trinkets take the second slot when the first is taken. */
function EquipButton({ item, onDone }: { item: ItemRecord; onDone: () => void }) {
  const specId = useGearPlannerStore((s) => s.selectedSpec);
  const equipped = useGearPlannerStore((s) => s.equippedItems);
  const slot = equipSlotFor(item.slot, equipped);

  if (!specId) return <p className="text-sm text-ink-muted">Select a spec in Gear Advisor to equip items</p>;
  if (!slot) return <span />;

  const equip = () => {
    useGearPlannerStore.getState().equipItem(slot, toPlannerItem(item));
    onDone();
    useAppStore.getState().setActiveTab("characteradvisor");
  };
  return (
    <Button variant="primary" onClick={equip}>
      <Swords aria-hidden className="h-4 w-4" />
      {`Equip to ${slotLabel(slot)}`}
    </Button>
  );
}
