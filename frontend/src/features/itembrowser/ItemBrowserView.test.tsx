import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { renderView } from "../../../tests/views/renderView";
import { INITIAL_BROWSER_FILTERS, loadGearData, useItemBrowserStore } from "@/features/gear";
import { serveGearFiles } from "./testing";
import ItemBrowserView from "./ItemBrowserView";

beforeAll(async () => {
  serveGearFiles();
  await loadGearData();
});
beforeEach(() => {
  useItemBrowserStore.setState({ ...INITIAL_BROWSER_FILTERS, page: 1, selectedItemId: null, isDetailPanelOpen: false });
});

const pageLabel = () => screen.getByText(/^Page \d+ of \d+$/).textContent;
const showing = () => screen.getByText(/^Showing /).textContent;

// Queries over fifty rows are slow in jsdom; a busy machine needs more than the default five seconds.
describe("Item Browser", { timeout: 20_000 }, () => {
  it("loads the items, fifty to a page, and goes back to page 1 when a filter changes", async () => {
    const user = userEvent.setup();
    renderView(<ItemBrowserView />);
    await screen.findByRole("region", { name: "Items" });
    expect(within(screen.getByRole("region", { name: "Items" })).getAllByRole("listitem")).toHaveLength(50);

    const pages = screen.getByRole("navigation", { name: "Pages" });
    await user.click(within(pages).getByRole("button", { name: /Next/ }));
    await user.click(within(pages).getByRole("button", { name: /Next/ }));
    expect(pageLabel()).toMatch(/^Page 3 of /);
    expect(showing()).toMatch(/^Showing 101-150 of /);

    await user.selectOptions(screen.getByRole("combobox", { name: "Slot" }), "TRINKET");
    expect(pageLabel()).toMatch(/^Page 1 of /);
    expect(showing()).toMatch(/^Showing 1-50 of /);
    expect(useItemBrowserStore.getState().page).toBe(1);
  });

  it("shows page 1 for a page beyond the end", async () => {
    useItemBrowserStore.setState({ page: 9999 });
    renderView(<ItemBrowserView />);
    await screen.findByRole("region", { name: "Items" });
    expect(pageLabel()).toMatch(/^Page 1 of /);
    await waitFor(() => expect(useItemBrowserStore.getState().page).toBe(1));
  });

  it("applies the search 300 ms after typing stops, and says when nothing matches", async () => {
    const user = userEvent.setup();
    renderView(<ItemBrowserView />);
    await screen.findByRole("region", { name: "Items" });
    const total = showing();

    await user.type(screen.getByRole("searchbox", { name: "Search items by name" }), "Dragonspine");
    expect(showing()).toBe(total);
    await waitFor(() => expect(showing()).toBe("Showing 1-1 of 1"));
    expect(screen.getByText("Dragonspine Trophy")).toBeInTheDocument();

    await user.type(screen.getByRole("searchbox", { name: "Search items by name" }), "xyz");
    expect(await screen.findByText("No items found matching your filters")).toBeInTheDocument();

    await user.click(within(screen.getByRole("group", { name: "Filters" })).getByRole("button", { name: "Reset" }));
    await screen.findByRole("region", { name: "Items" });
    expect(screen.getByRole("searchbox", { name: "Search items by name" })).toHaveValue("");
  });

  it("labels best-in-slot items and opens the detail panel on a click", async () => {
    const user = userEvent.setup();
    useItemBrowserStore.setState({ searchQuery: "Essence of the Martyr" });
    renderView(<ItemBrowserView />);
    const row = await screen.findByRole("button", { name: /Essence of the Martyr/ });
    expect(within(row).getByLabelText("Best in slot")).toBeInTheDocument();
    expect(row).toHaveTextContent(/BiS: /);

    await user.click(row);
    expect(useItemBrowserStore.getState()).toMatchObject({ isDetailPanelOpen: true, selectedItemId: 29376 });
  });

  it("sorts by EP when a specialisation is chosen, and the specialisation sets its class", async () => {
    const user = userEvent.setup();
    renderView(<ItemBrowserView />);
    await screen.findByRole("region", { name: "Items" });
    await user.selectOptions(screen.getByRole("combobox", { name: "Spec" }), "paladin-holy");
    expect(screen.getByRole("combobox", { name: "Class" })).toHaveValue("Paladin");
    expect(screen.getByRole("combobox", { name: "Sort" })).toHaveValue("relevance");
    const eps = within(screen.getByRole("region", { name: "Items" }))
      .getAllByText(/^\d+ EP$/)
      .map((node) => Number(node.textContent!.split(" ")[0]));
    expect(eps).toEqual([...eps].sort((a, b) => b - a));
  });
});
