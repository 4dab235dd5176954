import { describe, expect, it } from "vitest";
import { createItemDatabase } from "./itemDatabase";
import { createItemLinker } from "./itemLinker";
import { record, shippedData } from "./testData";

describe("linking item names on the shipped items", () => {
  const linker = createItemLinker(shippedData().db);

  it("Violet Signet of the Master Assassin is one link; a lone Violet Signet is its own", () => {
    expect(linker.link("Get Violet Signet of the Master Assassin, then upgrade your violet signet.")).toBe(
      "Get [Violet Signet of the Master Assassin](item:29283), then upgrade your [violet signet](item:29276).",
    );
  });
});

describe("linking rules", () => {
  const db = createItemDatabase([
    record({ id: 1, name: "Band of Power", quality: 3 }),
    record({ id: 2, name: "Band of Power", quality: 4 }),
    record({ id: 3, name: "Cap", quality: 4 }),
    record({ id: 4, name: "Green Thing", quality: 2 }),
    record({ id: 5, name: "Power", quality: 4 }),
    record({ id: 6, name: "Band of Power Plus", quality: 4 }),
  ]);
  const linker = createItemLinker(db);

  it.each([
    ["the first item of a name wins", "Band of Power!", "[Band of Power](item:1)!"],
    ["names of 3 characters are not registered", "a Cap", "a Cap"],
    ["quality below rare is not registered", "Green Thing", "Green Thing"],
    ["letters on either side block a match", "xPower Powerful Power_ 2Power", "xPower Powerful Power_ 2Power"],
    ["punctuation around a name is fine", "(power), power.", "([power](item:5)), [power](item:5)."],
    ["longer names win over names inside them", "Band of Power Plus and Power", "[Band of Power Plus](item:6) and [Power](item:5)"],
    ["existing links are left alone", "[Band of Power](https://x) and `Power`", "[Band of Power](https://x) and `Power`"],
    ["nothing to link", "", ""],
  ])("%s", (_name, text, expected) => expect(linker.link(text)).toBe(expected));
});
