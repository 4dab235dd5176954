import { describe, expect, it } from "vitest";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import InventoryView from "./InventoryView";

const item = (character: string, location: string, id: number, name: string, count: number) => ({ character, location, slot: 1, item: { id, name, count, link: "" } });

describe("Inventory", () => {
  it("merges stacks per place and filters by name", async () => {
    const bridge = installFakeBridge({
      SearchInventory: () => [
        item("Thrall-R", "Bag 0", 23424, "Fel Iron Ore", 20),
        item("Thrall-R", "Bag 1", 23424, "Fel Iron Ore", 7),
        item("Thrall-R", "Bank 5", 21877, "Netherweave Cloth", 40),
      ],
    });
    renderView(<InventoryView />);
    expect(await screen.findByText("3 items total")).toBeInTheDocument();
    expect(bridge.calls[0]).toEqual({ name: "SearchInventory", args: [""] });
    expect(screen.getByText("Bags (1 unique)")).toBeInTheDocument();
    expect(screen.getByText("Bank (1 unique)")).toBeInTheDocument();
    expect(within(screen.getByText("Fel Iron Ore").closest("li")!).getByText("x27")).toBeInTheDocument();

    const user = userEvent.setup();
    await user.type(screen.getByRole("searchbox", { name: "Filter items" }), "cloth");
    expect(screen.getByText("Showing 1 of 3 items")).toBeInTheDocument();
    await user.clear(screen.getByRole("searchbox", { name: "Filter items" }));
    await user.type(screen.getByRole("searchbox", { name: "Filter items" }), "zzz");
    expect(screen.getByText('No items match "zzz"')).toBeInTheDocument();
  });

  it("failure and empty states", async () => {
    installFakeBridge({ SearchInventory: () => Promise.reject("database not initialized") });
    const { unmount } = renderView(<InventoryView />);
    expect(await screen.findByText("Failed to load inventory")).toBeInTheDocument();
    expect(screen.getByText("Run /orvane in-game and /reload to sync your inventory")).toBeInTheDocument();
    unmount();
    installFakeBridge({ SearchInventory: () => [] });
    renderView(<InventoryView />);
    expect(await screen.findByText("No inventory data available")).toBeInTheDocument();
  });
});
