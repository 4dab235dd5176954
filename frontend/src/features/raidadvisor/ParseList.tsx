import { useState } from "react";
import { ChevronDown, Clock, Swords } from "lucide-react";
import { barWidth, formatDuration, formatPercentile, parseColor } from "./raid";
import { ParseText } from "./ParseColor";
import type { EncounterParse, ZoneParses } from "./wcl";

interface ParseListProps {
  zones: ZoneParses[];
  onOpen: (parse: EncounterParse, zone: ZoneParses) => void;
}

/** Parses grouped by zone; each zone folds, each encounter opens its kills. */
export function ParseList({ zones, onOpen }: ParseListProps) {
  const [folded, setFolded] = useState<ReadonlySet<number>>(new Set());
  const toggle = (zoneId: number) =>
    setFolded((current) => {
      const next = new Set(current);
      if (next.has(zoneId)) next.delete(zoneId);
      else next.add(zoneId);
      return next;
    });
  const parseCount = zones.reduce((sum, z) => sum + z.encounters.length, 0);

  return (
    <div className="flex flex-col gap-3">
      {zones.map((zone) => {
        const open = !folded.has(zone.zoneId);
        return (
          <section key={zone.zoneId} className="overflow-hidden rounded-xl border border-edge bg-panel">
            <h3>
              <button
                type="button"
                aria-expanded={open}
                onClick={() => toggle(zone.zoneId)}
                className="flex w-full items-center gap-3 px-4 py-2.5 text-left hover:bg-panel-raised"
              >
                <ChevronDown aria-hidden className={`h-4 w-4 shrink-0 text-ink-faint transition-transform ${open ? "" : "-rotate-90"}`} />
                <span className="min-w-0 flex-1 truncate font-display text-base text-ink">{zone.name}</span>
                <span className="text-xs text-ink-muted">{`${zone.totalKills} kills`}</span>
                <span className="w-16 text-right text-sm font-semibold tabular-nums">
                  <ParseText percentile={zone.bestPercentile}>{formatPercentile(zone.bestPercentile)}</ParseText>
                </span>
              </button>
            </h3>
            {open ? (
              <ul className="border-t border-edge/70">
                {zone.encounters.map((parse) => (
                  <li key={parse.encounterId}>
                    <button
                      type="button"
                      onClick={() => onOpen(parse, zone)}
                      className="grid w-full grid-cols-[minmax(0,1fr)_9rem_auto] items-center gap-4 border-b border-edge/40 px-4 py-2 text-left last:border-b-0 hover:bg-accent/5"
                    >
                      <span className="min-w-0">
                        <span className="block truncate text-sm font-medium text-ink">{parse.name}</span>
                        <span className="flex flex-wrap gap-x-3 text-[11px] text-ink-faint">
                          <span className="inline-flex items-center gap-1">
                            <Swords aria-hidden className="h-3 w-3" />
                            {`${parse.kills}k`}
                          </span>
                          {parse.fastestKill ? (
                            <span className="inline-flex items-center gap-1">
                              <Clock aria-hidden className="h-3 w-3" />
                              {`Fastest: ${formatDuration(parse.fastestKill)}`}
                            </span>
                          ) : null}
                          {parse.medianPercentile !== null ? <span>{`Med: ${formatPercentile(parse.medianPercentile)}`}</span> : null}
                        </span>
                      </span>
                      <span className="h-1.5 overflow-hidden rounded-full bg-panel-raised" aria-hidden>
                        <span
                          className="block h-full rounded-full"
                          style={{ width: `${barWidth(parse.percentile)}%`, background: parseColor(parse.percentile).color }}
                        />
                      </span>
                      <span className="w-10 text-right text-lg font-semibold tabular-nums">
                        <ParseText percentile={parse.percentile}>{formatPercentile(parse.percentile)}</ParseText>
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            ) : null}
          </section>
        );
      })}
      <p className="text-center text-xs text-ink-faint">{`${parseCount} parses across ${zones.length} zones`}</p>
    </div>
  );
}
