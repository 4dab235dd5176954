// The game's item qualities: their names and their text colours. The colours
// are design tokens of index.css, which keeps each one readable in both themes.

const QUALITY_NAMES = ["Poor", "Common", "Uncommon", "Rare", "Epic", "Legendary", "Artifact"] as const;
const QUALITY_TEXT = [
  "text-quality-poor",
  "text-quality-common",
  "text-quality-uncommon",
  "text-quality-rare",
  "text-quality-epic",
  "text-quality-legendary",
  "text-quality-artifact",
] as const;

/** The quality's name as the game shows it, "Unknown" outside the game's range. */
export function qualityName(quality: number): string {
  return QUALITY_NAMES[quality] ?? "Unknown";
}

/** The quality's text colour class; a missing or unknown quality reads as common. */
export function qualityClass(quality: number | undefined): string {
  return QUALITY_TEXT[quality ?? 1] ?? "text-quality-common";
}
