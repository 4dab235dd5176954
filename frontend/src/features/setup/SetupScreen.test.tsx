import { beforeEach, describe, expect, it } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import type { WoWInstallation } from "@/bridge";
import { hasCharacters } from "@/state/account";
import { queries } from "@/state/queries";
import { resetStores, sampleAccount } from "@/app/testStores";
import { SetupScreen } from "./SetupScreen";

const install = (path: string, hasAddon: boolean, characterCount = 1, accountCount = 1): WoWInstallation => ({
  path,
  hasAddon,
  characterCount,
  accountCount,
});

beforeEach(resetStores);

describe("first-run set-up", () => {
  it("without an installation asks for the folder", async () => {
    installFakeBridge({ DetectAllWoWInstallations: () => [] });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("heading", { name: "WoW Installation Not Found" })).toBeInTheDocument();
    expect(screen.getByText("We couldn't automatically find your WoW installation. Please select your WoW folder manually.")).toBeInTheDocument();
    expect(screen.getByLabelText("WoW Installation Path")).toHaveAttribute(
      "placeholder",
      "C:\\Program Files (x86)\\World of Warcraft\\_anniversary_",
    );
    expect(screen.getByText('Look for the folder containing "WTF" subfolder (e.g., World of Warcraft/_anniversary_)')).toBeInTheDocument();
    expect(screen.getByText("Supports Auctionator, TSM, and Auctioneer for price data")).toBeInTheDocument();
  });

  it("a failed search also asks for the folder", async () => {
    installFakeBridge({
      DetectAllWoWInstallations: () => {
        throw "access denied";
      },
    });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("heading", { name: "WoW Installation Not Found" })).toBeInTheDocument();
  });

  it("exactly one installation with data goes straight to ready", async () => {
    const fake = installFakeBridge({
      DetectAllWoWInstallations: () => [install("D:\\Games\\WoW\\_anniversary_", false)],
      GetDetectedAccounts: () => ["MYACCOUNT"],
    });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("heading", { name: "Ready to Go!" })).toBeInTheDocument();
    expect(screen.getByText("Found character data from 1 WoW account:")).toBeInTheDocument();
    expect(screen.getByText("MYACCOUNT")).toBeInTheDocument();
    expect(fake.names()).toEqual(["DetectAllWoWInstallations", "SetWoWPath", "GetDetectedAccounts"]);
    expect(fake.calls[1]!.args).toEqual(["D:\\Games\\WoW\\_anniversary_"]);
  });

  it("several installations with exactly one add-on choose that one", async () => {
    const fake = installFakeBridge({
      DetectAllWoWInstallations: () => [install("C:\\WoW\\_classic_", false), install("C:\\WoW\\_anniversary_", true)],
      GetDetectedAccounts: () => ["A", "B"],
    });
    renderView(<SetupScreen />);
    expect(await screen.findByText("Found character data from 2 WoW accounts:")).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "SetWoWPath")!.args).toEqual(["C:\\WoW\\_anniversary_"]);
  });

  it("several installations otherwise offer a choice", async () => {
    const fake = installFakeBridge({
      DetectAllWoWInstallations: () => [install("C:\\WoW\\_classic_", true, 3, 2), install("C:\\WoW\\_anniversary_", true, 1, 1)],
      GetDetectedAccounts: () => [],
    });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("heading", { name: "Select WoW Installation" })).toBeInTheDocument();
    expect(screen.getByText("Found 2 WoW installations:")).toBeInTheDocument();
    expect(screen.getByText("3 characters • 2 accounts")).toBeInTheDocument();
    expect(screen.getByText("1 character • 1 account")).toBeInTheDocument();
    expect(screen.getAllByText("Addon installed")).toHaveLength(2);
    expect(screen.getByRole("button", { name: /Browse for different folder\.\.\./ })).toBeInTheDocument();
    expect(fake.names()).not.toContain("SetWoWPath");

    await userEvent.click(screen.getByRole("button", { name: /_classic_/ }));
    expect(await screen.findByRole("heading", { name: "Addon Setup Required" })).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "SetWoWPath")!.args).toEqual(["C:\\WoW\\_classic_"]);
    expect(screen.getByText("WoW installation found")).toBeInTheDocument();
  });

  it("Check Again without data shows the exact error, and moves on once data appears", async () => {
    let accounts: string[] = [];
    installFakeBridge({
      DetectAllWoWInstallations: () => [install("/games/wow", false)],
      GetDetectedAccounts: () => accounts,
    });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("heading", { name: "Addon Setup Required" })).toBeInTheDocument();
    expect(screen.getByText("WoW found, but no character data detected. Complete these steps:")).toBeInTheDocument();
    expect(screen.getByText("Launch WoW and log into a character")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Check Again" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "No character data found yet. Make sure you logged in and typed /orvane",
    );

    accounts = ["ACC"];
    await userEvent.click(screen.getByRole("button", { name: "Check Again" }));
    expect(await screen.findByRole("heading", { name: "Ready to Go!" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("a failure to set the folder shows its text on the addon step", async () => {
    installFakeBridge({
      DetectAllWoWInstallations: () => [install("/nowhere", false)],
      SetWoWPath: () => {
        throw "invalid WoW path: WTF folder not found";
      },
    });
    renderView(<SetupScreen />);
    expect(await screen.findByRole("alert")).toHaveTextContent("invalid WoW path: WTF folder not found");
    expect(screen.getByRole("heading", { name: "Addon Setup Required" })).toBeInTheDocument();
  });

  it("Browse sets the chosen folder and checks its accounts", async () => {
    const fake = installFakeBridge({
      DetectAllWoWInstallations: () => [],
      SelectDirectory: () => "E:\\WoW\\_anniversary_",
      GetDetectedAccounts: () => ["ACC"],
    });
    renderView(<SetupScreen />);
    await userEvent.click(await screen.findByRole("button", { name: "Browse" }));
    expect(await screen.findByRole("heading", { name: "Ready to Go!" })).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "SetWoWPath")!.args).toEqual(["E:\\WoW\\_anniversary_"]);
  });

  it("a typed folder is used on Enter", async () => {
    const fake = installFakeBridge({ DetectAllWoWInstallations: () => [], GetDetectedAccounts: () => [] });
    renderView(<SetupScreen />);
    await userEvent.type(await screen.findByLabelText("WoW Installation Path"), "/home/me/wow{Enter}");
    expect(await screen.findByRole("heading", { name: "Addon Setup Required" })).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "SetWoWPath")!.args).toEqual(["/home/me/wow"]);
  });

  it("Launch Velmora loads the account, which marks the set-up done", async () => {
    installFakeBridge({
      DetectAllWoWInstallations: () => [install("/wow", true)],
      GetDetectedAccounts: () => ["ACC"],
      GetAccountData: () => sampleAccount(),
    });
    const { client } = renderView(<SetupScreen />);
    await userEvent.click(await screen.findByRole("button", { name: "Launch Velmora" }));
    expect(hasCharacters(client.getQueryData(queries.account().queryKey))).toBe(true);
  });

  it.each([
    ["an empty account", () => sampleAccount({}), "Failed to load data"],
    [
      "a failed read",
      () => {
        throw "database not initialized";
      },
      "database not initialized",
    ],
  ])("Launch Velmora with %s shows the error", async (_, answer, text) => {
    installFakeBridge({
      DetectAllWoWInstallations: () => [install("/wow", true)],
      GetDetectedAccounts: () => ["ACC"],
      GetAccountData: answer,
    });
    const { client } = renderView(<SetupScreen />);
    await userEvent.click(await screen.findByRole("button", { name: "Launch Velmora" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(hasCharacters(client.getQueryData(queries.account().queryKey))).toBe(false);
  });

  describe("the addon step installs the addon", () => {
    const missing = { installed: false, installedVersion: "", bundledVersion: "1.0.0", updateAvailable: false };
    const onAddonStep = (handlers: Parameters<typeof installFakeBridge>[0]) =>
      installFakeBridge({ DetectAllWoWInstallations: () => [install("/games/wow", false)], GetDetectedAccounts: () => [], ...handlers });

    it("Install Addon installs it and says so", async () => {
      const fake = onAddonStep({ GetAddonStatus: () => missing, InstallAddon: () => "1.0.0" });
      renderView(<SetupScreen />);
      await userEvent.click(await screen.findByRole("button", { name: "Install Addon" }));
      expect(await screen.findByText("Addon installed")).toBeInTheDocument();
      expect(screen.getByText("If WoW is running, type /reload to load it.")).toBeInTheDocument();
      expect(fake.names().filter((name) => name === "InstallAddon")).toHaveLength(1);
      expect(screen.queryByRole("button", { name: "Install Addon" })).not.toBeInTheDocument();
    });

    it("a failed install shows why and can be tried again", async () => {
      onAddonStep({
        GetAddonStatus: () => missing,
        InstallAddon: () => {
          throw "cannot install the addon: cannot write into /games/wow/Interface/AddOns: Permission denied";
        },
      });
      renderView(<SetupScreen />);
      await userEvent.click(await screen.findByRole("button", { name: "Install Addon" }));
      expect(await screen.findByRole("alert")).toHaveTextContent("Permission denied");
      expect(screen.getByRole("button", { name: "Install Addon" })).toBeEnabled();
    });

    it.each([
      ["an installed, current addon needs no button", { ...missing, installed: true, installedVersion: "1.0.0" }, null],
      ["an older addon is offered its update", { ...missing, installed: true, installedVersion: "0.9.0", updateAvailable: true }, "Update Addon"],
    ])("%s", async (_name, status, button) => {
      onAddonStep({ GetAddonStatus: () => status });
      renderView(<SetupScreen />);
      expect(await screen.findByRole("heading", { name: "Addon Setup Required" })).toBeInTheDocument();
      if (button) {
        expect(await screen.findByRole("button", { name: button })).toBeInTheDocument();
      } else {
        expect(await screen.findByText("Addon installed")).toBeInTheDocument();
        expect(screen.queryByRole("button", { name: "Install Addon" })).not.toBeInTheDocument();
      }
    });
  });
});
