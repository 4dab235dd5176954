import { describe, expect, it } from "vitest";
import type { AccountData, Character } from "@/bridge";
import { charactersByMoney, cooldownRows } from "./glance";

const character = (name: string, money: number, cooldowns: Character["cooldowns"] = {}): Character => ({
  name,
  realm: "R",
  class: "MAGE",
  race: "Human",
  level: 70,
  faction: "Alliance",
  money,
  bags: {},
  equipment: {},
  professions: {},
  cooldowns,
  lastUpdate: 0,
});

describe("glance", () => {
  const now = 1_710_000_000;
  const account: AccountData = {
    totalGold: 0,
    lastSync: 0,
    addonVersion: "1",
    characters: {
      "Ann-R": character("Ann", 50, {
        Transmute: { spellId: 1, readyAt: now + 7200, remaining: 9000, ready: false },
        "Mooncloth": { spellId: 2, readyAt: now - 5, remaining: 100, ready: false },
      }),
      "Bob-R": character("Bob", 5000, { "Primal Might": { spellId: 3, readyAt: 0, remaining: 0, ready: true }, Spellcloth: { spellId: 4, readyAt: now + 60, remaining: 60, ready: false } }),
    },
  };

  it("characters by money, highest first", () => {
    expect(charactersByMoney(account).map((c) => c.name)).toEqual(["Bob", "Ann"]);
    expect(charactersByMoney(null)).toEqual([]);
  });

  it("cooldowns ready first, then by time left from now", () => {
    expect(cooldownRows(account, now).map((c) => [c.name, c.ready, c.remaining])).toEqual([
      ["Mooncloth", true, 0],
      ["Primal Might", true, 0],
      ["Spellcloth", false, 60],
      ["Transmute", false, 7200],
    ]);
  });
});
