import type { SelectHTMLAttributes } from "react";

interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "onChange"> {
  /** Shown above the field; also its accessible name. */
  label: string;
  /** Keeps the label for screen readers only. */
  hideLabel?: boolean;
  options: readonly { value: string | number; label: string }[];
  onChange: (value: string) => void;
}

/** A labelled drop-down of the gear views' filters and toolbars. */
export function Select({ label, hideLabel = false, options, onChange, className = "", ...rest }: SelectProps) {
  return (
    <label className={`flex min-w-0 flex-col gap-1 text-[11px] uppercase tracking-wider text-ink-faint ${className}`}>
      <span className={hideLabel ? "sr-only" : undefined}>{label}</span>
      <select
        {...rest}
        onChange={(e) => onChange(e.target.value)}
        className="min-w-0 rounded-md border border-edge bg-panel-raised px-2 py-1.5 text-sm normal-case tracking-normal text-ink focus:border-accent focus:outline-none focus-visible:ring-2 focus-visible:ring-accent/40"
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}
