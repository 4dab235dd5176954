// Wowhead's TBC search for a name (enchants and gems have no item page of their own here).
export function wowheadSearchURL(name: string): string {
  return `https://www.wowhead.com/tbc/search?q=${encodeURIComponent(name)}`;
}
