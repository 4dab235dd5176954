import type { ReactNode } from "react";
import { LogoMark } from "./LogoMark";

interface ScreenFrameProps {
  title: string;
  subtitle: string;
  children: ReactNode;
  footer?: ReactNode;
  /** Tailwind max-width class of the card. */
  widthClass?: string;
}

/** The full-window card of the screens before the dashboard (sign-in, set-up, welcome). */
export function ScreenFrame({ title, subtitle, children, footer, widthClass = "max-w-md" }: ScreenFrameProps) {
  return (
    <div className="screen-backdrop flex min-h-full w-full items-center justify-center overflow-y-auto px-4 py-10">
      <main className={`w-full ${widthClass}`}>
        <div className="mb-6 flex flex-col items-center text-center">
          <LogoMark size={56} />
          <h1 className="mt-4 font-display text-3xl font-semibold tracking-wide text-ink">{title}</h1>
          <p className="mt-1.5 text-sm text-ink-muted">{subtitle}</p>
        </div>
        <div className="rounded-xl border border-edge bg-panel p-6 shadow-xl shadow-black/10">{children}</div>
        {footer ? <div className="mt-4 text-center text-xs text-ink-faint">{footer}</div> : null}
      </main>
    </div>
  );
}
