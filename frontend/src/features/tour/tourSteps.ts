import type { TabId } from "@/app/tabs";

export interface TourStep {
  /** The data-tour attribute of the element the step points at; none shows the popover on its own. */
  anchor: string | null;
  title: string;
  /** The tab the step switches to, if any. */
  tab: TabId | null;
  text: string;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    anchor: "sidebar",
    title: "Navigation",
    tab: null,
    text: "Switch between features using these tabs. Let's take a quick look at each one.",
  },
  {
    anchor: "overview",
    title: "Dashboard Overview",
    tab: "overview",
    text: "Your home base — gold totals, inventory value, market movers, and cooldown timers all in one place.",
  },
  {
    anchor: "tab-ahscanner",
    title: "AH Scanner",
    tab: "ahscanner",
    text: "View auction house prices from your Auctionator scans. See 7-day price trends, buy/sell signals, and compare your realm's prices against crowd data from other players.",
  },
  {
    anchor: "tab-characteradvisor",
    title: "Gear Advisor",
    tab: "characteradvisor",
    text: "Equip your character with a paperdoll view, see BiS recommendations per spec and phase, compare EP scores, and save gear presets. Each slot is clickable to browse upgrades.",
  },
  {
    anchor: "tab-raidadvisor",
    title: "Raid Advisor",
    tab: "raidadvisor",
    text: "Pull your Warcraft Logs parses to see DPS/HPS percentiles per boss. Drill into individual encounters, view kill history, and ask the AI how to improve your performance.",
  },
  {
    anchor: "tab-items",
    title: "Item Browser",
    tab: "items",
    text: "Search the full TBC item database. Filter by slot, class, quality, and phase. Items show EP scores for your spec and are flagged if they're Best-in-Slot.",
  },
  {
    // The advisor chat has no sidebar button, so this step floats in the middle.
    anchor: null,
    title: "AI Advisor",
    tab: "advisor",
    text: "A general-purpose chat powered by a free Gemini API key, or your Claude/Gemini CLI subscription. Ask about gold-making, gearing, class tips — it knows your characters, inventory, and AH prices.",
  },
  {
    anchor: "tab-chathistory",
    title: "Chat History",
    tab: "chathistory",
    text: "Browse and search your past AI conversations. You can continue any old chat right where you left off.",
  },
  {
    anchor: "settings",
    title: "Settings",
    tab: "overview",
    text: "Set up your free Gemini API key here for AI-powered advice. You can also configure other providers, set your main character, and replay this tutorial.",
  },
];
