// How a link inside an advisor answer is shown. Answers come from a language
// model, so only addresses we build ourselves or plain web addresses survive.
import { itemIdFromHref } from "@/lib/wowhead";

export type AnswerLink =
  | { kind: "item"; itemId: number }
  | { kind: "search"; query: string }
  | { kind: "external"; url: string }
  | { kind: "text" };

/** Shortest link text worth searching the Item Browser for. */
const MIN_SEARCH_LENGTH = 3;

export function classifyAnswerLink(href: string | undefined | null, text: string): AnswerLink {
  const itemId = itemIdFromHref(href);
  if (itemId !== null) return { kind: "item", itemId };

  const target = (href ?? "").trim();
  if (target === "" || target.startsWith("#")) {
    const query = text.trim();
    return query.length >= MIN_SEARCH_LENGTH ? { kind: "search", query } : { kind: "text" };
  }

  const url = webAddress(target);
  return url ? { kind: "external", url } : { kind: "text" };
}

/** The address when it is an absolute http(s) address; anything else (javascript:, data:, relative) is refused. */
export function webAddress(href: string): string | null {
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
