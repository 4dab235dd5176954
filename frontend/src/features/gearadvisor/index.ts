// The Gear Advisor's pieces the Game Plan shares: the planned character and its selectors.
export { usePlannerCharacter, resetPlannerImport, type PlannerCharacter } from "./usePlannerCharacter";
export { CharacterSelect, PhaseSelect } from "./Toolbar";
