import { describe, expect, it } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import ScanHistoryView from "./ScanHistoryView";

describe("Scan History", () => {
  it("lists dates, opens one and shows the trends", async () => {
    installFakeBridge({
      GetScanHistory: () => [{ date: "2024-03-10", itemCount: 2, totalValue: 400, avgPrice: 200 }],
      GetScanHistoryDetail: (date) => ({ date, itemCount: 1, totalValue: 300, items: [{ itemId: 7, name: "Fel Iron Ore", category: "Trade Goods", quality: 1, price: 300 }] }),
      GetMarketTrends: () => [{ itemId: 7, name: "Fel Iron Ore", category: "", oldPrice: 100, newPrice: 120, changePercent: 20 }],
    });
    const user = userEvent.setup();
    renderView(<ScanHistoryView />);
    expect(await screen.findByText("Mar 10, 2024")).toBeInTheDocument();
    expect(screen.getByText("2 items scanned")).toBeInTheDocument();
    await user.click(screen.getByText("Mar 10, 2024"));
    expect(await screen.findByText("1 items · Total:", { exact: false })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "View Trends" }));
    expect(await screen.findByText("Market Trends (7 Days)")).toBeInTheDocument();
    expect(screen.getByText("+20.0%")).toBeInTheDocument();
    expect(screen.getByText("No losers")).toBeInTheDocument();
  });

  it("empty and failed reads", async () => {
    installFakeBridge({ GetScanHistory: () => [], GetMarketTrends: () => [] });
    const user = userEvent.setup();
    const { unmount } = renderView(<ScanHistoryView />);
    expect(await screen.findByText("No scan history available")).toBeInTheDocument();
    expect(screen.getByText("Run an Auctionator scan in-game to start tracking")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "View Trends" }));
    expect(await screen.findByText("Need at least 2 scans to show trends")).toBeInTheDocument();
    unmount();
    installFakeBridge({ GetScanHistory: () => Promise.reject("no AH price data available") });
    renderView(<ScanHistoryView />);
    expect(await screen.findByText("Failed to load scan history")).toBeInTheDocument();
  });
});
