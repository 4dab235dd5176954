// "Best from my bags": the best gear a character can put on from what the
// account already owns, by EP. Its own equipment, bags and bank count, and
// Bind-on-Equip items from the other characters' bags and banks.
import type { AccountData, Bag, Character } from "@/bridge";
import { classCanUse, fitsOffHand } from "./classRules";
import { epScore } from "./ep";
import { findItem, type ItemDatabase } from "./itemDatabase";
import { bindsOnEquip as listedBindOnEquip, isTwoHanded } from "./itemTraits";
import { gemsFromLink, parseItemLink, toPlannerItem } from "./plannerItems";
import { GEAR_SLOTS, gearSlotOfNumber } from "./slots";
import type { EquippedItems, GearSlot, ItemRecord, PlannerItem } from "./types";

export type OwnedPlace = "equipped" | "bags" | "bank";

export interface OwnedItem {
  /** Tells apart two copies of one item. */
  key: string;
  record: ItemRecord;
  ep: number;
  place: OwnedPlace;
  /** The slot it is worn in, for equipped items. */
  wornIn?: GearSlot;
  /** The other character that holds it; undefined for the planned character's own items. */
  owner?: string;
  link: string;
}

export interface BagPlanSlot {
  slot: GearSlot;
  /** What the character wears now; `known` is false when the item database lacks it (it then counts 0 EP). */
  current: { id: number; name: string; ep: number; known: boolean } | null;
  planned: OwnedItem | null;
  /** EP of the planned item minus EP of the current one. */
  gain: number;
  changed: boolean;
}

export interface BagPlan {
  slots: BagPlanSlot[];
  totalGain: number;
  changedSlots: number;
}

export interface BagPlanOptions {
  /** Whether an item binds when equipped (only those may come from other characters). */
  bindsOnEquip?: (itemId: number) => boolean;
}

const SINGLE_SLOTS: readonly GearSlot[] = ["HEAD", "NECK", "SHOULDERS", "BACK", "CHEST", "WRISTS", "HANDS", "WAIST", "LEGS", "FEET", "RANGED"];

/** Text beside an item that another character holds: "from Alt". */
export function ownerText(item: OwnedItem): string | undefined {
  return item.owner ? `from ${item.owner}` : undefined;
}

function* bagItems(bags: Record<string, Bag> | undefined) {
  for (const [bagNumber, bag] of Object.entries(bags ?? {})) {
    for (const [slotNumber, item] of Object.entries(bag?.items ?? {})) {
      if (item && item.id) yield { key: `${bagNumber}:${slotNumber}`, item };
    }
  }
}

function collectOwned(account: AccountData, characterKey: string, specId: string, db: ItemDatabase, boe: (id: number) => boolean): OwnedItem[] {
  const owned: OwnedItem[] = [];
  // Items the database lacks are skipped, never guessed.
  const add = (item: Omit<OwnedItem, "ep" | "record">, id: number) => {
    const record = findItem(db, id);
    if (record) owned.push({ ...item, record, ep: epScore(record, specId) });
  };
  const character = account.characters[characterKey];
  if (!character) return owned;
  for (const [slotNumber, entry] of Object.entries(character.equipment ?? {})) {
    const slot = gearSlotOfNumber(slotNumber);
    if (slot && entry?.id) add({ key: `${characterKey}/worn/${slot}`, place: "equipped", wornIn: slot, link: entry.link ?? "" }, entry.id);
  }
  for (const [place, bags] of [["bags", character.bags], ["bank", character.bank]] as const) {
    for (const { key, item } of bagItems(bags)) {
      const copies = Math.min(2, Math.max(1, item.count || 1));
      for (let copy = 0; copy < copies; copy++) add({ key: `${characterKey}/${place}/${key}/${copy}`, place, link: item.link ?? "" }, item.id);
    }
  }
  for (const [otherKey, other] of Object.entries(account.characters)) {
    if (otherKey === characterKey || !other) continue;
    for (const [place, bags] of [["bags", other.bags], ["bank", other.bank]] as const) {
      for (const { key, item } of bagItems(bags)) {
        if (!boe(item.id)) continue;
        add({ key: `${otherKey}/${place}/${key}`, place, owner: other.name || otherKey, link: item.link ?? "" }, item.id);
      }
    }
  }
  return owned;
}

/** Whether the character may put the item on: what it wears already, else by class skill and level. */
function wearable(item: OwnedItem, character: Character): boolean {
  if (item.wornIn) return true;
  return classCanUse(item.record, character.class) && (item.record.requiredLevel ?? 0) <= (character.level || 0);
}

/** Higher EP first; on equal EP the item already in the slot, then the character's own items. */
function better(slot: GearSlot) {
  const rank = (item: OwnedItem) => (item.wornIn === slot ? 0 : item.owner ? 2 : 1);
  return (a: OwnedItem, b: OwnedItem) => b.ep - a.ep || rank(a) - rank(b);
}

function best(candidates: readonly OwnedItem[], slot: GearSlot, exclude?: OwnedItem | null): OwnedItem | null {
  let found: OwnedItem | null = null;
  const compare = better(slot);
  for (const item of candidates) {
    if (item === exclude) continue;
    if (!found || compare(item, found) < 0) found = item;
  }
  return found;
}

/** The two best items of a ring or trinket pair, never the same item twice (most are unique-equipped). */
function planPair(candidates: readonly OwnedItem[], first: GearSlot, second: GearSlot): [OwnedItem | null, OwnedItem | null] {
  const sorted = [...candidates].sort((a, b) => b.ep - a.ep || Number(!!a.owner) - Number(!!b.owner) || Number(!a.wornIn) - Number(!b.wornIn));
  const picks: OwnedItem[] = [];
  for (const item of sorted) {
    if (picks.length === 2) break;
    if (picks.some((pick) => pick.record.id === item.record.id)) continue;
    picks.push(item);
  }
  const [a = null, b = null] = picks;
  // Keep an item in the slot it is already worn in, so a pair that stays is no change.
  if (a?.wornIn === second || b?.wornIn === first) return [b, a];
  return [a, b];
}

function planWeapons(owned: readonly OwnedItem[], character: Character, specId: string): { main: OwnedItem | null; off: OwnedItem | null } {
  const mainCandidates = owned.filter((item) => item.record.slot === "MAINHAND");
  const offCandidates = owned.filter((item) => item.wornIn === "OFFHAND" || fitsOffHand(item.record, character.class, specId));
  const twoHand = best(mainCandidates.filter((item) => isTwoHanded(item.record)), "MAINHAND");
  const oneHands = mainCandidates.filter((item) => !isTwoHanded(item.record));
  // Best main hand and off hand without using one weapon twice: try both orders.
  const mainFirst = best(oneHands, "MAINHAND");
  const offAfterMain = best(offCandidates, "OFFHAND", mainFirst);
  const offFirst = best(offCandidates, "OFFHAND");
  const mainAfterOff = best(oneHands, "MAINHAND", offFirst);
  const ep = (item: OwnedItem | null) => item?.ep ?? 0;
  const pairs = [
    { main: mainFirst, off: offAfterMain },
    { main: mainAfterOff, off: offFirst },
  ];
  const pair = ep(pairs[1]!.main) + ep(pairs[1]!.off) > ep(pairs[0]!.main) + ep(pairs[0]!.off) ? pairs[1]! : pairs[0]!;
  const pairEp = ep(pair.main) + ep(pair.off);
  if (!twoHand) return pair;
  const twoHandEp = twoHand.ep;
  const wearsTwoHand = twoHand.wornIn === "MAINHAND";
  if (twoHandEp > pairEp || (twoHandEp === pairEp && wearsTwoHand)) return { main: twoHand, off: null };
  return pair;
}

export function planBestFromBags(
  account: AccountData,
  characterKey: string,
  specId: string,
  db: ItemDatabase,
  options: BagPlanOptions = {},
): BagPlan {
  const character = account.characters[characterKey];
  if (!character) return { slots: [], totalGain: 0, changedSlots: 0 };
  const owned = collectOwned(account, characterKey, specId, db, options.bindsOnEquip ?? listedBindOnEquip).filter((item) =>
    wearable(item, character),
  );
  const planned: Partial<Record<GearSlot, OwnedItem | null>> = {};
  for (const slot of SINGLE_SLOTS) planned[slot] = best(owned.filter((item) => item.record.slot === slot), slot);
  [planned.FINGER1, planned.FINGER2] = planPair(owned.filter((item) => item.record.slot === "FINGER1"), "FINGER1", "FINGER2");
  [planned.TRINKET1, planned.TRINKET2] = planPair(owned.filter((item) => item.record.slot === "TRINKET1"), "TRINKET1", "TRINKET2");
  const weapons = planWeapons(owned, character, specId);
  planned.MAINHAND = weapons.main;
  planned.OFFHAND = weapons.off;

  const worn = new Map(owned.filter((item) => item.wornIn).map((item) => [item.wornIn!, item]));
  const slots: BagPlanSlot[] = [];
  let totalGain = 0;
  let changedSlots = 0;
  for (const slot of GEAR_SLOTS) {
    const entry = Object.entries(character.equipment ?? {}).find(([number]) => gearSlotOfNumber(number) === slot)?.[1];
    const wornItem = worn.get(slot);
    const current = entry?.id
      ? { id: entry.id, name: entry.name ?? "", ep: wornItem?.ep ?? 0, known: !!findItem(db, entry.id) }
      : null;
    const plan = planned[slot] ?? null;
    const gain = (plan?.ep ?? 0) - (current?.ep ?? 0);
    const changed = plan ? plan.wornIn !== slot : !!current;
    totalGain += gain;
    if (changed) changedSlots++;
    slots.push({ slot, current, planned: plan, gain, changed });
  }
  return { slots, totalGain, changedSlots };
}

/** The plan as planner items, enchants and gems read from the items' links. */
export function bagPlanToEquipped(plan: BagPlan): EquippedItems {
  const items: EquippedItems = {};
  for (const { slot, planned } of plan.slots) {
    if (!planned) continue;
    const item: PlannerItem = toPlannerItem(planned.record);
    const link = parseItemLink(planned.link);
    if (link && link.enchantId > 0) item.enchantId = link.enchantId;
    const gems = link && gemsFromLink(link.gems);
    if (gems) item.gemIds = gems;
    items[slot] = item;
  }
  return items;
}
