import { describe, expect, it, vi } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import { queries } from "@/state/queries";
import type { InstallResult } from "@/bridge";
import { GeminiInstallDialog, NODE_DOWNLOAD_URL } from "./GeminiInstallDialog";

const IDLE_TEXT =
  "Gemini CLI provides high-quality AI responses for free using Google's Gemini 2.0 Flash model. Only requires a Google account.";
const AUTH_OPENED =
  "A terminal window has been opened. Complete the Google sign-in there, then close it. The app will auto-detect Gemini CLI.";

function result(extra: Partial<InstallResult>): InstallResult {
  return { success: false, message: "", needsAuth: false, needsNodeJS: false, ...extra };
}

async function begin(install: () => unknown, more: Parameters<typeof installFakeBridge>[0] = {}) {
  const bridge = installFakeBridge({ InstallGeminiCLI: install, ...more });
  const onClose = vi.fn();
  // The settings dialog underneath has read the providers.
  const { client } = renderView(<GeminiInstallDialog open onClose={onClose} />, { providers: [] });
  expect(screen.getByRole("dialog", { name: "Install Gemini CLI" })).toBeInTheDocument();
  expect(screen.getByText(IDLE_TEXT)).toBeInTheDocument();
  expect(screen.getByText("Requires Node.js. If not installed, we'll try to install it automatically.")).toBeInTheDocument();
  await userEvent.click(screen.getByRole("button", { name: "Begin Installation" }));
  return { bridge, onClose, client };
}

describe("Gemini CLI installation", () => {
  it("shows progress while installing and cannot be closed meanwhile", async () => {
    let finish: (r: InstallResult) => void = () => {};
    const { onClose } = await begin(() => new Promise((resolve) => (finish = resolve)));
    expect(screen.getByText("Installing Gemini CLI...")).toBeInTheDocument();
    expect(screen.getByText("This may take a minute.")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    finish(result({ success: true, message: "Gemini CLI installed successfully!" }));
    expect(await screen.findByText("Gemini CLI installed successfully!")).toBeInTheDocument();
  });

  it("installed but signed out: sign in opens a terminal, then Done has the providers read again", async () => {
    const { bridge, onClose, client } = await begin(() => result({ success: true, needsAuth: true, message: "Gemini CLI installed successfully!" }), {
      GetAvailableProviders: () => [],
    });
    expect(await screen.findByText("Gemini CLI installed! Sign in with your Google account to activate.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Google" }));
    expect(await screen.findByText(AUTH_OPENED)).toBeInTheDocument();
    expect(bridge.names()).toContain("AuthGeminiCLI");
    await userEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onClose).toHaveBeenCalled();
    expect(client.getQueryState(queries.providers().queryKey)?.isInvalidated).toBe(true);
  });

  it.each([
    ["its message", "Gemini CLI is ready to go.", "Gemini CLI is ready to go."],
    ["the default text", "", "Gemini CLI is ready!"],
  ])("success without sign-in shows %s", async (_case, message, shown) => {
    await begin(() => result({ success: true, message }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Done" })).toBeInTheDocument();
  });

  it("needs Node.js: its message and the download link through the program", async () => {
    const message = "Node.js is required but could not be installed automatically. Please install it from https://nodejs.org and try again.";
    const { bridge, onClose } = await begin(() => result({ needsNodeJS: true, message }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(screen.getByText(", then restart the app and try again.", { exact: false })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("link", { name: "Download Node.js" }));
    await waitFor(() => expect(bridge.calls.at(-1)).toEqual({ name: "OpenAuthURL", args: [NODE_DOWNLOAD_URL] }));
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ["a failed install", () => result({ message: "Failed to install Gemini CLI: npm ERR! 404" }), "Failed to install Gemini CLI: npm ERR! 404"],
    ["a rejected call", () => Promise.reject("gemini CLI not found in PATH"), "gemini CLI not found in PATH"],
  ])("%s shows the message and Close", async (_case, install, shown) => {
    await begin(install);
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Close" })).toBeInTheDocument();
  });

  it("a failed sign-in shows its error", async () => {
    await begin(() => result({ success: true, needsAuth: true }), { AuthGeminiCLI: () => Promise.reject("gemini CLI not found in PATH") });
    await userEvent.click(await screen.findByRole("button", { name: "Sign in with Google" }));
    expect(await screen.findByText("gemini CLI not found in PATH")).toBeInTheDocument();
  });
});
