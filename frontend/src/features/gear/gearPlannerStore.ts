// The Gear Advisor's and Game Plan's shared selections and the planned gear,
// with the selections, presets and layout kept in local storage.
import { create } from "zustand";
import { readJSONArray, readJSONObject, readString, writeJSON, writeString } from "@/state/storage";
import { DEFAULT_PHASE, isPhaseKey } from "./phases";
import { isGearSlot } from "./slots";
import type { EquippedItems, GearSlot, PhaseKey, PlannerItem, StatSheet } from "./types";

export const VIEW_MODE_KEY = "advisorViewMode";
export const SELECTIONS_KEY = "characterAdvisor_selections";
export const PRESETS_KEY = "characterAdvisor_presets";

export type AdvisorViewMode = "paperdoll" | "list";
export const DEFAULT_GEAR_SET_NAME = "My Gear Set";
const GEM_SOCKETS = 3;

export interface GearPreset {
  id: string;
  name: string;
  specId: string;
  phase: PhaseKey;
  equippedItems: EquippedItems;
  createdAt: number;
}

interface Selections {
  selectedCharacter: string | null;
  selectedRace: string | null;
  selectedSpec: string | null;
  selectedPhase: PhaseKey;
}

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

function storedSelections(): Selections {
  const stored = readJSONObject<Record<string, unknown>>(SELECTIONS_KEY, {});
  return {
    selectedCharacter: text(stored.selectedCharacter),
    selectedRace: text(stored.selectedRace),
    selectedSpec: text(stored.selectedSpec),
    selectedPhase: isPhaseKey(stored.selectedPhase) ? stored.selectedPhase : DEFAULT_PHASE,
  };
}

/** Merges changed selections into the stored object, keeping what else it holds. */
function storeSelections(change: Partial<Selections>): void {
  writeJSON(SELECTIONS_KEY, { ...readJSONObject<Record<string, unknown>>(SELECTIONS_KEY, {}), ...change });
}

function isPlannerItem(value: unknown): value is PlannerItem {
  const item = value as Partial<PlannerItem> | null;
  return !!item && typeof item === "object" && typeof item.id === "number" && typeof item.name === "string" && typeof item.stats === "object" && item.stats !== null;
}

function cleanItems(value: unknown): EquippedItems {
  const items: EquippedItems = {};
  if (!value || typeof value !== "object") return items;
  for (const [slot, item] of Object.entries(value)) if (isGearSlot(slot) && isPlannerItem(item)) items[slot] = item;
  return items;
}

function isPreset(value: unknown): value is GearPreset {
  const preset = value as Partial<GearPreset> | null;
  return (
    !!preset &&
    typeof preset === "object" &&
    typeof preset.id === "string" &&
    typeof preset.name === "string" &&
    typeof preset.specId === "string" &&
    isPhaseKey(preset.phase) &&
    typeof preset.createdAt === "number"
  );
}

function storedPresets(): GearPreset[] {
  return readJSONArray<unknown>(PRESETS_KEY, [])
    .filter(isPreset)
    .map((preset) => ({ ...preset, equippedItems: cleanItems(preset.equippedItems) }));
}

function storedViewMode(): AdvisorViewMode {
  return readString(VIEW_MODE_KEY) === "list" ? "list" : "paperdoll";
}

export interface GearPlannerState extends Selections {
  gearSetName: string;
  equippedItems: EquippedItems;
  isItemSelectorOpen: boolean;
  selectedSlot: GearSlot | null;
  presets: GearPreset[];
  selectedPresetId: string | null;
  /** The character's in-game sheet and the calculated sheet of the gear it wears, when it has in-game stats. */
  addonBaselineStats: StatSheet | null;
  addonBaselineCalcStats: StatSheet | null;
  /** The sheet before the last change, for the up and down marks. */
  previousStats: Partial<StatSheet>;
  viewMode: AdvisorViewMode;

  /** Stores character, race and specialisation together. */
  selectCharacter: (characterKey: string, race: string | null, specId: string | null) => void;
  setRace: (race: string | null) => void;
  setSpec: (specId: string | null) => void;
  setPhase: (phase: PhaseKey) => void;
  setGearSetName: (name: string) => void;
  /** Replaces the planned gear with a character's imported gear and sets (or clears) its baseline. */
  loadCharacterGear: (items: EquippedItems, baseline: { inGame: StatSheet; calculated: StatSheet } | null) => void;
  setEquippedItems: (items: EquippedItems) => void;
  equipItem: (slot: GearSlot, item: PlannerItem) => void;
  unequipItem: (slot: GearSlot) => void;
  clearAll: () => void;
  setEnchant: (slot: GearSlot, enchantId: number | null) => void;
  setGem: (slot: GearSlot, socket: number, gemId: number | null) => void;
  openItemSelector: (slot: GearSlot) => void;
  closeItemSelector: () => void;
  /** Saves the specialisation, phase and gear under a name; the new preset becomes the selected one. */
  savePreset: (name: string, now?: number) => GearPreset | null;
  loadPreset: (id: string) => void;
  deletePreset: (id: string) => void;
  setPreviousStats: (stats: Partial<StatSheet>) => void;
  setViewMode: (mode: AdvisorViewMode) => void;
}

/** A store reading local storage now; the page has one (`useGearPlannerStore`), tests make their own. */
export function createGearPlannerStore() {
  return create<GearPlannerState>((set, get) => {
    const select = (change: Partial<Selections>) => {
      storeSelections(change);
      set(change);
    };
    const updateItem = (slot: GearSlot, change: (item: PlannerItem) => PlannerItem) => {
      const item = get().equippedItems[slot];
      if (item) set({ equippedItems: { ...get().equippedItems, [slot]: change(item) } });
    };
    const savePresets = (presets: GearPreset[]) => {
      writeJSON(PRESETS_KEY, presets);
      set({ presets });
    };
    return {
      ...storedSelections(),
      gearSetName: DEFAULT_GEAR_SET_NAME,
      equippedItems: {},
      isItemSelectorOpen: false,
      selectedSlot: null,
      presets: storedPresets(),
      selectedPresetId: null,
      addonBaselineStats: null,
      addonBaselineCalcStats: null,
      previousStats: {},
      viewMode: storedViewMode(),

      selectCharacter: (selectedCharacter, selectedRace, selectedSpec) => select({ selectedCharacter, selectedRace, selectedSpec }),
      setRace: (selectedRace) => select({ selectedRace }),
      setSpec: (selectedSpec) => select({ selectedSpec }),
      setPhase: (selectedPhase) => select({ selectedPhase: isPhaseKey(selectedPhase) ? selectedPhase : DEFAULT_PHASE }),
      setGearSetName: (gearSetName) => set({ gearSetName }),
      loadCharacterGear: (equippedItems, baseline) =>
        set({
          equippedItems,
          addonBaselineStats: baseline?.inGame ?? null,
          addonBaselineCalcStats: baseline?.calculated ?? null,
        }),
      setEquippedItems: (equippedItems) => set({ equippedItems }),
      equipItem: (slot, item) => set({ equippedItems: { ...get().equippedItems, [slot]: item } }),
      unequipItem: (slot) => {
        const { [slot]: _removed, ...rest } = get().equippedItems;
        set({ equippedItems: rest });
      },
      clearAll: () => set({ equippedItems: {} }),
      setEnchant: (slot, enchantId) =>
        updateItem(slot, (item) => {
          const { enchantId: _old, ...rest } = item;
          return enchantId ? { ...rest, enchantId } : rest;
        }),
      setGem: (slot, socket, gemId) =>
        updateItem(slot, (item) => {
          if (!Number.isInteger(socket) || socket < 0 || socket >= GEM_SOCKETS) return item;
          const gemIds = item.gemIds ? [...item.gemIds] : Array<number | null>(GEM_SOCKETS).fill(null);
          while (gemIds.length <= socket) gemIds.push(null);
          gemIds[socket] = gemId || null;
          return { ...item, gemIds };
        }),
      openItemSelector: (selectedSlot) => set({ selectedSlot, isItemSelectorOpen: true }),
      closeItemSelector: () => set({ isItemSelectorOpen: false }),
      savePreset: (name, now = Date.now()) => {
        const { selectedSpec, selectedPhase, equippedItems, presets } = get();
        const trimmed = name.trim();
        if (!selectedSpec || !trimmed) return null;
        const preset: GearPreset = { id: `preset_${now}`, name: trimmed, specId: selectedSpec, phase: selectedPhase, equippedItems, createdAt: now };
        savePresets([...presets, preset]);
        set({ selectedPresetId: preset.id, gearSetName: trimmed });
        return preset;
      },
      loadPreset: (id) => {
        const preset = get().presets.find((p) => p.id === id);
        if (!preset) return;
        storeSelections({ selectedSpec: preset.specId, selectedPhase: preset.phase });
        set({
          selectedSpec: preset.specId,
          selectedPhase: preset.phase,
          equippedItems: preset.equippedItems,
          gearSetName: preset.name,
          selectedPresetId: preset.id,
        });
      },
      deletePreset: (id) => {
        savePresets(get().presets.filter((preset) => preset.id !== id));
        if (get().selectedPresetId === id) set({ selectedPresetId: null });
      },
      setPreviousStats: (previousStats) => set({ previousStats }),
      setViewMode: (viewMode) => {
        writeString(VIEW_MODE_KEY, viewMode);
        set({ viewMode });
      },
    };
  });
}

export const useGearPlannerStore = createGearPlannerStore();
