import { memo, type ReactNode } from "react";
import { ItemIcon } from "@/components/ItemIcon";
import { Money } from "@/components/Money";
import { formatMoneyCompact } from "@/lib/format";
import type { Deal } from "./deals";
import { VirtualRows } from "./MarketList";
import { qualityClass } from "@/lib/itemQuality";

interface DealListProps {
  deals: readonly Deal[];
  hasCrowd: boolean;
  selectedId: number | null;
  onSelect: (id: number) => void;
  empty: ReactNode;
}

/** Items well below their own median, the largest discount first. */
export function DealList({ deals, hasCrowd, selectedId, onSelect, empty }: DealListProps) {
  return (
    <div className="flex min-h-0 flex-1 flex-col" role="grid" aria-label="Deals" aria-rowcount={deals.length}>
      <div className="flex items-center justify-between gap-2 border-b border-edge bg-panel px-3 py-1.5 text-[11px] uppercase tracking-wide text-ink-faint">
        <span>Item · against its median</span>
        <span>{hasCrowd ? "Discount · vs crowd" : "Discount"}</span>
      </div>
      {deals.length === 0 ? (
        empty
      ) : (
        <VirtualRows
          count={deals.length}
          label="Deals"
          selectedIndex={selectedId === null ? -1 : deals.findIndex((d) => d.row.id === selectedId)}
          onSelectIndex={(i) => onSelect(deals[i]!.row.id)}
          rowKey={(i) => deals[i]!.row.id}
          renderRow={(i) => <DealRow deal={deals[i]!} hasCrowd={hasCrowd} selected={deals[i]!.row.id === selectedId} />}
        />
      )}
    </div>
  );
}

const DealRow = memo(function DealRow({ deal, hasCrowd, selected }: { deal: Deal; hasCrowd: boolean; selected: boolean }) {
  const { row } = deal;
  const spread = `${formatMoneyCompact(deal.low)} – ${formatMoneyCompact(deal.high)}`;
  return (
    <div
      className={`flex h-full items-center gap-2.5 border-b border-edge/50 px-3 transition-colors ${
        selected ? "bg-accent/15 shadow-[inset_3px_0_0_var(--accent)]" : "hover:bg-panel-raised"
      }`}
    >
      <ItemIcon icon={row.item.icon} itemId={row.id} size="medium" />
      <div role="gridcell" className="min-w-0 flex-1">
        <p className={`truncate text-sm font-medium ${qualityClass(row.item.quality)}`}>{row.name}</p>
        <p className="truncate text-[11px] text-ink-faint" title={`History spread ${spread} over ${deal.points} points`}>
          <Money copper={row.price} className="text-ink-muted" /> vs median <Money copper={Math.round(deal.median)} />
          {` · ${spread} · ${deal.points} pts`}
        </p>
      </div>
      <div role="gridcell" className="flex shrink-0 flex-col items-end gap-0.5">
        <span className="rounded border border-good/40 bg-good/15 px-1.5 text-xs font-semibold tabular-nums text-good">
          {`−${Math.round(deal.discount)}%`}
        </span>
        {hasCrowd ? (
          <span
            className={`text-[11px] tabular-nums ${deal.crowdDiscount === undefined ? "text-ink-faint" : deal.crowdDiscount > 0 ? "text-good" : "text-warn"}`}
            title={deal.crowdAverage === undefined ? "No crowd data for this item" : `Crowd avg ${formatMoneyCompact(deal.crowdAverage)}`}
          >
            {deal.crowdDiscount === undefined
              ? "crowd —"
              : `crowd ${deal.crowdDiscount > 0 ? "−" : "+"}${Math.round(Math.abs(deal.crowdDiscount))}%`}
          </span>
        ) : null}
      </div>
    </div>
  );
});
