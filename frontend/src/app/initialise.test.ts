import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { initialise } from "./initialise";
import { resetStores, sampleAccount } from "./testStores";

beforeEach(resetStores);

describe("initialise", () => {
  it("finds the game, sets its folder, reads the account, then the sign-in state, then marks initialised", async () => {
    const account = sampleAccount();
    const fake = installFakeBridge({
      DetectWoWPath: () => "C:\\WoW\\_anniversary_",
      GetAccountData: () => {
        expect(useAppStore.getState().isInitialized).toBe(false);
        return account;
      },
      GetAuthState: () => ({ isAuthenticated: false, token: "anon", deviceId: "d" }),
    });
    await initialise();
    expect(fake.names()).toEqual(["DetectWoWPath", "SetWoWPath", "GetAccountData", "GetAuthState"]);
    expect(fake.calls[1]!.args).toEqual(["C:\\WoW\\_anniversary_"]);
    const app = useAppStore.getState();
    expect(app.isInitialized).toBe(true);
    expect(app.isSetup).toBe(true);
    expect(app.accountData).toBe(account);
    expect(useAuthStore.getState().loginSkipped).toBe(true);
  });

  it("without a game folder reads neither folder nor account", async () => {
    const fake = installFakeBridge({ DetectWoWPath: () => "" });
    await initialise();
    expect(fake.names()).toEqual(["DetectWoWPath", "GetAuthState"]);
    expect(useAppStore.getState()).toMatchObject({ isInitialized: true, isSetup: false, accountData: null });
    expect(useAuthStore.getState().loginSkipped).toBe(false);
  });

  it("an account without characters does not count as set up", async () => {
    installFakeBridge({ DetectWoWPath: () => "/wow", GetAccountData: () => sampleAccount({}) });
    await initialise();
    expect(useAppStore.getState()).toMatchObject({ isSetup: false, accountData: null, isInitialized: true });
  });

  it("keeps a failed account read as syncError and still reads the sign-in state", async () => {
    const fake = installFakeBridge({
      DetectWoWPath: () => "/wow",
      GetAccountData: () => {
        throw "no account data found";
      },
      GetAuthState: () => ({ isAuthenticated: true, user: { id: "1", email: "a@b.c", name: "Ana" } }),
    });
    await initialise();
    expect(fake.names()).toEqual(["DetectWoWPath", "SetWoWPath", "GetAccountData", "GetAuthState"]);
    expect(useAppStore.getState()).toMatchObject({ syncError: "no account data found", isInitialized: true, isSetup: false });
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, user: { name: "Ana" } });
  });

  it("any other failure is stored as syncError and the page still leaves Loading...", async () => {
    installFakeBridge({
      DetectWoWPath: () => {
        throw "permission denied";
      },
      GetAuthState: () => {
        throw "store closed";
      },
    });
    await initialise();
    expect(useAppStore.getState()).toMatchObject({ syncError: "permission denied", isInitialized: true });
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: false, loginSkipped: false });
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
