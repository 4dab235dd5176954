import { useEffect, useId, useRef, useState } from "react";
import { Download } from "lucide-react";

/** "Export" with a small menu of the list's formats; Escape or a click outside closes it. */
export function ExportMenu({ onExport }: { onExport: (format: "csv" | "json") => void }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const menuId = useId();

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onPointer);
    return () => window.removeEventListener("pointerdown", onPointer);
  }, [open]);

  const choose = (format: "csv" | "json") => {
    setOpen(false);
    onExport(format);
  };

  return (
    <div
      ref={root}
      className="relative"
      onKeyDown={(e) => {
        if (e.key === "Escape" && open) {
          e.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <button
        type="button"
        aria-label="Export list"
        title="Export list"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((v) => !v)}
        className="flex h-7 w-7 items-center justify-center rounded-md border border-edge text-ink-muted hover:border-accent hover:text-accent"
      >
        <Download aria-hidden className="h-3.5 w-3.5" />
      </button>
      {open ? (
        <div id={menuId} role="menu" className="absolute right-0 top-8 z-30 w-40 overflow-hidden rounded-md border border-edge bg-panel-raised py-1 shadow-lg shadow-black/30">
          <p className="px-3 py-1 text-[10px] uppercase tracking-wider text-ink-faint">Export this list</p>
          {(["csv", "json"] as const).map((format) => (
            <button
              key={format}
              type="button"
              role="menuitem"
              autoFocus={format === "csv"}
              onClick={() => choose(format)}
              className="block w-full px-3 py-1.5 text-left text-sm text-ink hover:bg-accent/15 focus:bg-accent/15 focus:outline-none"
            >
              {format === "csv" ? "As CSV (spreadsheet)" : "As JSON"}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
