import { describe, expect, it } from "vitest";
import { classifyAnswerLink } from "./answerLinks";

describe("links in an answer", () => {
  it.each([
    ["https://www.wowhead.com/tbc/item=28830", "Dragonspine Trophy", { kind: "item", itemId: 28830 }],
    ["https://www.wowhead.com/item=21884/primal-fire", "Primal Fire", { kind: "item", itemId: 21884 }],
    ["item:123", "Thing", { kind: "item", itemId: 123 }],
    ["#", "Primal Fire", { kind: "search", query: "Primal Fire" }],
    ["", "  Mote of Fire ", { kind: "search", query: "Mote of Fire" }],
    ["#top", "abc", { kind: "search", query: "abc" }],
    ["#", "ab", { kind: "text" }],
    ["", "", { kind: "text" }],
    ["https://tbc.wowtools.example/guide", "a guide", { kind: "external", url: "https://tbc.wowtools.example/guide" }],
    ["http://example.com", "x", { kind: "external", url: "http://example.com/" }],
    ["javascript:alert(1)", "click me", { kind: "text" }],
    ["JaVaScRiPt:alert(1)", "click me", { kind: "text" }],
    ["data:text/html,<b>x</b>", "data", { kind: "text" }],
    ["/relative/path", "relative", { kind: "text" }],
    ["item:0", "Nothing", { kind: "text" }],
  ])("%j with text %j is %j", (href, text, expected) => {
    expect(classifyAnswerLink(href, text)).toEqual(expected);
  });
});
