import { Bot, Gavel, Shield, Users, type LucideIcon } from "lucide-react";
import { useOnboardingStore } from "@/state/onboardingStore";
import { Button } from "@/components/Button";
import { ScreenFrame } from "@/components/ScreenFrame";

const FEATURES: { icon: LucideIcon; title: string; text: string }[] = [
  { icon: Gavel, title: "AH Scanner", text: "Track auction house prices and spot deals" },
  { icon: Bot, title: "AI Advisor", text: "Ask questions about gold-making, gearing, and more" },
  { icon: Shield, title: "Gear Advisor", text: "Get BiS recommendations for your characters" },
  { icon: Users, title: "Crowd Data", text: "See what other players are paying on your realm" },
];

export function WelcomeScreen() {
  const { completeWelcome, skipTour } = useOnboardingStore.getState();
  return (
    <ScreenFrame
      title="Welcome to Velmora!"
      subtitle="Your AI-powered companion for WoW TBC Classic. Here's what you can do:"
      widthClass="max-w-2xl"
    >
      <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2">
        {FEATURES.map(({ icon: Icon, title, text }) => (
          <li key={title} className="flex gap-3 rounded-lg border border-edge bg-panel-raised/60 p-4">
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-accent/15 text-accent">
              <Icon aria-hidden className="h-5 w-5" />
            </span>
            <div className="min-w-0">
              <h2 className="font-display text-base font-semibold text-ink">{title}</h2>
              <p className="mt-0.5 text-sm leading-snug text-ink-muted">{text}</p>
            </div>
          </li>
        ))}
      </ul>
      <div className="mt-6 flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
        <Button variant="ghost" onClick={skipTour}>
          Skip Tour
        </Button>
        <Button variant="primary" className="sm:min-w-36" onClick={completeWelcome} autoFocus>
          Get Started
        </Button>
      </div>
    </ScreenFrame>
  );
}
