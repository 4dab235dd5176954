import { useState, type ReactNode } from "react";
import { ChevronLeft, ChevronRight, Coffee, MessageCircle, PanelLeftClose, PanelLeftOpen, type LucideIcon } from "lucide-react";
import { useAppStore } from "@/state/appStore";
import { canGoBack, canGoForward } from "@/state/navigation";
import { IconButton } from "@/components/Button";
import { VersionLabel } from "@/features/update/VersionLabel";
import { tabs } from "./tabs";
import { TAB_ICONS } from "./tabIcons";
import { openExternal } from "@/lib/openExternal";
import { DISCORD_URL, KOFI_URL } from "./links";
import { SIDEBAR_WIDTH, readSidebarCollapsed, storeSidebarCollapsed } from "./sidebarState";

interface HoverLabel {
  text: string;
  top: number;
  left: number;
}

export function Sidebar() {
  const [collapsed, setCollapsed] = useState(readSidebarCollapsed);
  // Labels of the collapsed sidebar float beside it, outside its scrolling box.
  const [hover, setHover] = useState<HoverLabel | null>(null);
  const activeTab = useAppStore((s) => s.activeTab);
  const back = useAppStore(canGoBack);
  const forward = useAppStore(canGoForward);
  const { setActiveTab, goBack, goForward } = useAppStore.getState();

  const toggle = () => {
    setCollapsed((was) => {
      storeSidebarCollapsed(!was);
      return !was;
    });
    setHover(null);
  };

  const showLabel = (text: string) => (event: { currentTarget: HTMLElement }) => {
    if (!collapsed) return;
    const box = event.currentTarget.getBoundingClientRect();
    setHover({ text, top: box.top + box.height / 2, left: box.right + 8 });
  };
  const hideLabel = () => setHover(null);

  const item = (key: string, label: string, Icon: LucideIcon, onClick: () => void, extra: Record<string, string | undefined> = {}, active = false): ReactNode => (
    <button
      key={key}
      type="button"
      onClick={onClick}
      aria-label={collapsed ? label : undefined}
      aria-current={active ? "page" : undefined}
      onMouseEnter={showLabel(label)}
      onMouseLeave={hideLabel}
      onFocus={showLabel(label)}
      onBlur={hideLabel}
      className={`group relative flex h-9 w-full items-center gap-3 rounded-md text-sm transition-colors ${
        collapsed ? "justify-center px-0" : "px-2.5"
      } ${
        active
          ? "bg-accent/15 font-semibold text-accent before:absolute before:inset-y-1.5 before:left-0 before:w-[3px] before:rounded-full before:bg-accent"
          : "text-ink-muted hover:bg-panel-raised hover:text-ink"
      }`}
      {...extra}
    >
      <Icon aria-hidden className="h-[18px] w-[18px] shrink-0" />
      {collapsed ? null : <span className="truncate">{label}</span>}
    </button>
  );

  const width = collapsed ? SIDEBAR_WIDTH.collapsed : SIDEBAR_WIDTH.expanded;
  return (
    <nav
      aria-label="Main"
      data-tour="sidebar"
      style={{ width }}
      className="flex shrink-0 flex-col border-r border-edge bg-panel transition-[width] duration-200 motion-reduce:transition-none"
    >
      <div className={`flex gap-1 border-b border-edge p-2 ${collapsed ? "flex-col items-center" : "items-center"}`}>
        <IconButton label="Go back" disabled={!back} onClick={goBack}>
          <ChevronLeft aria-hidden className="h-4 w-4" />
        </IconButton>
        <IconButton label="Go forward" disabled={!forward} onClick={goForward}>
          <ChevronRight aria-hidden className="h-4 w-4" />
        </IconButton>
        {collapsed ? null : <span className="flex-1" />}
        <IconButton label={collapsed ? "Expand sidebar" : "Collapse sidebar"} aria-expanded={!collapsed} onClick={toggle}>
          {collapsed ? <PanelLeftOpen aria-hidden className="h-4 w-4" /> : <PanelLeftClose aria-hidden className="h-4 w-4" />}
        </IconButton>
      </div>

      <div className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-y-auto overflow-x-hidden p-2">
        {tabs
          .filter((tab) => tab.inSidebar)
          .map((tab) =>
            item(tab.id, tab.label, TAB_ICONS[tab.id], () => setActiveTab(tab.id), { "data-tour": `tab-${tab.id}` }, tab.id === activeTab),
          )}
      </div>

      <div className="flex flex-col gap-0.5 border-t border-edge p-2">
        {item("discord", "Join Discord", MessageCircle, () => void openExternal(DISCORD_URL))}
        {item("kofi", "Support on Ko-fi", Coffee, () => void openExternal(KOFI_URL))}
        <div className={`pt-1 ${collapsed ? "-mx-2 text-center" : "px-2.5"}`}>
          <VersionLabel />
        </div>
      </div>

      {hover ? (
        <span
          role="tooltip"
          style={{ top: hover.top, left: hover.left }}
          className="pointer-events-none fixed z-50 -translate-y-1/2 whitespace-nowrap rounded-md border border-edge bg-panel-raised px-2.5 py-1 text-xs font-medium text-ink shadow-lg"
        >
          {hover.text}
        </span>
      ) : null}
    </nav>
  );
}
