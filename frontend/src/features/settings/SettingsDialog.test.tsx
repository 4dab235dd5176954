import { beforeEach, describe, expect, it } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { QueryClient } from "@tanstack/react-query";
import { installFakeBridge, type FakeBridge } from "../../../tests/fakeBridge";
import { renderView, type ProgramData } from "../../../tests/views/renderView";
import type { AccountData, Character, ProviderInfo } from "@/bridge";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { queries } from "@/state/queries";
import { useSettingsStore } from "@/state/settingsStore";
import { SettingsDialog } from "./SettingsDialog";

function row(name: string, label: string, extra: Partial<ProviderInfo> = {}): ProviderInfo {
  return { name, label, installed: true, isApi: false, hasApiKey: false, description: `${label} description`, ...extra };
}

let providers: ProviderInfo[];
let keys: Record<string, string>;
let bridge: FakeBridge;
let startWithSession: boolean | Promise<boolean>;
let writeStartWithSession: (on: boolean) => void;
let serviceURL: string;
let data: ProgramData;
let client: QueryClient;

function character(name: string, realm: string, cls: string, level: number): Character {
  return { name, realm, class: cls, level } as Character;
}

beforeEach(() => {
  providers = [
    row("claude", "Claude Code CLI", { installed: false }),
    row("gemini", "Gemini CLI", { installed: false }),
    row("rag", "Velmora AI (Free)"),
    row("claude_api", "Claude API", { isApi: true }),
    row("openai", "OpenAI (GPT-4)", { isApi: true }),
    row("gemini_api", "Gemini API", { isApi: true, hasApiKey: true }),
    row("groq", "Groq (Free Tier)", { isApi: true }),
  ];
  keys = { gemini_api: "AIza-stored-key" };
  startWithSession = false;
  serviceURL = "https://api.velmora.app";
  writeStartWithSession = (on) => {
    startWithSession = on;
  };
  bridge = installFakeBridge({
    GetAvailableProviders: () => providers,
    GetLLMProvider: () => "rag",
    GetRAGServiceURL: () => serviceURL,
    SetRAGServiceURL: (url) => {
      serviceURL = url as string;
    },
    GetMainCharacter: () => "Thrall-Area52",
    GetAPIKey: (name) => keys[name as string] ?? "",
    GetStartWithSession: () => startWithSession,
    SetStartWithSession: (on) => writeStartWithSession(on as boolean),
    SetAPIKey: (name, key) => {
      keys[name as string] = key as string;
      providers = providers.map((p) => (p.name === name ? { ...p, hasApiKey: key !== "" } : p));
    },
  });
  useSettingsStore.setState({ isSettingsOpen: true });
  useAuthStore.setState({ isAuthenticated: false, user: null, loginSkipped: false });
  data = {
    account: {
      characters: {
        "Thrall-Area52": character("Thrall", "Area 52", "SHAMAN", 70),
        "Jaina-Area52": character("Jaina", "Area 52", "MAGE", 68),
      },
    } as unknown as AccountData,
  };
  useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
});

async function openDialog() {
  client = renderView(<SettingsDialog />, data).client;
  const dialog = await screen.findByRole("dialog", { name: "Settings" });
  await within(dialog).findByText("Gemini API");
  // The stored keys arrive last; wait for them so later updates do not race the test.
  await waitFor(() => expect(within(dialog).getByLabelText("Gemini API API key")).toHaveValue("AIza-stored-key"));
  return dialog;
}

const apiRow = (label: string) => screen.getByRole("group", { name: label });

describe("settings dialog", () => {
  it("renders nothing while closed", () => {
    useSettingsStore.setState({ isSettingsOpen: false });
    renderView(<SettingsDialog />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("loads the settings and each API provider's key on open", async () => {
    await openDialog();
    expect(bridge.names()).toEqual(
      expect.arrayContaining(["GetAvailableProviders", "GetLLMProvider", "GetRAGServiceURL", "GetMainCharacter"]),
    );
    const asked = bridge.calls.filter((c) => c.name === "GetAPIKey").map((c) => c.args[0]);
    expect(asked).toEqual(["claude_api", "openai", "gemini_api", "groq"]);
    expect(screen.getByRole("textbox", { name: "Service URL" })).toHaveValue("https://api.velmora.app");
  });

  it("shows the rating badges of every provider", async () => {
    const dialog = await openDialog();
    for (const badge of ["Best", "Great · Free", "Basic", "Great", "Good"]) {
      expect(within(dialog).getAllByText(badge).length).toBeGreaterThan(0);
    }
    expect(within(dialog).getAllByText("Best")).toHaveLength(2);
    expect(within(dialog).getAllByText("Great · Free")).toHaveLength(2);
  });

  it("free providers: installed check, Not installed, Install for the Gemini CLI, select on click", async () => {
    const dialog = await openDialog();
    expect(within(dialog).getByText("Not installed")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Install" })).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: /Claude Code CLI/ })).toBeDisabled();
    const rag = within(dialog).getByRole("button", { name: /Velmora AI \(Free\)/ });
    expect(rag).toHaveAttribute("aria-pressed", "true");
    act(() => client.setQueryData(queries.selectedProvider().queryKey, "groq"));
    await userEvent.click(rag);
    expect(bridge.calls.at(-1)).toEqual({ name: "SetLLMProvider", args: ["rag"] });
  });

  it("API providers: Use only with a stored key, Active when selected", async () => {
    await openDialog();
    expect(within(apiRow("Claude API")).getByRole("button", { name: "Use" })).toBeDisabled();
    expect(within(apiRow("Claude API")).queryByText("API key configured")).toBeNull();
    const gemini = within(apiRow("Gemini API"));
    expect(gemini.getByText("API key configured")).toBeInTheDocument();
    await userEvent.click(gemini.getByRole("button", { name: "Use" }));
    expect(bridge.calls.at(-1)).toEqual({ name: "SetLLMProvider", args: ["gemini_api"] });
    expect(gemini.getByRole("button", { name: "Active" })).toBeInTheDocument();
  });

  it("the key field is masked by default, prefilled with the stored key and can be revealed", async () => {
    await openDialog();
    const field = within(apiRow("Gemini API")).getByLabelText("Gemini API API key");
    expect(field).toHaveAttribute("type", "password");
    await waitFor(() => expect(field).toHaveValue("AIza-stored-key"));
    await userEvent.click(screen.getByRole("button", { name: "Show Gemini API API key" }));
    expect(field).toHaveAttribute("type", "text");
    await userEvent.click(screen.getByRole("button", { name: "Hide Gemini API API key" }));
    expect(field).toHaveAttribute("type", "password");
    expect(within(apiRow("Groq (Free Tier)")).getByPlaceholderText("Enter Groq (Free Tier) API key")).toHaveValue("");
  });

  it("Save stores the field's text, then reloads the settings", async () => {
    await openDialog();
    const groq = within(apiRow("Groq (Free Tier)"));
    await userEvent.type(groq.getByLabelText("Groq (Free Tier) API key"), "gsk_new");
    const before = bridge.calls.length;
    await userEvent.click(groq.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(groq.getByText("API key configured")).toBeInTheDocument());
    await waitFor(() => expect(groq.getByRole("button", { name: "Save" })).toBeEnabled());
    const after = bridge.names().slice(before);
    expect(bridge.calls[before]).toEqual({ name: "SetAPIKey", args: ["groq", "gsk_new"] });
    expect(after).toContain("GetAvailableProviders");
    expect(groq.getByRole("button", { name: "Use" })).toBeEnabled();
  });

  it("main character: one button per character, the chosen one checked, a click stores the key", async () => {
    const dialog = await openDialog();
    const thrall = within(dialog).getByRole("button", { name: /Thrall/ });
    expect(thrall).toHaveTextContent("70 Shaman");
    expect(thrall).toHaveTextContent("• Area 52");
    await waitFor(() => expect(thrall).toHaveAttribute("aria-pressed", "true"));
    await userEvent.click(within(dialog).getByRole("button", { name: /Jaina/ }));
    await waitFor(() => expect(within(dialog).getByRole("button", { name: /Jaina/ })).toHaveAttribute("aria-pressed", "true"));
    expect(bridge.calls.at(-1)).toEqual({ name: "SetMainCharacter", args: ["Jaina-Area52"] });
    expect(thrall).toHaveAttribute("aria-pressed", "false");
  });

  it("hides the main character section without characters", async () => {
    data.account = null;
    const dialog = await openDialog();
    expect(within(dialog).queryByText("Main Character")).toBeNull();
  });

  it("Show Tutorial Again resets both onboarding flags and closes", async () => {
    await openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Show Tutorial Again" }));
    expect(useOnboardingStore.getState()).toMatchObject({ hasCompletedWelcome: false, hasCompletedTour: false });
    expect(useSettingsStore.getState().isSettingsOpen).toBe(false);
  });

  it("Service URL saves the address", async () => {
    await openDialog();
    const field = screen.getByRole("textbox", { name: "Service URL" });
    expect(field).toHaveAttribute("placeholder", "http://localhost:8000");
    await userEvent.clear(field);
    await userEvent.type(field, "http://127.0.0.1:8000");
    await userEvent.click(within(field.closest("form")!).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(bridge.calls.at(-1)).toEqual({ name: "SetRAGServiceURL", args: ["http://127.0.0.1:8000"] }));
    await waitFor(() => expect(client.getQueryData(queries.serviceURL().queryKey)).toBe("http://127.0.0.1:8000"));
  });

  it("a new service address signs the page out, the same one keeps the sign-in", async () => {
    useAuthStore.getState().signedIn({ id: "u1", email: "a@b", name: "A" });
    await openDialog();
    const field = screen.getByRole("textbox", { name: "Service URL" });
    const save = within(field.closest("form")!).getByRole("button", { name: "Save" });
    await waitFor(() => expect(field).toHaveValue("https://api.velmora.app"));

    await userEvent.click(save);
    await waitFor(() => expect(bridge.names()).toContain("SetRAGServiceURL"));
    await waitFor(() => expect(save).toBeEnabled());
    expect(useAuthStore.getState().isAuthenticated).toBe(true);

    await userEvent.clear(field);
    await userEvent.type(field, "https://cloud.example.org");
    await userEvent.click(save);
    await waitFor(() => expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: false, user: null, loginSkipped: true }));
    expect(bridge.calls.filter((c) => c.name === "SetRAGServiceURL").map((c) => c.args)).toEqual([
      ["https://api.velmora.app"],
      ["https://cloud.example.org"],
    ]);
  });

  describe("start with the desktop session", () => {
    const startSwitch = () => screen.getByRole("switch", { name: "Start Velmora when you log in" });
    const settled = () => waitFor(() => expect(startSwitch()).not.toHaveAttribute("aria-disabled"));

    it("reads the program's state on open, in a Desktop section with its description", async () => {
      startWithSession = true;
      const dialog = await openDialog();
      expect(within(dialog).getByRole("heading", { name: "Desktop" })).toBeInTheDocument();
      await waitFor(() => expect(startSwitch()).toBeChecked());
      expect(startSwitch()).toHaveAccessibleDescription("Opens minimised to the tray when your desktop session starts.");
      expect(bridge.names()).toContain("GetStartWithSession");
    });

    it("a click writes the new state, and the label toggles it too", async () => {
      await openDialog();
      await settled();
      expect(startSwitch()).not.toBeChecked();
      await userEvent.click(startSwitch());
      await settled();
      expect(startSwitch()).toBeChecked();
      expect(bridge.calls.filter((c) => c.name === "SetStartWithSession")).toEqual([
        { name: "SetStartWithSession", args: [true] },
      ]);
      expect(startWithSession).toBe(true);
      await userEvent.click(screen.getByText("Start Velmora when you log in"));
      await settled();
      expect(startSwitch()).not.toBeChecked();
      expect(bridge.calls.at(-1)).toEqual({ name: "SetStartWithSession", args: [false] });
      expect(startWithSession).toBe(false);
    });

    it("a failed write shows the program's error and puts the switch back", async () => {
      const failure =
        "cannot write the autostart entry /home/ann/.config/autostart/app.velmora.Velmora.desktop: Permission denied";
      writeStartWithSession = () => {
        throw failure;
      };
      await openDialog();
      await settled();
      await userEvent.click(startSwitch());
      expect(await screen.findByRole("alert")).toHaveTextContent(failure);
      await settled();
      expect(startSwitch()).not.toBeChecked();
      expect(startSwitch()).toHaveFocus();
    });

    it("ignores presses while the state is being read", async () => {
      let answer: (on: boolean) => void = () => {};
      startWithSession = new Promise<boolean>((resolve) => (answer = resolve));
      await openDialog();
      expect(startSwitch()).toHaveAttribute("aria-disabled", "true");
      await userEvent.click(startSwitch());
      expect(bridge.names()).not.toContain("SetStartWithSession");
      act(() => answer(true));
      await waitFor(() => expect(startSwitch()).toBeChecked());
    });
  });

  it.each([
    ["Escape", async () => userEvent.keyboard("{Escape}")],
    ["Done", async () => userEvent.click(screen.getByRole("button", { name: "Done" }))],
    ["the close button", async () => userEvent.click(screen.getByRole("button", { name: "Close settings" }))],
  ])("%s closes the dialog", async (_how, act) => {
    await openDialog();
    await act();
    expect(useSettingsStore.getState().isSettingsOpen).toBe(false);
  });

  it("Install opens the Gemini CLI installer in place of the settings", async () => {
    await openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Install" }));
    expect(screen.getByRole("dialog", { name: "Install Gemini CLI" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: "Settings" })).toBeNull();
    await userEvent.keyboard("{Escape}");
    expect(await screen.findByRole("dialog", { name: "Settings" })).toBeInTheDocument();
    expect(useSettingsStore.getState().isSettingsOpen).toBe(true);
  });
});
