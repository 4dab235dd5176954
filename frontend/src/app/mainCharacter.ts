import type { AccountData, Character } from "@/bridge";
import { titleCase } from "@/lib/format";

/** The chosen main character when it is among the characters, else the first one. */
export function mainCharacterOf(account: AccountData | null, mainKey: string | null): Character | null {
  const characters = account?.characters ?? {};
  if (mainKey && characters[mainKey]) return characters[mainKey];
  return Object.values(characters)[0] ?? null;
}

/** "Protection Warrior", "Warrior" or "Unknown". */
export function specAndClass(character: Character): string {
  const className = character.class ? titleCase(character.class) : "";
  const tree = character.spec?.primaryTreeName ?? "";
  return [tree, className].filter(Boolean).join(" ") || "Unknown";
}

/** The header's line after the name: spec and class, realm, faction. */
export function characterDetails(character: Character): string[] {
  return [specAndClass(character), character.realm || "Unknown", character.faction || "Unknown"];
}
