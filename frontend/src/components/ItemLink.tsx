import type { MouseEvent, ReactNode } from "react";
import { call } from "@/bridge";
import { wowheadData, wowheadItemURL } from "@/lib/wowhead";

/** Opens an address in the player's browser (the window never navigates away from the page). */
export function openExternal(url: string): void {
  call("OpenAuthURL", url).catch(() => window.open(url, "_blank", "noopener,noreferrer"));
}

interface ItemLinkProps {
  itemId: number;
  children: ReactNode;
  className?: string;
  title?: string;
}

/** A link to the item's Wowhead page, with the attribute Wowhead's tooltips read. */
export function ItemLink({ itemId, children, className = "", title }: ItemLinkProps) {
  const url = wowheadItemURL(itemId);
  return (
    <a
      href={url}
      data-wowhead={wowheadData(itemId)}
      target="_blank"
      rel="noopener noreferrer"
      title={title}
      className={`hover:underline ${className}`}
      onClick={(e: MouseEvent) => {
        e.preventDefault();
        openExternal(url);
      }}
    >
      {children}
    </a>
  );
}

/** Any outside page, opened in the player's browser. */
export function ExternalLink({ href, children, className = "", title }: { href: string; children: ReactNode; className?: string; title?: string }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      title={title}
      className={className}
      onClick={(e: MouseEvent) => {
        e.preventDefault();
        openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
