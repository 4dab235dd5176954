import { describe, expect, it } from "vitest";
import { canGoBack, canGoForward, goBack, goForward, initialHistory, selectTab } from "./navigation";

describe("tab history", () => {
  it("back after overview → items → inventory returns to items; a new tab drops the forward part", () => {
    let h = selectTab(selectTab(initialHistory, "items"), "inventory");
    h = goBack(h);
    expect(h.activeTab).toBe("items");
    expect(canGoForward(h)).toBe(true);
    h = selectTab(h, "gameplan");
    expect(h.tabHistory).toEqual(["overview", "items", "gameplan"]);
    expect(canGoForward(h)).toBe(false);
  });

  it("selecting the active tab changes nothing", () => {
    expect(selectTab(initialHistory, "overview")).toBe(initialHistory);
  });

  it("back and forward stop at the ends", () => {
    expect(canGoBack(initialHistory)).toBe(false);
    expect(goBack(initialHistory)).toBe(initialHistory);
    const h = selectTab(initialHistory, "history");
    expect(goForward(h)).toBe(h);
    expect(goForward(goBack(h)).activeTab).toBe("history");
  });
});
