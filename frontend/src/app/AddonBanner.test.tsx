import { beforeEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../tests/fakeBridge";
import type { AddonStatus } from "@/bridge";
import { AddonBanner } from "./AddonBanner";

const status = (change: Partial<AddonStatus> = {}): AddonStatus => ({
  installed: false,
  installedVersion: "",
  bundledVersion: "1.2.0",
  updateAvailable: false,
  ...change,
});

beforeEach(() => {
  installFakeBridge();
});

describe("addon banner", () => {
  it.each([
    ["a missing addon", status(), "WoW addon not detected.", "Install Addon"],
    ["an older addon", status({ installed: true, installedVersion: "1.0.0", updateAvailable: true }), "Addon update available", "Update Addon"],
  ])("offers to install %s", async (_name, answer, title, action) => {
    installFakeBridge({ GetAddonStatus: () => answer });
    render(<AddonBanner />);
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: action })).toBeInTheDocument();
  });

  it("says which versions an update moves between", async () => {
    installFakeBridge({ GetAddonStatus: () => status({ installed: true, installedVersion: "1.0.0", updateAvailable: true }) });
    render(<AddonBanner />);
    expect(await screen.findByText("Velmora Companion v1.0.0 is installed; this Velmora carries v1.2.0.")).toBeInTheDocument();
  });

  it.each([
    ["a current addon", () => status({ installed: true, installedVersion: "1.2.0" })],
    ["a status that cannot be read", () => {
      throw "database not initialized";
    }],
  ])("shows nothing for %s", async (_name, answer) => {
    const fake = installFakeBridge({ GetAddonStatus: answer });
    render(<AddonBanner />);
    await act(async () => {});
    expect(fake.names()).toEqual(["GetAddonStatus"]);
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("installs, confirms and then goes once the addon is there", async () => {
    let current = status();
    const fake = installFakeBridge({
      GetAddonStatus: () => current,
      InstallAddon: () => {
        current = status({ installed: true, installedVersion: "1.2.0" });
        return "1.2.0";
      },
    });
    render(<AddonBanner />);
    await userEvent.click(await screen.findByRole("button", { name: "Install Addon" }));
    expect(await screen.findByText("Addon installed")).toBeInTheDocument();
    expect(screen.getByText("If WoW is running, type /reload to load it.")).toBeInTheDocument();
    expect(fake.names()).toEqual(["GetAddonStatus", "InstallAddon", "GetAddonStatus"]);

    await userEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("a failed install keeps the banner with the reason", async () => {
    installFakeBridge({
      GetAddonStatus: () => status(),
      InstallAddon: () => {
        throw "no game folder chosen: choose your WoW folder first";
      },
    });
    render(<AddonBanner />);
    await userEvent.click(await screen.findByRole("button", { name: "Install Addon" }));
    expect(await screen.findByText("no game folder chosen: choose your WoW folder first")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Install Addon" })).toBeEnabled();
  });
});
