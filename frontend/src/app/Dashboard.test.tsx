import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../tests/fakeBridge";
import { renderView } from "../../tests/views/renderView";
import { useAppStore } from "@/state/appStore";
import { Dashboard } from "./Dashboard";
import { Header } from "./Header";
import { Sidebar } from "./Sidebar";
import { resetStores, sampleAccount } from "./testStores";

beforeEach(() => {
  resetStores();
  installFakeBridge();
});

describe("sidebar", () => {
  it("is collapsed, 56 pixels wide, on first run", () => {
    render(<Sidebar />);
    expect(screen.getByRole("navigation", { name: "Main" })).toHaveStyle({ width: "56px" });
    expect(screen.getByRole("button", { name: "Expand sidebar" })).toBeInTheDocument();
    expect(screen.queryByText("Overview")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Overview" })).toHaveAttribute("data-tour", "tab-overview");
  });

  it.each([
    ["false", "208px", "Collapse sidebar"],
    ["true", "56px", "Expand sidebar"],
    ["rubbish", "56px", "Expand sidebar"],
  ])("stored %s opens it %s wide", (stored, width, toggle) => {
    localStorage.setItem("sidebarCollapsed", stored);
    render(<Sidebar />);
    expect(screen.getByRole("navigation", { name: "Main" })).toHaveStyle({ width });
    expect(screen.getByRole("button", { name: toggle })).toBeInTheDocument();
  });

  it("remembers the toggle", async () => {
    render(<Sidebar />);
    await userEvent.click(screen.getByRole("button", { name: "Expand sidebar" }));
    expect(localStorage.getItem("sidebarCollapsed")).toBe("false");
    expect(screen.getByText("Gold History")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Collapse sidebar" }));
    expect(localStorage.getItem("sidebarCollapsed")).toBe("true");
  });

  it("lists the tabs in order, without the advisor chat, with the community links at the bottom", () => {
    localStorage.setItem("sidebarCollapsed", "false");
    render(<Sidebar />);
    const tabButtons = screen
      .getAllByRole("button")
      .filter((b) => b.dataset.tour?.startsWith("tab-"))
      .map((b) => b.textContent);
    expect(tabButtons).toEqual([
      "Overview",
      "AH Scanner",
      "Gear Advisor",
      "Game Plan",
      "Raid Advisor",
      "Item Browser",
      "Inventory",
      "Gold History",
      "Scan History",
      "Chat History",
      "Backups",
    ]);
    expect(screen.getByRole("button", { name: "Join Discord" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Support on Ko-fi" })).toBeInTheDocument();
  });

  it("moves through the history with its back and forward buttons", async () => {
    render(<Sidebar />);
    expect(screen.getByRole("button", { name: "Go back" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Item Browser" }));
    expect(useAppStore.getState().activeTab).toBe("items");
    await userEvent.click(screen.getByRole("button", { name: "Go back" }));
    expect(useAppStore.getState().activeTab).toBe("overview");
    await userEvent.click(screen.getByRole("button", { name: "Go forward" }));
    expect(useAppStore.getState().activeTab).toBe("items");
  });
});

describe("dashboard", () => {
  it("says so without account data, with the failure; Try Again reads the account again", async () => {
    let reads = 0;
    installFakeBridge({
      GetAccountData: () => {
        if (++reads === 1) throw "no account data found";
        return sampleAccount();
      },
    });
    renderView(<Dashboard />);
    expect(await screen.findByText("no account data found")).toBeInTheDocument();
    expect(screen.getByText("No account data loaded")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Try Again" }));
    await waitFor(() => expect(screen.queryByText("No account data loaded")).not.toBeInTheDocument());
    expect(screen.queryByText("no account data found")).not.toBeInTheDocument();
    expect(reads).toBe(2);
  });

  it("the header reads the phases and the main character", async () => {
    const fake = installFakeBridge({ GetMainCharacter: () => "Thrall-Dreamscythe" });
    renderView(<Header />, { account: sampleAccount() });
    expect(await screen.findByText("Thrall")).toBeInTheDocument();
    expect(fake.names()).toEqual(expect.arrayContaining(["GetPhaseInfo", "GetPhaseConfig", "GetMainCharacter"]));
  });

  it("the mouse's back and forward buttons move in the history", () => {
    renderView(<Dashboard />, { account: sampleAccount() });
    const { setActiveTab } = useAppStore.getState();
    act(() => {
      setActiveTab("items");
      setActiveTab("inventory");
    });
    fireEvent.mouseUp(window, { button: 3 });
    expect(useAppStore.getState().activeTab).toBe("items");
    fireEvent.mouseUp(window, { button: 3 });
    expect(useAppStore.getState().activeTab).toBe("overview");
    fireEvent.mouseUp(window, { button: 4 });
    expect(useAppStore.getState().activeTab).toBe("items");
    fireEvent.mouseUp(window, { button: 0 });
    expect(useAppStore.getState().activeTab).toBe("items");
  });
});
