// Without items.json the gear views have nothing true to show: each says so,
// and one retry serves every view that is open.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../tests/fakeBridge";
import { renderView } from "../../tests/views/renderView";
import { useItemBrowserStore } from "@/features/gear";
import GamePlanView from "@/features/gameplan/GamePlanView";
import GearAdvisorView from "@/features/gearadvisor/GearAdvisorView";
import { ItemDetailPanel } from "@/features/itembrowser";
import ItemBrowserView from "@/features/itembrowser/ItemBrowserView";
import { serveGearFiles } from "@/features/itembrowser/testing";

const DRAGONSPINE_TROPHY = 28830;
const TITLE = "The item database could not be loaded";
const CAUSE = "items.json could not be loaded: HTTP 500";

let fetch: ReturnType<typeof serveGearFiles>;
const itemFetches = () => fetch.mock.calls.filter(([url]) => String(url).endsWith("/items.json")).length;

beforeAll(() => {
  fetch = serveGearFiles({ failing: ["items.json"] });
});
beforeEach(() => {
  installFakeBridge();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  useItemBrowserStore.setState({ selectedItemId: null, isDetailPanelOpen: false });
});

describe("when items.json cannot be loaded", () => {
  // In order: the first view fetches, the others find the failure kept.
  it.each([
    ["the Item Browser", <ItemBrowserView />],
    ["the Gear Advisor", <GearAdvisorView />],
    ["the Game Plan", <GamePlanView />],
  ])("%s says so, with its cause and a retry", async (_view, view) => {
    renderView(view);
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByRole("heading", { name: TITLE })).toBeInTheDocument();
    expect(within(alert).getByText(CAUSE)).toBeInTheDocument();
    expect(within(alert).getByRole("button", { name: "Try Again" })).toBeInTheDocument();
    expect(itemFetches()).toBe(1);
  });

  it("a retry that succeeds fills every open view", async () => {
    renderView(
      <>
        <ItemBrowserView />
        <ItemDetailPanel />
      </>,
    );
    act(() => useItemBrowserStore.getState().openItemDetail(DRAGONSPINE_TROPHY));
    expect(await screen.findAllByRole("alert")).toHaveLength(2);

    fetch = serveGearFiles();
    await userEvent.click(screen.getAllByRole("button", { name: "Try Again" })[0]!);
    expect(await screen.findByRole("region", { name: "Items" })).toBeInTheDocument();
    expect(await screen.findByRole("dialog", { name: "Dragonspine Trophy" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(itemFetches()).toBe(1);
  });
});
