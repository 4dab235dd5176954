import { describe, expect, it } from "vitest";
import { itemIdFromHref, wowheadData, wowheadItemURL } from "./wowhead";

describe("wowhead links", () => {
  it.each([
    ["https://www.wowhead.com/tbc/item=28275", 28275],
    ["https://www.wowhead.com/item=28275/beast-lord-helm", 28275],
    ["https://tbc.wowhead.com/item=1", 1],
    ["item:32837", 32837],
    ["item:0", null],
    ["https://example.com/item=5", null],
    ["#", null],
    [undefined, null],
  ])("%s → %s", (href, id) => expect(itemIdFromHref(href)).toBe(id));

  it("builds the page address and data attribute", () => {
    expect(wowheadItemURL(5)).toBe("https://www.wowhead.com/tbc/item=5");
    expect(wowheadData(5)).toBe("item=5&domain=tbc");
  });
});
