// Item quality colours. On parchment the game's bright colours are mixed with
// the ink so they stay readable; "common" white takes the ink colour.
const QUALITY_TEXT = [
  "text-quality-poor",
  "text-ink",
  "text-[color-mix(in_oklab,var(--color-quality-uncommon)_55%,var(--ink))] dark:text-quality-uncommon",
  "text-[color-mix(in_oklab,var(--color-quality-rare)_75%,var(--ink))] dark:text-[color-mix(in_oklab,var(--color-quality-rare)_70%,white)]",
  "text-[color-mix(in_oklab,var(--color-quality-epic)_80%,var(--ink))] dark:text-[color-mix(in_oklab,var(--color-quality-epic)_80%,white)]",
  "text-[color-mix(in_oklab,var(--color-quality-legendary)_70%,var(--ink))] dark:text-quality-legendary",
];

export function qualityClass(quality: number | undefined): string {
  return QUALITY_TEXT[quality ?? 1] ?? "text-ink";
}
