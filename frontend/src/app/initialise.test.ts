import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../tests/fakeBridge";
import { hasCharacters } from "@/state/account";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { queries, queryClient } from "@/state/queries";
import { initialise } from "./initialise";
import { resetStores, sampleAccount } from "./testStores";

beforeEach(resetStores);

const account = () => queryClient.getQueryState(queries.account().queryKey);

describe("initialise", () => {
  it("reads the folder the program found, the account, then the sign-in state, then marks initialised", async () => {
    const found = sampleAccount();
    const fake = installFakeBridge({
      GetWoWPath: () => "C:\\WoW\\_anniversary_",
      GetAccountData: () => {
        expect(useAppStore.getState().isInitialized).toBe(false);
        return found;
      },
      GetAuthState: () => ({ isAuthenticated: false, token: "anon", deviceId: "d" }),
    });
    await initialise();
    expect(fake.names()).toEqual(["GetWoWPath", "GetAccountData", "GetAuthState"]);
    expect(useAppStore.getState().isInitialized).toBe(true);
    expect(account()?.data).toEqual(found);
    expect(useAuthStore.getState().loginSkipped).toBe(true);
  });

  it("without a game folder reads no account and sets none", async () => {
    const fake = installFakeBridge({ GetWoWPath: () => "" });
    await initialise();
    expect(fake.names()).toEqual(["GetWoWPath", "GetAuthState"]);
    expect(account()).toMatchObject({ status: "success", data: null });
    expect(useAppStore.getState().isInitialized).toBe(true);
    expect(useAuthStore.getState().loginSkipped).toBe(false);
  });

  it("an account without characters does not count as set up", async () => {
    installFakeBridge({ GetWoWPath: () => "/wow", GetAccountData: () => sampleAccount({}) });
    await initialise();
    expect(hasCharacters(account()?.data as never)).toBe(false);
    expect(useAppStore.getState().isInitialized).toBe(true);
  });

  it("keeps a failed account read as the sync error, read once, and still reads the sign-in state", async () => {
    const fake = installFakeBridge({
      GetWoWPath: () => "/wow",
      GetAccountData: () => {
        throw "no account data found";
      },
      GetAuthState: () => ({ isAuthenticated: true, user: { id: "1", email: "a@b.c", name: "Ana" } }),
    });
    await initialise();
    expect(fake.names()).toEqual(["GetWoWPath", "GetAccountData", "GetAuthState"]);
    expect(account()).toMatchObject({ status: "error", error: { message: "no account data found" } });
    expect(useAppStore.getState().isInitialized).toBe(true);
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, user: { name: "Ana" } });
  });

  it("any other failure leaves the account to the screens and the page still leaves Loading...", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const fake = installFakeBridge({
      GetWoWPath: () => {
        throw "permission denied";
      },
      GetAuthState: () => {
        throw "store closed";
      },
    });
    await initialise();
    expect(fake.names()).toEqual(["GetWoWPath", "GetAuthState"]);
    expect(account()).toBeUndefined();
    expect(useAppStore.getState().isInitialized).toBe(true);
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: false, loginSkipped: false });
    warn.mockRestore();
  });

  it.each([
    ["a signed-in user", { isAuthenticated: true, user: { id: "1", email: "a@b.c", name: "" } }, true, false],
    ["only a device id", { isAuthenticated: false, deviceId: "d" }, false, true],
    ["nothing stored", { isAuthenticated: false }, false, false],
    ["authenticated without a user", { isAuthenticated: true }, false, false],
  ])("sign-in state with %s", async (_, auth, authenticated, skipped) => {
    installFakeBridge({ GetAuthState: () => auth });
    await initialise();
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: authenticated, loginSkipped: skipped });
  });
});
