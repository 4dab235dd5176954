/** The product's badge: a gold tile with the initial in the display face. */
export function LogoMark({ size = 36 }: { size?: number }) {
  return (
    <span
      aria-hidden
      style={{ width: size, height: size, fontSize: size * 0.5 }}
      className="inline-flex shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-accent-strong to-accent font-display font-bold text-accent-ink shadow-sm ring-1 ring-accent/40"
    >
      V
    </span>
  );
}
