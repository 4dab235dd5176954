import { beforeEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { useAuthStore } from "@/state/authStore";
import { resetStores } from "@/app/testStores";
import { SignInScreen } from "./SignInScreen";
import { signInURL } from "./signInURL";

beforeEach(resetStores);

describe("sign-in address", () => {
  it.each([
    ["https://api.velmora.app", "", "https://api.velmora.app/auth/google?redirect=http://127.0.0.1:9274/auth/callback"],
    [
      "https://api.velmora.app/",
      "a b&c",
      "https://api.velmora.app/auth/google?redirect=http://127.0.0.1:9274/auth/callback&device_id=a%20b%26c",
    ],
  ])("%s with device %j", (api, device, expected) => {
    expect(signInURL(api, device)).toBe(expected);
  });
});

describe("sign-in screen", () => {
  it("shows its texts", () => {
    installFakeBridge();
    render(<SignInScreen />);
    expect(screen.getByRole("heading", { name: "Velmora" })).toBeInTheDocument();
    expect(screen.getByText("AI-powered gold-making advisor for WoW TBC Classic")).toBeInTheDocument();
    expect(screen.getByText("or")).toBeInTheDocument();
  });

  it("opens the sign-in page with the device id and waits", async () => {
    const fake = installFakeBridge({ GetAPIURL: () => "https://api.example", GetDeviceID: () => "dev-1" });
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Google" }));
    expect(await screen.findByRole("button", { name: "Signing in..." })).toBeDisabled();
    expect(fake.calls.find((c) => c.name === "OpenAuthURL")!.args).toEqual([
      "https://api.example/auth/google?redirect=http://127.0.0.1:9274/auth/callback&device_id=dev-1",
    ]);
  });

  it("shows a failure under the button", async () => {
    installFakeBridge({
      GetAPIURL: () => "https://api.example",
      OpenAuthURL: () => {
        throw "no browser";
      },
    });
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Google" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("no browser");
    expect(screen.getByRole("button", { name: "Sign in with Google" })).toBeEnabled();
  });

  it("continuing without signing in marks the sign-in skipped", async () => {
    installFakeBridge();
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Continue without signing in" }));
    expect(useAuthStore.getState().loginSkipped).toBe(true);
  });
});
