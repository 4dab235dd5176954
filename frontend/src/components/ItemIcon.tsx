import { useEffect, useState } from "react";
import { FALLBACK_ICON, ICON_PIXELS, iconForItem, iconURL, type IconSize } from "@/lib/itemIcons";

interface ItemIconProps {
  /** The item's own icon name, when it has one. */
  icon?: string | null;
  /** Looked up in the icon table when `icon` is missing. */
  itemId?: number;
  size?: IconSize;
  className?: string;
  /** Accessible name; icons beside a visible name stay decorative. */
  label?: string;
}

/** An item's icon; a missing or failed image shows the question mark, then a plain tile. */
export function ItemIcon({ icon, itemId, size = "medium", className = "", label }: ItemIconProps) {
  const [name, setName] = useState(icon || null);
  const [failed, setFailed] = useState(0);

  useEffect(() => {
    setFailed(0);
    if (icon) {
      setName(icon);
      return;
    }
    setName(null);
    if (itemId === undefined) {
      setName(FALLBACK_ICON);
      return;
    }
    let live = true;
    void iconForItem(itemId).then((found) => live && setName(found));
    return () => {
      live = false;
    };
  }, [icon, itemId]);

  const pixels = ICON_PIXELS[size];
  const style = { width: pixels, height: pixels };
  const frame = `inline-block shrink-0 rounded border border-edge bg-panel-raised ${className}`;
  if (!name || failed >= 2) return <span className={frame} style={style} role={label ? "img" : undefined} aria-label={label} />;
  return (
    <img
      src={iconURL(failed === 1 ? FALLBACK_ICON : name, size)}
      width={pixels}
      height={pixels}
      alt={label ?? ""}
      loading="lazy"
      className={frame}
      style={style}
      onError={() => setFailed((n) => n + 1)}
    />
  );
}
