// The gear feature's public face: reference data, its loaders and the
// computations the Gear Advisor, Item Browser, item detail panel and Game Plan use.
export type * from "./types";

export { GEAR_SLOTS, INVENTORY_SLOTS, SLOT_LABELS, ARMOR_SLOTS, ENCHANTABLE_SLOTS, isGearSlot, slotLabel, gearSlotOfNumber, fitsSlot, partnerSlot, equipSlotFor } from "./slots";
export { PHASES, DEFAULT_PHASE, isPhaseKey, phaseDefinition, phaseNumber, itemLevelCap, phaseLabel, type PhaseDefinition } from "./phases";
export { SPECS, ROLE_LABELS, specDefinition, specLabel, specRole, specsOfClass, specOfTree, type SpecDefinition } from "./specs";
export { CLASSES, titleCaseClass, classDefinition, armorTypeOf, type ClassDefinition, type BaseStats } from "./classes";
export { RACIAL_MODIFIERS, racialModifiers } from "./races";
export { RATING_PER_PERCENT, HEALTH_PER_STAMINA, MANA_PER_INTELLECT, ratingToPercent, linePercent, type RatingLine } from "./ratings";
export { ENCHANTS, findEnchant, enchantsForSlot, canTakeEnchant, type Enchant } from "./enchants";
export { GEMS, GEM_COLOR_LABELS, GEM_PICKER_COLORS, gemFitsSocket, findGem, gemsUpToPhase, gemPickerGroups, type Gem, type GemColor, type GemGroup } from "./gems";
export { actionStatText, pickerStatText, browserStatSummary, itemDetailStats } from "./statText";
export { epScore, epTotal, specStatValue } from "./ep";
export { createItemDatabase, EMPTY_ITEM_DATABASE, findItem, type ItemDatabase } from "./itemDatabase";
export { gearFiles, loadItemDatabase, loadGearData, type GearData } from "./loaders";
export type { LoadState, SharedLoader } from "./sharedLoader";
export { bisList, bisRank, rankScore, bisScore, slotUpgradeInfo, rankBadgeTone, type BisScore, type SlotBisScore, type SlotUpgradeInfo } from "./bis";
export { phaseOneBisIndex, bisSpecIds, bisSpecsForItem, type BisListing } from "./bisIndex";
export { bindsOnEquip, isTwoHanded, isOneHanded } from "./itemTraits";
export { suitsClassArmor, classCanUse, canDualWield, fitsOffHand } from "./classRules";
export { itemsForSlot, itemSelectorList, type ScoredItem, type SelectorEntry, type SelectorList, type SelectorOptions } from "./itemChoices";
export { SHEET_FIELDS, emptySheet, isSheetField, sheetValue } from "./statSheet";
export { gearSum, calculateStats, fromInGameStats, applyBaseline } from "./statModel";
export { COMPARED_FIELDS, compareItem, type ItemComparison, type StatChange } from "./compare";
export { PLANNER_STAT_KEYS, UNKNOWN_ICON, toPlannerItem, importEquipment, parseItemLink, gemsFromLink, equipmentFromLinks, type ItemLink } from "./plannerItems";
export { createItemLinker, linkItemNames, type ItemLinker } from "./itemLinker";
export {
  ALL,
  BROWSER_SLOT_OPTIONS,
  BROWSER_CLASS_OPTIONS,
  BROWSER_PHASE_OPTIONS,
  BROWSER_QUALITY_OPTIONS,
  BROWSER_SORT_OPTIONS,
  hasActiveFilters,
  browseItems,
  browserPage,
  showingText,
  itemSlotText,
  type BrowserFilters,
  type BrowserPage,
  type BrowserSortKey,
  type SortOrder,
} from "./itemBrowser";
export { planBestFromBags, bagPlanToEquipped, ownerText, type BagPlan, type BagPlanSlot, type BagPlanOptions, type OwnedItem, type OwnedPlace } from "./bestFromBags";
export { wowheadSearchURL } from "./wowheadSearch";
export { useItemBrowserStore, INITIAL_BROWSER_FILTERS, BROWSER_PAGE_SIZE } from "./itemBrowserStore";
export {
  useGearPlannerStore,
  createGearPlannerStore,
  VIEW_MODE_KEY,
  SELECTIONS_KEY,
  PRESETS_KEY,
  DEFAULT_GEAR_SET_NAME,
  type AdvisorViewMode,
  type GearPreset,
  type GearPlannerState,
} from "./gearPlannerStore";
export { plannerCharacters, specForCharacter, characterGear, type CharacterGear } from "./characters";
