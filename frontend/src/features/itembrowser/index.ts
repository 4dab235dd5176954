// The Item Browser's pieces other views use: the item detail panel (mounted by
// the dashboard over every tab), the gear data hook with its failure screen and
// the shared drop-down.
export { ItemDetailPanel } from "./ItemDetailPanel";
export { useGearData, type GearDataState } from "./useGearData";
export { GearDataError } from "./GearDataError";
export { Select } from "./Select";
export { SpecTag, specClassName } from "./SpecTag";
