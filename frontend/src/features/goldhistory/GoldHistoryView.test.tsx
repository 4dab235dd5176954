import { describe, expect, it } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import GoldHistoryView from "./GoldHistoryView";

describe("Gold History", () => {
  it("one point shows no change line", async () => {
    installFakeBridge({ GetGoldHistory: () => [{ timestamp: 1_710_000_000, gold: 50_000_000 }] });
    renderView(<GoldHistoryView />);
    await screen.findByRole("combobox");
    await screen.findByText("Gold History");
    expect(screen.queryByText("Loading...")).not.toBeInTheDocument();
    expect(screen.queryByText("Change:")).not.toBeInTheDocument();
    expect(screen.queryByText("No gold history yet")).not.toBeInTheDocument();
  });

  it("two points show the change, and the range feeds the read", async () => {
    const bridge = installFakeBridge({
      GetGoldHistory: () => [
        { timestamp: 1_710_000_000, gold: 10_000_000 },
        { timestamp: 1_710_086_400, gold: 15_000_000 },
      ],
    });
    renderView(<GoldHistoryView />);
    expect(await screen.findByText("Change:")).toBeInTheDocument();
    expect(screen.getByText("+500g (+50.0%)")).toBeInTheDocument();
    await userEvent.setup().selectOptions(screen.getByRole("combobox"), "Last 30 days");
    expect(bridge.calls.map((c) => c.args[0])).toEqual([7, 30]);
  });

  it("empty history", async () => {
    installFakeBridge({ GetGoldHistory: () => [] });
    renderView(<GoldHistoryView />);
    expect(await screen.findByText("No gold history yet")).toBeInTheDocument();
    expect(screen.getByText("Data will appear as you log in and out of WoW")).toBeInTheDocument();
  });
});
