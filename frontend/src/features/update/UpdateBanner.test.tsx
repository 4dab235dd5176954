import { beforeEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import type { UpdateInfo } from "@/bridge";
import { UpdateBanner } from "./UpdateBanner";
import { VersionLabel } from "./VersionLabel";

const offer: UpdateInfo = {
  available: true,
  currentVersion: "1.1.5",
  latestVersion: "1.2.0",
  releaseNotes: "Faster",
  downloadURL: "https://example/velmora.exe",
  publishedAt: "2025-01-01",
};

beforeEach(() => {
  installFakeBridge();
});

describe("update banner", () => {
  it("checks once on mount and shows nothing when up to date", async () => {
    const fake = installFakeBridge({ CheckForUpdate: () => ({ ...offer, available: false }) });
    render(<UpdateBanner />);
    await act(async () => {});
    expect(fake.names()).toEqual(["CheckForUpdate"]);
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("announces an update, downloads it and offers the restart", async () => {
    const fake = installFakeBridge({ CheckForUpdate: () => ({ ...offer, available: false }) });
    render(<UpdateBanner />);
    act(() => fake.emit("update-available", offer));
    expect(screen.getByText(/v1\.2\.0 is available/)).toBeInTheDocument();
    expect(screen.getByText("(current: v1.1.5)")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "View release notes" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Update Now" }));
    expect(fake.names()).toContain("PerformUpdate");
    expect(screen.getByText("Starting update...")).toBeInTheDocument();

    act(() => fake.emit("update-progress", { stage: "downloading", percent: 40, message: "Downloading... 40%" }));
    expect(screen.getByText("Downloading... 40%")).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "40");

    act(() => fake.emit("update-progress", { stage: "done", percent: 100, message: "Updated to v1.2.0! Restart to apply." }));
    expect(screen.queryByRole("progressbar")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Restart Now" }));
    expect(fake.names()).toContain("RestartApp");
  });

  it("sends a packaged copy's player to the package manager instead of updating", async () => {
    installFakeBridge({ CheckForUpdate: () => ({ ...offer, installedByPackageManager: true }) });
    render(<UpdateBanner />);
    expect(await screen.findByText(/v1\.2\.0 is available/)).toBeInTheDocument();
    expect(screen.getByText("Install it through your system's package manager")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Update Now" })).not.toBeInTheDocument();
  });

  it("shows a refused update as failed, with the reason and a close button", async () => {
    installFakeBridge({
      CheckForUpdate: () => offer,
      PerformUpdate: () => {
        throw "no update available";
      },
    });
    render(<UpdateBanner />);
    await userEvent.click(await screen.findByRole("button", { name: "Update Now" }));
    expect(await screen.findByText("Update failed")).toBeInTheDocument();
    expect(screen.getByText("no update available")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Restart Now" })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByText("Update failed")).not.toBeInTheDocument();
  });

  it("dismissing hides the offer until progress arrives", async () => {
    const fake = installFakeBridge({ CheckForUpdate: () => offer });
    render(<UpdateBanner />);
    await userEvent.click(await screen.findByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText(/is available/)).not.toBeInTheDocument();
    act(() => fake.emit("update-progress", { stage: "installing", percent: 80, message: "Installing update..." }));
    expect(screen.getByText("Installing update...")).toBeInTheDocument();
  });

  it("ignores a failed check", async () => {
    installFakeBridge({
      CheckForUpdate: () => {
        throw "failed to fetch manifest: timeout";
      },
    });
    render(<UpdateBanner />);
    await act(async () => {});
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("opens the release notes in the browser", async () => {
    const fake = installFakeBridge({ CheckForUpdate: () => offer, GetReleasePageURL: () => "https://velmora.app/updates" });
    render(<UpdateBanner />);
    await userEvent.click(await screen.findByRole("button", { name: "View release notes" }));
    expect(fake.calls.find((c) => c.name === "OpenAuthURL")!.args).toEqual(["https://velmora.app/updates"]);
  });
});

describe("version label", () => {
  it("shows the version and checks for updates on a click", async () => {
    const fake = installFakeBridge({ GetAppVersion: () => "1.1.5", CheckForUpdate: () => ({ ...offer, available: false }) });
    render(<VersionLabel />);
    const label = await screen.findByRole("button", { name: /v1\.1\.5/ });
    expect(label).toHaveTextContent("v1.1.5");
    expect(label).toHaveAttribute("title", "Check for updates");
    await userEvent.click(label);
    expect(fake.names()).toEqual(["GetAppVersion", "CheckForUpdate"]);
  });
});
