import type { SelectHTMLAttributes } from "react";

interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "onChange"> {
  /** Shown above the field; also its accessible name. */
  label: string;
  /** Keeps the label for screen readers only. */
  hideLabel?: boolean;
  /** The label beside the field instead of above it. */
  inline?: boolean;
  options: readonly { value: string | number; label: string }[];
  onChange: (value: string) => void;
}

/** A labelled drop-down of the gear views' filters and toolbars. */
export function Select({ label, hideLabel = false, inline = false, options, onChange, className = "", ...rest }: SelectProps) {
  return (
    <label
      className={`flex min-w-0 gap-1 text-[11px] uppercase tracking-wider text-ink-faint ${inline ? "flex-row items-center gap-2" : "flex-col"} ${className}`}
    >
      <span className={hideLabel ? "sr-only" : undefined}>{label}</span>
      <select
        {...rest}
        onChange={(e) => onChange(e.target.value)}
        className="min-w-0 flex-1 rounded-md border border-edge bg-panel-raised px-2 py-1.5 text-sm normal-case tracking-normal text-ink focus:border-accent focus:outline-none focus-visible:ring-2 focus-visible:ring-accent/40"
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
