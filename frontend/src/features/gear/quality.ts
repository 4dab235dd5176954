// Item quality names and their text colour classes.

const QUALITY_NAMES = ["Poor", "Common", "Uncommon", "Rare", "Epic", "Legendary", "Artifact"] as const;
const QUALITY_TEXT_CLASSES = [
  "text-quality-poor",
  "text-quality-common",
  "text-quality-uncommon",
  "text-quality-rare",
  "text-quality-epic",
  "text-quality-legendary",
  "text-quality-artifact",
] as const;

export function qualityName(quality: number): string {
  return QUALITY_NAMES[quality] ?? "Unknown";
}

/** A Tailwind text colour class of the quality (theme tokens of index.css). */
export function qualityTextClass(quality: number): string {
  return QUALITY_TEXT_CLASSES[quality] ?? "text-ink";
}

/** The quality filter of the item picker and the Item Browser: 0 is "All". */
export const QUALITY_FILTERS: readonly { value: number; label: string }[] = [
  { value: 0, label: "All" },
  { value: 2, label: "Uncommon+" },
  { value: 3, label: "Rare+" },
  { value: 4, label: "Epic+" },
];
