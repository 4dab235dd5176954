import { ExternalLink as ExternalIcon, PartyPopper } from "lucide-react";
import { ExternalLink } from "@/components/ItemLink";
import { Money } from "@/components/Money";
import { ACTION_CATEGORIES, type ActionItem, type ActionPriority } from "./actionItems";

const PRIORITY_CLASSES: Readonly<Record<ActionPriority, string>> = {
  critical: "bg-bad/15 text-bad border-bad/40",
  high: "bg-warn/15 text-warn border-warn/40",
  medium: "bg-accent/15 text-accent border-accent/40",
  low: "bg-panel-raised text-ink-muted border-edge",
  info: "bg-panel-raised text-ink-muted border-edge",
};

/** The action items under their categories, in the order they were generated. */
export function ActionList({ items }: { items: readonly ActionItem[] }) {
  if (items.length === 0) {
    return (
      <div className="flex items-center justify-center gap-2 rounded-xl border border-edge bg-panel p-8 text-sm text-ink-muted">
        <PartyPopper aria-hidden className="h-5 w-5 text-accent" />
        Nothing to do for this phase.
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      {ACTION_CATEGORIES.map((category) => {
        const group = items.filter((item) => item.category === category);
        if (group.length === 0) return null;
        return (
          <section key={category} aria-label={category} className="overflow-hidden rounded-xl border border-edge bg-panel">
            <h3 className="flex items-center justify-between border-b border-edge px-4 py-2 font-display text-sm text-ink">
              {category}
              <span className="font-sans text-xs tabular-nums text-ink-faint">{group.length}</span>
            </h3>
            <ul className="divide-y divide-edge">
              {group.map((item) => (
                <ActionRow key={item.id} item={item} />
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
}

function ActionRow({ item }: { item: ActionItem }) {
  return (
    <li className="flex items-start gap-3 px-4 py-2.5">
      <span className={`mt-0.5 w-16 shrink-0 rounded border px-1.5 py-0.5 text-center text-[10px] font-semibold uppercase tracking-wider ${PRIORITY_CLASSES[item.priority]}`}>
        {item.priority}
      </span>
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium text-ink">{item.title}</p>
        <p className="text-xs text-ink-muted">{item.description}</p>
      </div>
      {item.goldCost !== undefined ? (
        <span className="flex shrink-0 flex-col items-end text-xs">
          <Money copper={item.goldCost} />
          {item.priceChange !== undefined ? (
            <span className={`tabular-nums ${item.priceChange > 0 ? "text-bad" : item.priceChange < 0 ? "text-good" : "text-ink-faint"}`}>
              {`${item.priceChange > 0 ? "+" : ""}${item.priceChange}%`}
            </span>
          ) : null}
        </span>
      ) : null}
      {item.wowheadUrl ? (
        <ExternalLink
          href={item.wowheadUrl}
          title="Open on Wowhead"
          className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-ink-faint hover:bg-panel-raised hover:text-accent"
        >
          <ExternalIcon aria-hidden className="h-4 w-4" />
          <span className="sr-only">{`Open ${item.title} on Wowhead`}</span>
        </ExternalLink>
      ) : null}
    </li>
  );
}
