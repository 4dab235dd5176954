// Item icons from Wowhead's icon image service. Items without an icon of their
// own are looked up in the icon table built from the program's item list.

export type IconSize = "small" | "medium" | "large";
export const ICON_PIXELS: Record<IconSize, number> = { small: 18, medium: 36, large: 56 };
export const FALLBACK_ICON = "inv_misc_questionmark";
const ICON_HOST = "https://wow.zamimg.com";

export function iconURL(icon: string | undefined | null, size: IconSize = "medium"): string {
  const name = (icon || FALLBACK_ICON).toLowerCase();
  return `${ICON_HOST}/images/wow/icons/${size}/${encodeURIComponent(name)}.jpg`;
}

let table: Promise<Record<string, string>> | null = null;

/** The icon table, fetched once and shared; an empty table when it cannot be read. */
export function loadIconTable(): Promise<Record<string, string>> {
  table ??= fetch(new URL("item-icons.json", document.baseURI))
    .then((response) => (response.ok ? (response.json() as Promise<Record<string, string>>) : {}))
    .catch(() => ({}));
  return table;
}

export async function iconForItem(itemId: number): Promise<string> {
  const icons = await loadIconTable();
  return icons[String(itemId)] ?? FALLBACK_ICON;
}
