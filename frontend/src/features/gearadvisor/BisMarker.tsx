import { useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { ArrowUpCircle, Check } from "lucide-react";
import { findItem, rankBadgeTone, type ItemDatabase, type SlotUpgradeInfo } from "@/features/gear";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";

const HIDE_DELAY_MS = 150;
const CARD_WIDTH = 272;
/** Less room than this on the right opens the card to the left. */
const ROOM_NEEDED = 288;
const SHOWN_ENTRIES = 5;

const TONE_CLASSES = {
  gold: "bg-[#d4a93a] text-black",
  silver: "bg-[#b8bec7] text-black",
  bronze: "bg-[#b87333] text-black",
  grey: "bg-panel-raised text-ink-muted border border-edge",
} as const;

export function RankBadge({ rank, className = "" }: { rank: number; className?: string }) {
  return (
    <span
      className={`inline-flex h-5 min-w-5 shrink-0 items-center justify-center rounded px-1 text-[11px] font-bold tabular-nums ${TONE_CLASSES[rankBadgeTone(rank)]} ${className}`}
    >
      {rank}
    </span>
  );
}

interface BisMarkerProps {
  slotLabel: string;
  info: SlotUpgradeInfo;
  equippedId: number | undefined;
  db: ItemDatabase;
}

/** A slot's place on its best-in-slot list; hovering or focusing it shows the list's top five. */
export function BisMarker({ slotLabel, info, equippedId, db }: BisMarkerProps) {
  const button = useRef<HTMLButtonElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const hideTimer = useRef<number | undefined>(undefined);
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);

  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const rect = button.current.getBoundingClientRect();
    const toLeft = window.innerWidth - rect.right < ROOM_NEEDED;
    const left = toLeft ? Math.max(8, rect.right - CARD_WIDTH) : rect.left;
    const height = card.current?.offsetHeight ?? 0;
    const below = rect.bottom + 6;
    const top = below + height > window.innerHeight - 8 ? Math.max(8, rect.top - 6 - height) : below;
    setPosition({ top, left });
  }, [open]);

  if (!info.hasBiSData) return null;

  const show = () => {
    window.clearTimeout(hideTimer.current);
    setOpen(true);
  };
  const hide = () => {
    window.clearTimeout(hideTimer.current);
    hideTimer.current = window.setTimeout(() => {
      setOpen(false);
      setPosition(null);
    }, HIDE_DELAY_MS);
  };

  const label = info.isBiS
    ? `${slotLabel}: best in slot`
    : info.currentRank !== undefined
      ? `${slotLabel}: ranked ${info.currentRank} on the best-in-slot list`
      : `${slotLabel}: upgrade available`;

  return (
    <>
      <button
        ref={button}
        type="button"
        aria-label={label}
        aria-expanded={open}
        onMouseEnter={show}
        onMouseLeave={hide}
        onFocus={show}
        onBlur={hide}
        onKeyDown={(e) => {
          if (e.key === "Escape" && open) {
            e.stopPropagation();
            setOpen(false);
          }
        }}
        className="flex h-6 min-w-6 shrink-0 items-center justify-center rounded focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
      >
        {info.isBiS ? (
          <Check aria-hidden className="h-4 w-4 text-good" />
        ) : info.currentRank !== undefined ? (
          <RankBadge rank={info.currentRank} />
        ) : (
          <ArrowUpCircle aria-hidden className="h-4 w-4 text-warn" />
        )}
      </button>
      {open
        ? createPortal(
            <div
              ref={card}
              role="tooltip"
              onMouseEnter={show}
              onMouseLeave={hide}
              style={{ width: CARD_WIDTH, top: position?.top ?? -9999, left: position?.left ?? -9999 }}
              className="fixed z-50 rounded-lg border border-edge bg-panel p-3 text-sm shadow-2xl"
            >
              <p className="font-display text-xs uppercase tracking-widest text-accent">Best in Slot</p>
              <p className="mb-2 mt-0.5 text-xs text-ink-muted">
                {info.currentRank !== undefined ? `Your item is ranked #${info.currentRank}` : "Not on BiS list"}
              </p>
              <ul className="flex flex-col gap-1.5">
                {info.bisItems.slice(0, SHOWN_ENTRIES).map((entry, index) => {
                  const record = findItem(db, entry.id);
                  return (
                    <li key={`${entry.id}-${index}`} className="flex items-center gap-2">
                      <RankBadge rank={entry.rank} />
                      <ItemIcon icon={record?.icon} itemId={entry.id} size="small" />
                      <span className="min-w-0 flex-1">
                        <span className={`block truncate text-xs ${qualityClass(record?.quality ?? 4)}`}>
                          {entry.name}
                          {entry.id === equippedId ? <span className="text-ink-faint"> (equipped)</span> : null}
                        </span>
                        <span className="block truncate text-[11px] text-ink-faint">{entry.source}</span>
                      </span>
                    </li>
                  );
                })}
              </ul>
            </div>,
            document.body,
          )
        : null}
    </>
  );
}
