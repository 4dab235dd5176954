// Test support for the dashboard views: a fresh query cache per render, with
// the program's data the view expects already read, and a page size for the
// virtual lists (jsdom lays nothing out, so they would draw no row).
import type { ReactElement } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, type RenderResult } from "@testing-library/react";
import type { AccountData, PhaseInfo, ProviderInfo } from "@/bridge";
import { queries } from "@/state/queries";

/** What the program has already answered when the view opens. */
export interface ProgramData {
  account?: AccountData | null;
  providers?: ProviderInfo[];
  selectedProvider?: string;
  mainCharacter?: string;
  phaseInfo?: PhaseInfo | null;
}

export function testClient(data: ProgramData = {}): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  seedProgramData(client, data);
  return client;
}

export function seedProgramData(client: QueryClient, data: ProgramData): void {
  if (data.account !== undefined) client.setQueryData(queries.account().queryKey, data.account);
  if (data.providers !== undefined) client.setQueryData(queries.providers().queryKey, data.providers);
  if (data.selectedProvider !== undefined) client.setQueryData(queries.selectedProvider().queryKey, data.selectedProvider);
  if (data.mainCharacter !== undefined) client.setQueryData(queries.mainCharacter().queryKey, data.mainCharacter);
  if (data.phaseInfo !== undefined) client.setQueryData(queries.phaseInfo().queryKey, data.phaseInfo);
}

/** Renders `view` over a fresh cache holding `data`, or over the given cache. */
export function renderView(view: ReactElement, data: ProgramData | QueryClient = {}): RenderResult & { client: QueryClient } {
  const client = data instanceof QueryClient ? data : testClient(data);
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
