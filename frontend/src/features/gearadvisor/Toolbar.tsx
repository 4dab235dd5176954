import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { ChevronDown, Eraser, FolderOpen, LayoutGrid, List, PackageSearch, Save, Trash2 } from "lucide-react";
import { PHASES, specLabel, specsOfClass, useGearPlannerStore, type PhaseKey } from "@/features/gear";
import { Button, IconButton } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { Select } from "@/features/itembrowser";
import type { PlannerCharacter } from "./usePlannerCharacter";

const PHASE_OPTIONS = PHASES.map((phase) => ({ value: phase.key, label: phase.label }));

/** The character drop-down the Gear Advisor and the Game Plan share. */
export function CharacterSelect({ planner }: { planner: PlannerCharacter }) {
  const options = planner.characters.map(({ key, character }) => ({
    value: key,
    label: `${character.name} (${character.level} ${character.class.charAt(0)}${character.class.slice(1).toLowerCase()})`,
  }));
  return (
    <Select
      label="Character"
      value={planner.selectedKey ?? ""}
      options={planner.selectedKey ? options : [{ value: "", label: "Select character..." }, ...options]}
      onChange={planner.choose}
      inline
      className="w-72"
    />
  );
}

/** The phase drop-down of the gear tools. */
export function PhaseSelect() {
  const phase = useGearPlannerStore((s) => s.selectedPhase);
  const setPhase = useGearPlannerStore((s) => s.setPhase);
  return <Select label="Phase" value={phase} options={PHASE_OPTIONS} onChange={(value) => setPhase(value as PhaseKey)} inline className="w-52" />;
}

interface ToolbarProps {
  planner: PlannerCharacter;
  onBestFromBags: () => void;
  /** Shown at the end of the buttons' row (the best-in-slot summary). */
  aside?: ReactNode;
}

export function Toolbar({ planner, onBestFromBags, aside }: ToolbarProps) {
  const specId = useGearPlannerStore((s) => s.selectedSpec);
  const setSpec = useGearPlannerStore((s) => s.setSpec);
  const viewMode = useGearPlannerStore((s) => s.viewMode);
  const setViewMode = useGearPlannerStore((s) => s.setViewMode);
  const presetCount = useGearPlannerStore((s) => s.presets.length);
  const [saving, setSaving] = useState(false);

  const specOptions = [{ value: "", label: "Select spec..." }, ...specsOfClass(planner.className).map((spec) => ({ value: spec.id, label: spec.label }))];
  // A preset may carry another class's specialisation; keep it visible rather than showing a wrong choice.
  if (specId && !specOptions.some((option) => option.value === specId)) specOptions.push({ value: specId, label: specLabel(specId) });

  return (
    <div role="toolbar" aria-label="Gear planner" className="flex flex-wrap items-center gap-x-3 gap-y-2 rounded-xl border border-edge bg-panel p-2.5">
      <CharacterSelect planner={planner} />
      <Select label="Spec" value={specId ?? ""} options={specOptions} onChange={(value) => setSpec(value || null)} inline className="w-40" />
      <PhaseSelect />
      <div role="group" aria-label="Layout" className="ml-auto flex rounded-md border border-edge bg-page p-0.5">
        {(
          [
            ["paperdoll", "Paperdoll layout", LayoutGrid],
            ["list", "List layout", List],
          ] as const
        ).map(([mode, label, Icon]) => (
          <button
            key={mode}
            type="button"
            aria-label={label}
            title={label}
            aria-pressed={viewMode === mode}
            onClick={() => setViewMode(mode)}
            className={`flex h-7 w-7 items-center justify-center rounded transition-colors ${
              viewMode === mode ? "bg-accent text-accent-ink" : "text-ink-muted hover:text-ink"
            }`}
          >
            <Icon aria-hidden className="h-4 w-4" />
          </button>
        ))}
      </div>
      <div className="flex w-full flex-wrap items-center gap-2">
        <Button onClick={() => useGearPlannerStore.getState().clearAll()} className="px-2.5 py-1">
          <Eraser aria-hidden className="h-4 w-4" />
          Clear All
        </Button>
        <Button onClick={() => setSaving(true)} disabled={!specId} className="px-2.5 py-1" title={specId ? undefined : "Select a spec first"}>
          <Save aria-hidden className="h-4 w-4" />
          Save Preset
        </Button>
        {presetCount > 0 ? <PresetMenu count={presetCount} /> : null}
        <Button
          onClick={onBestFromBags}
          disabled={!specId || !planner.selectedKey}
          className="px-2.5 py-1"
          title={specId ? "Plan the best gear from what the account owns" : "Select a spec first"}
        >
          <PackageSearch aria-hidden className="h-4 w-4" />
          Best from my bags
        </Button>
        {aside ? <div className="ml-auto min-w-56 flex-1">{aside}</div> : null}
      </div>
      {saving ? <SavePresetDialog onClose={() => setSaving(false)} /> : null}
    </div>
  );
}

function SavePresetDialog({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState(() => useGearPlannerStore.getState().gearSetName);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const timer = window.setTimeout(() => input.current?.select(), 0);
    return () => window.clearTimeout(timer);
  }, []);

  const save = (e: FormEvent) => {
    e.preventDefault();
    if (useGearPlannerStore.getState().savePreset(name)) onClose();
  };

  return (
    <Dialog open onClose={onClose} title="Save Preset" widthClass="max-w-sm">
      <form onSubmit={save} className="flex flex-col gap-4">
        <input
          ref={input}
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder="Preset name..."
          aria-label="Preset name"
          maxLength={60}
          className="w-full rounded-md border border-edge bg-page px-3 py-2 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
        />
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" disabled={!name.trim()}>
            Save
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

function PresetMenu({ count }: { count: number }) {
  const presets = useGearPlannerStore((s) => s.presets);
  const selectedId = useGearPlannerStore((s) => s.selectedPresetId);
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <div ref={root} className="relative">
      <Button onClick={() => setOpen(!open)} aria-expanded={open} aria-haspopup="true" className="px-2.5 py-1">
        <FolderOpen aria-hidden className="h-4 w-4" />
        {`Presets (${count})`}
        <ChevronDown aria-hidden className="h-3.5 w-3.5" />
      </Button>
      {open ? (
        <ul aria-label="Presets" className="absolute left-0 top-full z-30 mt-1 max-h-80 w-72 overflow-y-auto rounded-lg border border-edge bg-panel p-1 shadow-2xl">
          {presets.map((preset) => (
            <li key={preset.id} className="flex items-center gap-1">
              <button
                type="button"
                onClick={() => {
                  useGearPlannerStore.getState().loadPreset(preset.id);
                  setOpen(false);
                }}
                className={`min-w-0 flex-1 rounded-md px-2 py-1.5 text-left hover:bg-panel-raised focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent ${
                  preset.id === selectedId ? "bg-accent/10" : ""
                }`}
              >
                <span className="block truncate text-sm text-ink">{preset.name}</span>
                <span className="block truncate text-xs text-ink-faint">{`${specLabel(preset.specId)} • ${preset.phase.toUpperCase()}`}</span>
              </button>
              <IconButton label={`Delete preset ${preset.name}`} onClick={() => useGearPlannerStore.getState().deletePreset(preset.id)} className="hover:text-bad">
                <Trash2 aria-hidden className="h-4 w-4" />
              </IconButton>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
