// Gems the planner offers and which socket colours they fit.
import { phaseNumber } from "./phases";
import type { ItemStats } from "./types";

export type GemColor = "meta" | "red" | "blue" | "yellow" | "orange" | "green" | "purple" | "prismatic";

export interface Gem {
  id: number;
  name: string;
  icon?: string;
  color: GemColor;
  quality: number;
  stats: ItemStats;
  phase: number;
}

export const GEMS: readonly Gem[] = [
  { id: 32409, name: "Relentless Earthstorm Diamond", color: "meta", quality: 4, stats: { critRating: 12 }, phase: 1 },
  { id: 25899, name: "Brutal Earthstorm Diamond", color: "meta", quality: 4, stats: { critRating: 3 }, phase: 1 },
  { id: 25901, name: "Insightful Earthstorm Diamond", color: "meta", quality: 4, stats: { intellect: 12 }, phase: 1 },
  { id: 32410, name: "Thundering Skyfire Diamond", color: "meta", quality: 4, stats: { critRating: 12 }, phase: 1 },
  { id: 25896, name: "Powerful Earthstorm Diamond", color: "meta", quality: 4, stats: { stamina: 18 }, phase: 1 },
  { id: 35503, name: "Ember Skyfire Diamond", color: "meta", quality: 4, stats: { spellPower: 14 }, phase: 1 },
  { id: 34220, name: "Chaotic Skyfire Diamond", color: "meta", quality: 4, stats: { critRating: 12 }, phase: 3 },
  { id: 32193, name: "Bold Crimson Spinel", color: "red", quality: 4, stats: { strength: 10 }, phase: 3 },
  { id: 32194, name: "Delicate Crimson Spinel", color: "red", quality: 4, stats: { agility: 10 }, phase: 3 },
  { id: 32195, name: "Teardrop Crimson Spinel", color: "red", quality: 4, stats: { healingPower: 22 }, phase: 3 },
  { id: 32196, name: "Runed Crimson Spinel", color: "red", quality: 4, stats: { spellPower: 12 }, phase: 3 },
  { id: 24027, name: "Bold Living Ruby", color: "red", quality: 3, stats: { strength: 8 }, phase: 1 },
  { id: 24028, name: "Delicate Living Ruby", color: "red", quality: 3, stats: { agility: 8 }, phase: 1 },
  { id: 24030, name: "Runed Living Ruby", color: "red", quality: 3, stats: { spellPower: 9 }, phase: 1 },
  { id: 24029, name: "Teardrop Living Ruby", color: "red", quality: 3, stats: { healingPower: 18 }, phase: 1 },
  { id: 24036, name: "Bright Living Ruby", color: "red", quality: 3, stats: { attackPower: 16 }, phase: 1 },
  { id: 32200, name: "Solid Empyrean Sapphire", color: "blue", quality: 4, stats: { stamina: 15 }, phase: 3 },
  { id: 32201, name: "Sparkling Empyrean Sapphire", color: "blue", quality: 4, stats: { spirit: 10 }, phase: 3 },
  { id: 32202, name: "Lustrous Empyrean Sapphire", color: "blue", quality: 4, stats: { mp5: 4 }, phase: 3 },
  { id: 24033, name: "Solid Star of Elune", color: "blue", quality: 3, stats: { stamina: 12 }, phase: 1 },
  { id: 24035, name: "Sparkling Star of Elune", color: "blue", quality: 3, stats: { spirit: 8 }, phase: 1 },
  { id: 24037, name: "Lustrous Star of Elune", color: "blue", quality: 3, stats: { mp5: 3 }, phase: 1 },
  { id: 32205, name: "Smooth Lionseye", color: "yellow", quality: 4, stats: { critRating: 10 }, phase: 3 },
  { id: 32207, name: "Rigid Lionseye", color: "yellow", quality: 4, stats: { hitRating: 10 }, phase: 3 },
  { id: 32209, name: "Quick Lionseye", color: "yellow", quality: 4, stats: { hasteRating: 10 }, phase: 3 },
  { id: 32206, name: "Thick Lionseye", color: "yellow", quality: 4, stats: { defense: 10 }, phase: 3 },
  { id: 32210, name: "Great Lionseye", color: "yellow", quality: 4, stats: { hitRating: 10 }, phase: 3 },
  { id: 24032, name: "Smooth Dawnstone", color: "yellow", quality: 3, stats: { critRating: 8 }, phase: 1 },
  { id: 24050, name: "Rigid Dawnstone", color: "yellow", quality: 3, stats: { hitRating: 8 }, phase: 1 },
  { id: 35315, name: "Quick Dawnstone", color: "yellow", quality: 3, stats: { hasteRating: 8 }, phase: 1 },
  { id: 24039, name: "Thick Dawnstone", color: "yellow", quality: 3, stats: { defense: 8 }, phase: 1 },
  { id: 32217, name: "Inscribed Pyrestone", color: "orange", quality: 4, stats: { critRating: 5, strength: 5 }, phase: 3 },
  { id: 32222, name: "Veiled Pyrestone", color: "orange", quality: 4, stats: { hitRating: 5, spellPower: 6 }, phase: 3 },
  { id: 32221, name: "Potent Pyrestone", color: "orange", quality: 4, stats: { critRating: 5, spellPower: 6 }, phase: 3 },
  { id: 32218, name: "Wicked Pyrestone", color: "orange", quality: 4, stats: { critRating: 5, attackPower: 10 }, phase: 3 },
  { id: 31867, name: "Inscribed Noble Topaz", color: "orange", quality: 3, stats: { critRating: 4, strength: 4 }, phase: 1 },
  { id: 31868, name: "Potent Noble Topaz", color: "orange", quality: 3, stats: { critRating: 4, spellPower: 5 }, phase: 1 },
  { id: 31869, name: "Veiled Noble Topaz", color: "orange", quality: 3, stats: { hitRating: 4, spellPower: 5 }, phase: 1 },
  { id: 31866, name: "Wicked Noble Topaz", color: "orange", quality: 3, stats: { critRating: 4, attackPower: 8 }, phase: 1 },
  { id: 32225, name: "Dazzling Seaspray Emerald", color: "green", quality: 4, stats: { intellect: 5, mp5: 2 }, phase: 3 },
  { id: 32224, name: "Enduring Seaspray Emerald", color: "green", quality: 4, stats: { stamina: 7, defense: 5 }, phase: 3 },
  { id: 32226, name: "Jagged Seaspray Emerald", color: "green", quality: 4, stats: { stamina: 7, critRating: 5 }, phase: 3 },
  { id: 31861, name: "Dazzling Talasite", color: "green", quality: 3, stats: { intellect: 4, mp5: 2 }, phase: 1 },
  { id: 31862, name: "Enduring Talasite", color: "green", quality: 3, stats: { stamina: 6, defense: 4 }, phase: 1 },
  { id: 31864, name: "Jagged Talasite", color: "green", quality: 3, stats: { stamina: 6, critRating: 4 }, phase: 1 },
  { id: 32211, name: "Glinting Shadowsong Amethyst", color: "purple", quality: 4, stats: { hitRating: 5, agility: 5 }, phase: 3 },
  { id: 32212, name: "Shifting Shadowsong Amethyst", color: "purple", quality: 4, stats: { stamina: 7, agility: 5 }, phase: 3 },
  { id: 32215, name: "Purified Shadowsong Amethyst", color: "purple", quality: 4, stats: { spellPower: 6, spirit: 5 }, phase: 3 },
  { id: 32213, name: "Sovereign Shadowsong Amethyst", color: "purple", quality: 4, stats: { stamina: 7, strength: 5 }, phase: 3 },
  { id: 31860, name: "Glinting Nightseye", color: "purple", quality: 3, stats: { hitRating: 4, agility: 4 }, phase: 1 },
  { id: 31856, name: "Shifting Nightseye", color: "purple", quality: 3, stats: { stamina: 6, agility: 4 }, phase: 1 },
  { id: 31863, name: "Purified Shadow Pearl", color: "purple", quality: 3, stats: { spellPower: 5, spirit: 4 }, phase: 1 },
  { id: 31857, name: "Sovereign Nightseye", color: "purple", quality: 3, stats: { stamina: 6, strength: 4 }, phase: 1 },];

export const GEM_COLOR_LABELS: Readonly<Record<GemColor, string>> = {
  red: "Red",
  blue: "Blue",
  yellow: "Yellow",
  orange: "Orange",
  green: "Green",
  purple: "Purple",
  meta: "Meta",
  prismatic: "Prismatic",
};

/** The order the gem picker groups colours in. */
export const GEM_PICKER_COLORS: readonly GemColor[] = ["meta", "red", "orange", "yellow", "green", "blue", "purple"];

const HYBRIDS: Readonly<Partial<Record<GemColor, readonly GemColor[]>>> = {
  orange: ["red", "yellow"],
  green: ["blue", "yellow"],
  purple: ["red", "blue"],
};

/** Whether a gem of colour `gem` fits a socket of colour `socket`. */
export function gemFitsSocket(gem: GemColor, socket: GemColor): boolean {
  if (gem === "prismatic" || socket === "prismatic") return true;
  if (gem === socket) return true;
  if (socket === "meta" || gem === "meta") return false;
  return HYBRIDS[gem]?.includes(socket) ?? false;
}

const byId = new Map(GEMS.map((gem) => [gem.id, gem]));

export function findGem(id: number | null | undefined): Gem | undefined {
  return id ? byId.get(id) : undefined;
}

export function gemsUpToPhase(phaseKey: string): Gem[] {
  const phase = phaseNumber(phaseKey);
  return GEMS.filter((gem) => gem.phase <= phase);
}

export interface GemGroup {
  color: GemColor;
  /** The colour label followed by " Gems". */
  label: string;
  gems: Gem[];
}

/** The gem picker's groups up to a phase; colours without gems are left out. */
export function gemPickerGroups(phaseKey: string): GemGroup[] {
  const gems = gemsUpToPhase(phaseKey);
  return GEM_PICKER_COLORS.map((color) => ({
    color,
    label: `${GEM_COLOR_LABELS[color]} Gems`,
    gems: gems.filter((gem) => gem.color === color),
  })).filter((group) => group.gems.length > 0);
}
