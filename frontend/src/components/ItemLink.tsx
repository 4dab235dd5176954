import type { MouseEvent, ReactNode } from "react";
import { openExternal } from "@/lib/openExternal";
import { wowheadData, wowheadItemURL } from "@/lib/wowhead";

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
        void openExternal(url);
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
        void openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
