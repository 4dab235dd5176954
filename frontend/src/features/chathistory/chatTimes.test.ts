import { describe, expect, it } from "vitest";
import { nextSelection, sessionTime } from "./chatTimes";

describe("session times", () => {
  const now = 1_710_000_000_000;
  const s = now / 1000;
  it.each([
    [s - 59, "Just now"],
    [s - 60, "1m ago"],
    [s - 3599, "59m ago"],
    [s - 3600, "1h ago"],
    [s - 86399, "23h ago"],
    [s - 86400, "1d ago"],
    [s - 6 * 86400, "6d ago"],
    [s + 30, "Just now"],
  ])("%i", (t, text) => expect(sessionTime(t, now)).toBe(text));

  it("older than six days shows the date with weekday and time", () => {
    const t = new Date(2024, 1, 26, 14, 5).getTime() / 1000;
    expect(sessionTime(t, now)).toBe("Mon, Feb 26, 2:05 PM");
  });
});

describe("selection after a delete", () => {
  const sessions = ["a", "b", "c"].map((id) => ({ id, title: id, createdAt: 0, updatedAt: 0 }));
  it.each([
    ["the middle one selects the next", "b", "b", "c"],
    ["the first one selects the next", "a", "a", "b"],
    ["the last one selects the one before", "c", "c", "b"],
    ["another one keeps the selection", "a", "c", "c"],
  ])("%s", (_case, deleted, selected, next) => expect(nextSelection(sessions, deleted, selected)).toBe(next));
  it("the only one leaves nothing", () => expect(nextSelection(sessions.slice(0, 1), "a", "a")).toBeNull());
});
