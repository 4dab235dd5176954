import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { giveElementsHeight, renderView } from "../../../tests/views/renderView";
import type { AccountData } from "@/bridge";
import { queries } from "@/state/queries";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { parseCSV } from "./priceExport";
import { ahItem } from "./testing";
import AHScannerView from "./AHScannerView";

const NOW = Math.floor(Date.now() / 1000);
const items = {
  "1": ahItem({ itemId: 1, name: "Fel Iron Ore", currentPrice: 300, history: { "2024-03-01": 200 } }),
  "2": ahItem({ itemId: 2, name: "Adamantite Ore", currentPrice: 900, history: { "2024-03-01": 1000 } }),
  "3": ahItem({ itemId: 3, name: "Primal Fire", category: "Elemental", currentPrice: 50, history: { "2024-03-01": 100, "2024-03-02": 100, "2024-03-03": 9000 } }),
  "4": ahItem({ itemId: 4, name: 'Bag, "Large"', category: "Container", currentPrice: 100, history: {} }),
};

function account(withScan = true): AccountData {
  return {
    characters: {},
    totalGold: 0,
    lastSync: NOW,
    addonVersion: "1",
    ...(withScan ? { ahPrices: { items, scanTime: NOW - 7200, realm: "Dreamscythe", faction: "Horde" } } : {}),
  };
}

let undoHeight: () => void;
beforeEach(() => {
  undoHeight = giveElementsHeight();
  installFakeBridge({ GetCrowdPrices: () => ({ realm: "Dreamscythe", faction: "Horde", itemCount: 1, lastAggregation: "", items: [], cacheAge: 0 }) });
  useChatLayoutStore.setState({ isCollapsed: true, isFullscreen: false });
});
afterEach(() => {
  undoHeight();
  vi.useRealTimers();
});

const names = () => screen.getAllByRole("row").slice(1).map((r) => within(r).getAllByRole("gridcell")[0]!.textContent);

describe("AH Scanner", () => {
  it("without a scan says so", () => {
    renderView(<AHScannerView />, { account: account(false) });
    expect(screen.getByText("No AH Price Data")).toBeInTheDocument();
    expect(screen.getByText("Run an Auctionator scan in-game to see market data")).toBeInTheDocument();
  });

  it("lists by name, sorts by a clicked header descending first, then ascending", async () => {
    const user = userEvent.setup();
    renderView(<AHScannerView />, { account: account() });
    expect(names()).toEqual(["Adamantite OreTrade Goods", "Bag, \"Large\"Container", "Fel Iron OreTrade Goods", "Primal FireElemental"]);
    expect(screen.getByRole("button", { name: "Item ↑" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Price" }));
    expect(screen.getByRole("button", { name: "Price ↓" })).toBeInTheDocument();
    expect(names()[0]).toContain("Adamantite Ore");
    await user.click(screen.getByRole("button", { name: "Price ↓" }));
    expect(screen.getByRole("button", { name: "Price ↑" })).toBeInTheDocument();
    expect(names()[0]).toContain("Primal Fire");

    await user.click(screen.getByRole("button", { name: "Signal" }));
    expect(names()[0]).toContain("Fel Iron Ore"); // SELL ranks above BUY
    expect(screen.getByText("4 items")).toBeInTheDocument();
    expect(screen.getByTestId("ah-footer")).toHaveTextContent("4 items·Your scan: 2h ago");
  });

  it("applies the search 250 ms after typing stops, within the chosen category", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderView(<AHScannerView />, { account: account() });
    await user.type(screen.getByRole("searchbox", { name: "Search items" }), "ORE");
    act(() => vi.advanceTimersByTime(200));
    expect(screen.getByText("4 items")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(60));
    expect(screen.getByText("2 items")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Container" }));
    expect(screen.getByText("0 items")).toBeInTheDocument();
    expect(screen.getByText("No items match your search")).toBeInTheDocument();
  });

  it("shows the detail of a chosen item and asks about it", async () => {
    const user = userEvent.setup();
    renderView(<AHScannerView />, { account: account() });
    expect(screen.getByText("Select an item to view details")).toBeInTheDocument();
    await user.click(screen.getByText("Adamantite Ore"));
    const detail = screen.getByRole("region", { name: "Item details" });
    expect(within(detail).getAllByText("Current Price")).toHaveLength(2);
    expect(within(detail).getByText("Consider buying")).toBeInTheDocument();
    expect(within(detail).getByText("Price dropped 10% this week.", { exact: false })).toBeInTheDocument();
    expect(within(detail).getByText("7-Day Start")).toBeInTheDocument();
    expect(within(detail).queryByText("7-Day High")).not.toBeInTheDocument();
    await user.click(within(detail).getByRole("button", { name: "Ask about Adamantite Ore..." }));
    expect(screen.getByRole("textbox", { name: "Ask about farming, flipping, crafting..." })).toHaveValue("Tell me more about Adamantite Ore");
  });

  it("the deal list leaves out short histories and opens a deal in the detail", async () => {
    const user = userEvent.setup();
    renderView(<AHScannerView />, { account: account() });
    await user.click(screen.getByRole("tab", { name: "Deals" }));
    const deals = screen.getByRole("grid", { name: "Deals" });
    expect(within(deals).getAllByRole("row")).toHaveLength(1);
    expect(within(deals).getByText("−50%")).toBeInTheDocument();
    await user.click(within(deals).getByText("Primal Fire"));
    expect(within(screen.getByRole("region", { name: "Item details" })).getByText("Primal Fire")).toBeInTheDocument();
  });

  it("exports the current list as CSV that parses back", async () => {
    const blobs: Blob[] = [];
    const create = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return "blob:x";
    });
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: vi.fn() });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    const user = userEvent.setup();
    renderView(<AHScannerView />, { account: account() });
    await user.click(screen.getByRole("button", { name: "Container" }));
    await user.click(screen.getByRole("button", { name: "Export list" }));
    await user.click(screen.getByRole("menuitem", { name: "As CSV (spreadsheet)" }));
    expect(click).toHaveBeenCalledTimes(1);
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blobs[0]!);
    });
    const rows = parseCSV(text);
    expect(rows).toEqual([
      ["Item ID", "Name", "Category", "Price (copper)", "7D Change %", "Signal"],
      ["4", 'Bag, "Large"', "Container", "100", "0", "—"],
    ]);
    click.mockRestore();
  });

  it("fetches the crowd prices for the scan's realm when it opens", async () => {
    const bridge = installFakeBridge({ GetCrowdPrices: () => ({ realm: "Dreamscythe", faction: "Horde", itemCount: 7, lastAggregation: "", items: [], cacheAge: 0 }) });
    const { client } = renderView(<AHScannerView />, { account: account() });
    await waitFor(() => expect(bridge.names()).toContain("GetCrowdPrices"));
    await waitFor(() => expect(screen.getByTestId("ah-footer")).toHaveTextContent("Your scan: 2h ago · Crowd: 7 items"));
    expect(client.getQueryData(queries.crowdPrices("Dreamscythe", "Horde").queryKey)?.itemCount).toBe(7);
  });
});
