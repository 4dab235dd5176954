import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { qualityClass, qualityName } from "./itemQuality";

describe("item qualities", () => {
  it.each([
    [0, "Poor", "text-quality-poor"],
    [1, "Common", "text-quality-common"],
    [2, "Uncommon", "text-quality-uncommon"],
    [3, "Rare", "text-quality-rare"],
    [4, "Epic", "text-quality-epic"],
    [5, "Legendary", "text-quality-legendary"],
    [6, "Artifact", "text-quality-artifact"],
    [7, "Unknown", "text-quality-common"],
    [-1, "Unknown", "text-quality-common"],
  ])("quality %d is %s, coloured %s", (quality, name, textClass) => {
    expect(qualityName(quality)).toBe(name);
    expect(qualityClass(quality)).toBe(textClass);
  });

  it("a missing quality reads as common", () => expect(qualityClass(undefined)).toBe("text-quality-common"));

  it("every quality colour is a token that both themes define", () => {
    const css = readFileSync(resolve(__dirname, "../index.css"), "utf8");
    const theme = (scheme: string) => css.split("}").find((block) => block.includes(`color-scheme: ${scheme};`))!;
    for (let quality = 0; quality <= 6; ++quality) {
      const key = qualityClass(quality).replace("text-quality-", "");
      expect(css).toContain(`--color-quality-${key}: var(--quality-${key});`);
      expect(theme("light"), `parchment colour of ${key}`).toContain(`--quality-${key}:`);
      expect(theme("dark"), `dark colour of ${key}`).toContain(`--quality-${key}:`);
    }
  });
});
