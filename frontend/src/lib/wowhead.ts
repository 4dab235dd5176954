// Addresses and attributes of item links to Wowhead's TBC pages.

export function wowheadItemURL(itemId: number): string {
  return `https://www.wowhead.com/tbc/item=${itemId}`;
}

/** The attribute Wowhead's link format carries on item links. */
export function wowheadData(itemId: number): string {
  return `item=${itemId}&domain=tbc`;
}

/** The item id of a Wowhead item page address (with or without the TBC prefix) or an "item:" link. */
export function itemIdFromHref(href: string | undefined | null): number | null {
  if (!href) return null;
  const match = /^item:(\d+)/.exec(href) ?? /wowhead\.com\/(?:tbc\/)?item[=/](\d+)/i.exec(href);
  if (!match) return null;
  const id = Number(match[1]);
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}
