// The shapes of the gear reference data and of the planner's own records.

/** The 17 slots a gear set fills, in display order. */
export type GearSlot =
  | "HEAD"
  | "NECK"
  | "SHOULDERS"
  | "BACK"
  | "CHEST"
  | "WRISTS"
  | "HANDS"
  | "WAIST"
  | "LEGS"
  | "FEET"
  | "FINGER1"
  | "FINGER2"
  | "TRINKET1"
  | "TRINKET2"
  | "MAINHAND"
  | "OFFHAND"
  | "RANGED";

/** Every slot of the game's inventory table, cosmetic ones included. */
export type InventorySlot = GearSlot | "SHIRT" | "TABARD";

/** The slot an item database record names: rings are FINGER1, trinkets TRINKET1, all weapons but off-hand ones MAINHAND. */
export type ItemSlot = Exclude<GearSlot, "FINGER2" | "TRINKET2">;

/** Stats an item or a planner item can carry. */
export type ItemStatKey =
  | "strength"
  | "agility"
  | "stamina"
  | "intellect"
  | "spirit"
  | "armor"
  | "attackPower"
  | "spellPower"
  | "healingPower"
  | "mp5"
  | "critRating"
  | "spellCrit"
  | "hitRating"
  | "spellHit"
  | "hasteRating"
  | "defense"
  | "dodge"
  | "parry"
  | "block"
  | "blockValue"
  | "expertise"
  | "resilience"
  | "armorPen";

/** Enchants may also name the melee crit rating on its own. */
export type EnchantStatKey = ItemStatKey | "meleeCrit";

export type ItemStats = Partial<Record<ItemStatKey, number>>;
export type EnchantStats = Partial<Record<EnchantStatKey, number>>;

/** One record of items.json. */
export interface ItemRecord extends ItemStats {
  id: number;
  name: string;
  icon: string;
  slot: ItemSlot;
  subclass: string;
  quality: number;
  itemLevel: number;
  requiredLevel: number;
  contentPhase: number;
  hasEquipEffect: boolean;
  hasUseEffect: boolean;
}

/** An item as the planner holds it: equipped, chosen or imported. */
export interface PlannerItem {
  id: number;
  name: string;
  icon: string;
  quality: number;
  itemLevel: number;
  slot: string;
  stats: ItemStats;
  enchantId?: number;
  /** Up to three sockets; null is an empty socket. */
  gemIds?: (number | null)[];
}

export type EquippedItems = Partial<Record<GearSlot, PlannerItem>>;

export interface BisEntry {
  id: number;
  name: string;
  source: string;
  rank: number;
}

/** bis-data.json: specialisation → phase → slot → ranked entries. */
export type BisData = Record<string, Record<string, Partial<Record<string, BisEntry[]>>>>;

export type PhaseKey = "pre-raid" | "p1" | "p2" | "p3" | "p4" | "p5";

export type RoleKey = "tank" | "melee_dps" | "ranged_physical" | "ranged_dps" | "healer";

export type ClassName = "Warrior" | "Paladin" | "Hunter" | "Rogue" | "Priest" | "Shaman" | "Mage" | "Warlock" | "Druid";

export type ArmorType = "cloth" | "leather" | "mail" | "plate";

/** The result of the stat model; ratings stay ratings. */
export interface StatSheet {
  health: number;
  mana: number;
  armor: number;
  strength: number;
  agility: number;
  stamina: number;
  intellect: number;
  spirit: number;
  attackPower: number;
  meleeCrit: number;
  meleeCritPercent: number;
  meleeHit: number;
  meleeHaste: number;
  armorPen: number;
  expertise: number;
  spellPower: number;
  healingPower: number;
  spellCrit: number;
  spellCritPercent: number;
  spellHit: number;
  spellHaste: number;
  mp5: number;
  defenseRating: number;
  dodge: number;
  parry: number;
  block: number;
  blockValue: number;
  resilience: number;
}

export type SheetField = keyof StatSheet;

export interface HardCap {
  stat: string;
  label: string;
  value: number;
  description: string;
}

export interface Benchmark {
  stat: string;
  label: string;
  value: number;
}

export interface RoleThresholds {
  hardCaps: HardCap[];
  benchmarks: Benchmark[];
}

export interface RaidTier {
  id: string;
  name: string;
  phase: number;
  raids: string[];
  roles: Partial<Record<string, RoleThresholds>>;
}

export interface RaidThresholds {
  tiers: RaidTier[];
}
