import { describe, expect, it, vi } from "vitest";
import { lazy } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TabContent } from "./TabContent";

let broken = true;

vi.mock("./tabs", () => ({
  tabDefinition: () => ({
    id: "history",
    label: "Gold History",
    inSidebar: true,
    view: lazy(async () => ({
      default: function FlakyView() {
        if (broken) throw new Error("history could not be drawn");
        return <p>gold chart</p>;
      },
    })),
  }),
}));

describe("tab content", () => {
  it("shows a failing view's error with a retry instead of a blank page", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<TabContent tab="history" />);
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    expect(await screen.findByText("Gold History could not be shown")).toBeInTheDocument();
    expect(screen.getByText("history could not be drawn")).toBeInTheDocument();
    broken = false;
    await userEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(await screen.findByText("gold chart")).toBeInTheDocument();
  });
});
