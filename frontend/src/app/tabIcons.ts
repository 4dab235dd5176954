import {
  ArchiveRestore,
  Backpack,
  Bot,
  Gavel,
  History,
  LayoutDashboard,
  ListChecks,
  MessagesSquare,
  Search,
  Shield,
  Skull,
  TrendingUp,
  type LucideIcon,
} from "lucide-react";
import type { TabId } from "./tabs";

export const TAB_ICONS: Record<TabId, LucideIcon> = {
  overview: LayoutDashboard,
  ahscanner: Gavel,
  characteradvisor: Shield,
  gameplan: ListChecks,
  raidadvisor: Skull,
  items: Search,
  inventory: Backpack,
  history: TrendingUp,
  scanhistory: History,
  chathistory: MessagesSquare,
  backups: ArchiveRestore,
  advisor: Bot,
};
