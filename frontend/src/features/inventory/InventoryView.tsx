import { useMemo, useState, type CSSProperties } from "react";
import { useQuery } from "@tanstack/react-query";
import { Backpack, Landmark, PackageX, Search } from "lucide-react";
import { queries } from "@/state/queries";
import { useAccount } from "@/state/useAccount";
import { ErrorState } from "@/components/ErrorState";
import { ItemIcon } from "@/components/ItemIcon";
import { ItemLink } from "@/components/ItemLink";
import { LoadingState } from "@/components/Spinner";
import { classColor } from "@/lib/classColors";
import { filterInventory, groupInventory, type MergedStack } from "./inventory";

export default function InventoryView() {
  const inventory = useQuery(queries.searchInventory(""));
  const characters = useAccount()?.characters;
  const [filter, setFilter] = useState("");

  const all = inventory.data ?? [];
  const filtered = useMemo(() => filterInventory(all, filter), [all, filter]);
  const groups = useMemo(() => groupInventory(filtered), [filtered]);

  if (inventory.isPending) return <LoadingState text="Loading inventory..." />;
  if (inventory.isError) {
    return (
      <ErrorState
        title="Failed to load inventory"
        message="Run /orvane in-game and /reload to sync your inventory"
        onRetry={() => void inventory.refetch()}
      />
    );
  }

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-6">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="font-display text-2xl text-ink">Inventory Browser</h1>
          <p className="text-sm text-ink-muted">{`${all.length} items total`}</p>
        </div>
        {all.length > 0 ? (
          <div className="flex flex-col items-end gap-1">
            <div className="relative w-72">
              <Search aria-hidden className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-ink-faint" />
              <input
                type="search"
                value={filter}
                onChange={(e) => setFilter(e.target.value)}
                placeholder="Filter items..."
                aria-label="Filter items"
                className="w-full rounded-md border border-edge bg-panel py-1.5 pl-8 pr-3 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
              />
            </div>
            <p className="text-xs text-ink-faint">{`Showing ${filtered.length} of ${all.length} items`}</p>
          </div>
        ) : null}
      </header>

      {all.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-xl border border-edge bg-panel p-10 text-center text-ink-muted">
          <PackageX aria-hidden className="h-10 w-10 text-ink-faint" />
          No inventory data available
        </div>
      ) : filtered.length === 0 ? (
        <p className="rounded-xl border border-edge bg-panel p-8 text-center text-sm text-ink-muted">{`No items match "${filter}"`}</p>
      ) : (
        <div className="flex flex-col gap-4">
          {groups.map((group) => {
            const c = characters?.[group.character];
            const color = classColor(c?.class);
            return (
              <section key={group.character} aria-label={c?.name ?? group.character} className="rounded-xl border border-edge bg-panel">
                <header className="flex items-baseline justify-between gap-3 border-b border-edge px-4 py-2.5">
                  <h2 className="class-tinted font-display text-base" style={color ? ({ "--class-color": color } as CSSProperties) : undefined}>
                    {c?.name ?? group.character}
                  </h2>
                  <span className="text-xs text-ink-faint">{`${group.itemCount} items`}</span>
                </header>
                <div className="grid gap-4 p-4 md:grid-cols-2">
                  <StackList title={`Bags (${group.bags.length} unique)`} icon="bags" stacks={group.bags} />
                  <StackList title={`Bank (${group.bank.length} unique)`} icon="bank" stacks={group.bank} />
                </div>
              </section>
            );
          })}
        </div>
      )}
    </div>
  );
}

function StackList({ title, icon, stacks }: { title: string; icon: "bags" | "bank"; stacks: MergedStack[] }) {
  const Icon = icon === "bags" ? Backpack : Landmark;
  return (
    <div className="min-w-0">
      <h3 className="mb-1.5 flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wider text-ink-faint">
        <Icon aria-hidden className="h-3.5 w-3.5 text-accent" />
        {title}
      </h3>
      {stacks.length === 0 ? (
        <p className="text-sm text-ink-faint">—</p>
      ) : (
        <ul className="flex max-h-80 flex-col overflow-y-auto pr-1">
          {stacks.map((stack) => (
            <li key={stack.itemId} className="flex items-center gap-2 rounded px-1 py-1 text-sm hover:bg-panel-raised">
              <ItemIcon itemId={stack.itemId} size="small" />
              <ItemLink itemId={stack.itemId} className="min-w-0 flex-1 truncate text-ink">
                {stack.name}
              </ItemLink>
              <span className="shrink-0 tabular-nums text-xs text-ink-muted">{`x${stack.total}`}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
