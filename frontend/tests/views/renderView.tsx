// Test support for the dashboard views: a fresh query cache per render, and
// a page size for the virtual lists (jsdom lays nothing out, so they would draw no row).
import type { ReactElement } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, type RenderResult } from "@testing-library/react";

export function renderView(view: ReactElement): RenderResult & { client: QueryClient } {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  const result = render(<QueryClientProvider client={client}>{view}</QueryClientProvider>);
  return { ...result, client };
}

/** Gives every element a height, so virtual lists draw the rows of one screen. Returns the undo. */
export function giveElementsHeight(height = 480): () => void {
  const original = {
    clientHeight: Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight"),
    clientWidth: Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth"),
  };
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => height });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 600 });
  return () => {
    if (original.clientHeight) Object.defineProperty(HTMLElement.prototype, "clientHeight", original.clientHeight);
    if (original.clientWidth) Object.defineProperty(HTMLElement.prototype, "clientWidth", original.clientWidth);
  };
}
