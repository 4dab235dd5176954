import { useMemo, useState, type CSSProperties, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowRight, Backpack, ChevronDown, Coins, Hourglass, TrendingUp, type LucideIcon } from "lucide-react";
import type { InventoryValuation, MarketTrend } from "@/bridge";
import { useAppStore } from "@/state/appStore";
import { useAccount } from "@/state/useAccount";
import { queries } from "@/state/queries";
import { Money } from "@/components/Money";
import { Spinner } from "@/components/Spinner";
import { classColor } from "@/lib/classColors";
import { formatCooldownRemaining, formatGold } from "@/lib/format";
import { gainersAndLosers, signedPercent, trendingCount } from "@/features/scanhistory";
import { charactersByMoney, cooldownRows, moneyParts } from "./glance";

type CardId = "gold" | "movers" | "inventory" | "cooldowns";

const TREND_DAYS = 7;
const MOVERS_SHOWN = 5;
const TOP_STACKS = 3;

export function AccountGlance() {
  const account = useAccount();
  const trends = useQuery(queries.marketTrends(TREND_DAYS));
  const valuation = useQuery(queries.inventoryValuation());
  const [open, setOpen] = useState<CardId | null>(null);

  const cooldowns = useMemo(() => cooldownRows(account), [account]);
  const inventoryTotal = (valuation.data ?? []).reduce((sum, v) => sum + v.bagValue + v.bankValue, 0);

  const cards: { id: CardId; title: string; icon: LucideIcon; value: ReactNode }[] = [
    { id: "gold", title: "Total Gold", icon: Coins, value: formatGold(account?.totalGold ?? 0) },
    {
      id: "movers",
      title: "Market Movers",
      icon: TrendingUp,
      value: trends.isPending ? <Spinner label="Loading" /> : `${trendingCount(trends.data)} trending`,
    },
    {
      id: "inventory",
      title: "Inventory Value",
      icon: Backpack,
      value: valuation.isPending ? <Spinner label="Loading" /> : formatGold(valuation.isError ? 0 : inventoryTotal),
    },
    { id: "cooldowns", title: "Cooldowns", icon: Hourglass, value: `${cooldowns.filter((c) => c.ready).length} ready` },
  ];

  return (
    <section aria-labelledby="glance-title" className="flex flex-col gap-3">
      <h2 id="glance-title" className="font-display text-lg text-ink">
        Your Account at a Glance
      </h2>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        {cards.map(({ id, title, icon: Icon, value }) => {
          const expanded = open === id;
          return (
            <button
              key={id}
              type="button"
              aria-expanded={expanded}
              aria-controls={`glance-${id}`}
              onClick={() => setOpen(expanded ? null : id)}
              className={`group flex flex-col gap-2 rounded-xl border p-4 text-left transition-colors ${
                expanded ? "border-accent bg-accent/10" : "border-edge bg-panel hover:border-accent/50 hover:bg-panel-raised"
              }`}
            >
              <span className="flex items-center justify-between text-xs uppercase tracking-wider text-ink-faint">
                <span className="flex items-center gap-1.5">
                  <Icon aria-hidden className="h-4 w-4 text-accent" />
                  {title}
                </span>
                <ChevronDown aria-hidden className={`h-4 w-4 transition-transform ${expanded ? "rotate-180 text-accent" : ""}`} />
              </span>
              <span className="truncate text-2xl font-semibold tabular-nums text-ink">{value}</span>
            </button>
          );
        })}
      </div>

      {open ? (
        <div id={`glance-${open}`} className="rounded-xl border border-edge bg-panel p-4">
          {open === "gold" ? <GoldDetail /> : null}
          {open === "movers" ? <MoversDetail trends={trends.data} isError={trends.isError} /> : null}
          {open === "inventory" ? <InventoryDetail valuation={valuation.data} isError={valuation.isError} /> : null}
          {open === "cooldowns" ? <CooldownDetail rows={cooldowns} /> : null}
        </div>
      ) : null}
    </section>
  );
}

function ClassName({ name, className }: { name: string; className: string }) {
  const color = classColor(className);
  return (
    <span className="class-tinted truncate font-medium" style={color ? ({ "--class-color": color } as CSSProperties) : undefined}>
      {name}
    </span>
  );
}

function GoldDetail() {
  const account = useAccount();
  const characters = charactersByMoney(account);
  if (characters.length === 0) return <p className="text-sm text-ink-muted">No character data</p>;
  return (
    <ul className="grid gap-x-8 gap-y-1 sm:grid-cols-2">
      {characters.map((c) => {
        const money = moneyParts(c.money);
        return (
          <li key={c.key} className="flex items-center justify-between gap-3 border-b border-edge/60 py-1.5 text-sm">
            <ClassName name={c.name} className={c.className} />
            <span className="tabular-nums">
              {money.gold.toLocaleString("en-US")}
              <span className="text-accent">g</span> {money.silver}
              <span className="text-ink-muted">s</span> {money.copper}
              <span className="text-warn">c</span>
            </span>
          </li>
        );
      })}
    </ul>
  );
}

function TrendList({ title, trends, tone }: { title: string; trends: MarketTrend[]; tone: "good" | "bad" }) {
  return (
    <div>
      <h3 className={`mb-1 text-xs font-semibold uppercase tracking-wider ${tone === "good" ? "text-good" : "text-bad"}`}>{title}</h3>
      {trends.length === 0 ? (
        <p className="text-sm text-ink-faint">None</p>
      ) : (
        <ul className="flex flex-col">
          {trends.map((t) => (
            <li key={t.itemId} className="flex items-center justify-between gap-3 border-b border-edge/60 py-1.5 text-sm">
              <span className="min-w-0 truncate text-ink">{t.name}</span>
              <span className="flex shrink-0 items-center gap-2 text-xs">
                <Money copper={t.oldPrice} className="text-ink-muted" />
                <span aria-hidden className="text-ink-faint">→</span>
                <Money copper={t.newPrice} />
                <span className={`w-14 text-right font-semibold tabular-nums ${tone === "good" ? "text-good" : "text-bad"}`}>
                  {signedPercent(t.changePercent)}
                </span>
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function LinkButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="mt-3 inline-flex items-center gap-1 text-sm font-medium text-accent hover:underline">
      {children}
      <ArrowRight aria-hidden className="h-4 w-4" />
    </button>
  );
}

function MoversDetail({ trends, isError }: { trends: MarketTrend[] | undefined; isError: boolean }) {
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const { gainers, losers } = gainersAndLosers(trends, MOVERS_SHOWN);
  return (
    <div>
      {isError || !trends || trends.length === 0 ? (
        <p className="text-sm text-ink-muted">Need at least 2 AH scans to show trends</p>
      ) : (
        <div className="grid gap-6 md:grid-cols-2">
          <TrendList title="Gainers" trends={gainers} tone="good" />
          <TrendList title="Losers" trends={losers} tone="bad" />
        </div>
      )}
      <LinkButton onClick={() => setActiveTab("ahscanner")}>View full AH Scanner</LinkButton>
    </div>
  );
}

function InventoryDetail({ valuation, isError }: { valuation: InventoryValuation[] | undefined; isError: boolean }) {
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const characters = useAccount()?.characters;
  const list = [...(valuation ?? [])].sort((a, b) => b.totalValue - a.totalValue);
  return (
    <div>
      {isError || list.length === 0 ? (
        <p className="text-sm text-ink-muted">Run an Auctionator scan in-game to see inventory valuations</p>
      ) : (
        <ul className="grid gap-3 md:grid-cols-2">
          {list.map((v) => {
            const c = characters?.[v.character];
            return (
              <li key={v.character} className="rounded-lg border border-edge/70 bg-panel-raised/50 p-3">
                <div className="flex items-center justify-between gap-2 text-sm">
                  <ClassName name={c?.name ?? v.character} className={c?.class ?? ""} />
                  <span className="font-semibold">{formatGold(v.totalValue)}</span>
                </div>
                <ul className="mt-1.5 flex flex-col gap-0.5 text-xs text-ink-muted">
                  {v.topItems.slice(0, TOP_STACKS).map((item, i) => (
                    <li key={`${item.itemId}-${item.location}-${i}`} className="flex justify-between gap-2">
                      <span className="truncate">{`${item.count}x ${item.name}`}</span>
                      <Money copper={item.totalValue} />
                    </li>
                  ))}
                </ul>
              </li>
            );
          })}
        </ul>
      )}
      <LinkButton onClick={() => setActiveTab("inventory")}>Browse full inventory</LinkButton>
    </div>
  );
}

function CooldownDetail({ rows }: { rows: ReturnType<typeof cooldownRows> }) {
  if (rows.length === 0) return <p className="text-sm text-ink-muted">No cooldowns tracked</p>;
  return (
    <ul className="grid gap-x-8 sm:grid-cols-2">
      {rows.map((row) => (
        <li key={`${row.character}-${row.name}`} className="flex items-center justify-between gap-3 border-b border-edge/60 py-1.5 text-sm">
          <span className="min-w-0 truncate">
            <span className="text-ink">{row.name}</span>
            <span className="text-ink-faint">{` · ${row.character}`}</span>
          </span>
          <span className={`shrink-0 text-xs font-semibold ${row.ready ? "text-good" : "text-ink-muted"}`}>
            {row.ready ? "Ready" : formatCooldownRemaining(row.remaining)}
          </span>
        </li>
      ))}
    </ul>
  );
}
