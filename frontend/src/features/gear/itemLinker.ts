// Turns item names in advisor answers into Markdown links "item:<id>".
import type { ItemDatabase } from "./itemDatabase";

const MIN_QUALITY = 3;
const MIN_NAME_LENGTH = 4;
const KEY_LENGTH = MIN_NAME_LENGTH;

interface RegisteredName {
  lower: string;
  id: number;
  /** Position in the longest-first order; decides between names of equal length. */
  order: number;
}

export interface ItemLinker {
  link(text: string): string;
}

const WORD_CHAR = /[\p{L}\p{N}_]/u;

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && WORD_CHAR.test(ch);
}

/** Lower case, one UTF-16 unit for one, so positions match the original text. */
function lowerInPlace(text: string): string {
  const lowered = text.toLowerCase();
  if (lowered.length === text.length) return lowered;
  let out = "";
  for (const ch of text) {
    const low = ch.toLowerCase();
    out += low.length === ch.length ? low : ch;
  }
  return out;
}

/** Spans already in Markdown links or code, where a name must not become a link. */
function protectedSpans(text: string, taken: Uint8Array): void {
  const patterns = [/\[[^\]\n]*\]\([^)\n]*\)/g, /`[^`\n]*`/g];
  for (const pattern of patterns) {
    for (const match of text.matchAll(pattern)) taken.fill(1, match.index, match.index + match[0].length);
  }
}

interface Match {
  start: number;
  end: number;
  id: number;
  order: number;
}

export function createItemLinker(db: ItemDatabase): ItemLinker {
  const firstByName = new Map<string, number>();
  for (const item of db.items) {
    if (item.quality < MIN_QUALITY || item.name.length < MIN_NAME_LENGTH) continue;
    const lower = lowerInPlace(item.name);
    if (!firstByName.has(lower)) firstByName.set(lower, item.id);
  }
  const names: RegisteredName[] = [...firstByName]
    .map(([lower, id]) => ({ lower, id, order: 0 }))
    .sort((a, b) => b.lower.length - a.lower.length);
  names.forEach((name, order) => (name.order = order));
  // Names are looked up by their first characters at each word start, not scanned one by one.
  const byKey = new Map<string, RegisteredName[]>();
  for (const name of names) {
    const key = name.lower.slice(0, KEY_LENGTH);
    const bucket = byKey.get(key);
    if (bucket) bucket.push(name);
    else byKey.set(key, [name]);
  }

  return {
    link(text: string): string {
      if (!text || names.length === 0) return text;
      const lower = lowerInPlace(text);
      const candidates: Match[] = [];
      for (let start = 0; start + MIN_NAME_LENGTH <= lower.length; start++) {
        if (isWordChar(text[start - 1])) continue;
        const bucket = byKey.get(lower.slice(start, start + KEY_LENGTH));
        if (!bucket) continue;
        for (const name of bucket) {
          const end = start + name.lower.length;
          if (!lower.startsWith(name.lower, start) || isWordChar(text[end])) continue;
          candidates.push({ start, end, id: name.id, order: name.order });
        }
      }
      if (candidates.length === 0) return text;
      candidates.sort((a, b) => a.order - b.order || a.start - b.start);
      const taken = new Uint8Array(text.length);
      protectedSpans(text, taken);
      const accepted: Match[] = [];
      for (const match of candidates) {
        if (taken.subarray(match.start, match.end).some((flag) => flag === 1)) continue;
        taken.fill(1, match.start, match.end);
        accepted.push(match);
      }
      accepted.sort((a, b) => a.start - b.start);
      let out = "";
      let at = 0;
      for (const match of accepted) {
        out += `${text.slice(at, match.start)}[${text.slice(match.start, match.end)}](item:${match.id})`;
        at = match.end;
      }
      return out + text.slice(at);
    },
  };
}

let pageLinker: ItemLinker | null = null;

/** Set once the item database is loaded; until then texts stay as they are. */
export function setPageItemLinker(linker: ItemLinker | null): void {
  pageLinker = linker;
}

export function linkItemNames(text: string): string {
  return pageLinker ? pageLinker.link(text) : text;
}
