import { Check, Trash2 } from "lucide-react";
import {
  enchantsForSlot,
  findEnchant,
  findGem,
  gemPickerGroups,
  pickerStatText,
  slotLabel,
  useGearPlannerStore,
  type GearSlot,
} from "@/features/gear";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";

export type OpenPicker = { kind: "enchant"; slot: GearSlot } | { kind: "gem"; slot: GearSlot; socket: number } | null;

const choiceClass =
  "flex w-full items-center gap-3 rounded-md px-2 py-1.5 text-left hover:bg-panel-raised focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent";

/** The enchant or gem picker the Gear Advisor has open. */
export function EnchantGemPicker({ picker, phase, onClose }: { picker: OpenPicker; phase: string; onClose: () => void }) {
  const item = useGearPlannerStore((s) => (picker ? s.equippedItems[picker.slot] : undefined));
  if (!picker || !item) return null;

  if (picker.kind === "enchant") {
    const current = findEnchant(item.enchantId);
    const choose = (id: number | null) => {
      useGearPlannerStore.getState().setEnchant(picker.slot, id);
      onClose();
    };
    return (
      <Dialog
        open
        onClose={onClose}
        title={`${slotLabel(picker.slot)} Enchant`}
        footer={
          current ? (
            <Button variant="ghost" onClick={() => choose(null)}>
              <Trash2 aria-hidden className="h-4 w-4" />
              Remove Enchant
            </Button>
          ) : null
        }
      >
        <p className="mb-2 truncate text-sm text-ink-muted">{item.name}</p>
        <ul className="flex flex-col">
          {enchantsForSlot(picker.slot, phase).map((enchant) => {
            const stats = pickerStatText(enchant.stats);
            const chosen = enchant.id === current?.id;
            return (
              <li key={enchant.id}>
                <button type="button" aria-pressed={chosen} onClick={() => choose(enchant.id)} className={choiceClass}>
                  <span className="min-w-0 flex-1">
                    <span className={`block truncate text-sm ${chosen ? "text-accent" : "text-ink"}`}>{enchant.name}</span>
                    <span className="block truncate text-xs text-ink-faint">{enchant.source}</span>
                  </span>
                  {stats ? <span className="shrink-0 text-xs text-good">{stats}</span> : null}
                  {chosen ? <Check aria-hidden className="h-4 w-4 shrink-0 text-accent" /> : null}
                </button>
              </li>
            );
          })}
        </ul>
      </Dialog>
    );
  }

  const current = findGem(item.gemIds?.[picker.socket]);
  const choose = (id: number | null) => {
    useGearPlannerStore.getState().setGem(picker.slot, picker.socket, id);
    onClose();
  };
  return (
    <Dialog
      open
      onClose={onClose}
      title={`${slotLabel(picker.slot)} Socket ${picker.socket + 1}`}
      footer={
        current ? (
          <Button variant="ghost" onClick={() => choose(null)}>
            <Trash2 aria-hidden className="h-4 w-4" />
            Remove Gem
          </Button>
        ) : null
      }
    >
      <p className="mb-2 truncate text-sm text-ink-muted">{item.name}</p>
      <div className="flex flex-col gap-3">
        {gemPickerGroups(phase).map((group) => (
          <section key={group.color}>
            <h3 className="mb-1 font-display text-[11px] uppercase tracking-widest text-accent">{group.label}</h3>
            <ul className="grid grid-cols-1 sm:grid-cols-2">
              {group.gems.map((gem) => {
                const chosen = gem.id === current?.id;
                return (
                  <li key={gem.id}>
                    <button type="button" aria-pressed={chosen} onClick={() => choose(gem.id)} className={choiceClass}>
                      <ItemIcon icon={gem.icon} itemId={gem.id} size="small" />
                      <span className="min-w-0 flex-1">
                        <span className={`block truncate text-sm ${qualityClass(gem.quality)}`}>{gem.name}</span>
                        <span className="block truncate text-xs text-good">{pickerStatText(gem.stats)}</span>
                      </span>
                      {chosen ? <Check aria-hidden className="h-4 w-4 shrink-0 text-accent" /> : null}
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
