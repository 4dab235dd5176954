// The game's class colours, keyed by the class token the addon records.
export const CLASS_COLORS: Readonly<Record<string, string>> = {
  WARRIOR: "#C79C6E",
  PALADIN: "#F58CBA",
  HUNTER: "#ABD473",
  ROGUE: "#FFF569",
  PRIEST: "#FFFFFF",
  SHAMAN: "#0070DE",
  MAGE: "#69CCF0",
  WARLOCK: "#9482C9",
  DRUID: "#FF7D0A",
};

/** The class colour, or undefined for an unknown class (the view keeps its own text colour). */
export function classColor(className: string | undefined | null): string | undefined {
  if (!className) return undefined;
  return CLASS_COLORS[className.toUpperCase().replace(/\s+/g, "")];
}
