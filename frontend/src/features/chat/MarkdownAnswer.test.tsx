import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { MarkdownAnswer } from "./MarkdownAnswer";
import { loadItemDatabase, useItemBrowserStore } from "@/features/gear";

beforeEach(() => {
  installFakeBridge();
  useAppStore.setState({ activeTab: "overview", tabHistory: ["overview"], tabHistoryIndex: 0 });
});

function renderAnswer(content: string, linkItems?: (text: string) => string) {
  const onOpenItem = vi.fn();
  const onSearchItems = vi.fn();
  render(<MarkdownAnswer content={content} linkItems={linkItems} onOpenItem={onOpenItem} onSearchItems={onSearchItems} />);
  return { onOpenItem, onSearchItems };
}

describe("answer links", () => {
  it.each([
    ["[Dragonspine Trophy](https://www.wowhead.com/tbc/item=28830)", "Dragonspine Trophy", 28830],
    ["[Primal Fire](https://www.wowhead.com/item=21884)", "Primal Fire", 21884],
    ["[Thing](item:123)", "Thing", 123],
  ])("%s becomes an item link that opens the detail panel", async (content, text, id) => {
    const { onOpenItem } = renderAnswer(content);
    const link = screen.getByRole("link", { name: text });
    expect(link).toHaveAttribute("href", `https://www.wowhead.com/tbc/item=${id}`);
    expect(link).toHaveAttribute("data-wowhead", `item=${id}&domain=tbc`);
    await userEvent.click(link);
    expect(onOpenItem).toHaveBeenCalledWith(id);
  });

  it("a link without a target searches the Item Browser for its text", async () => {
    const { onSearchItems } = renderAnswer("Farm [Primal Fire](#) in Nagrand.");
    await userEvent.click(screen.getByRole("button", { name: "Primal Fire" }));
    expect(onSearchItems).toHaveBeenCalledWith("Primal Fire");
  });

  it("a short link text without a target stays plain text", () => {
    renderAnswer("See [ab](#) here.");
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.queryByRole("link")).toBeNull();
    expect(screen.getByText("ab")).toBeInTheDocument();
  });

  it("other web links open in the browser through the program", async () => {
    const bridge = installFakeBridge();
    renderAnswer("Read [the guide](https://example.com/guide).");
    const link = screen.getByRole("link", { name: "the guide" });
    expect(link).toHaveAttribute("target", "_blank");
    expect(link.getAttribute("rel")).toContain("noopener");
    await userEvent.click(link);
    expect(bridge.calls).toEqual([{ name: "OpenAuthURL", args: ["https://example.com/guide"] }]);
  });

  it("never renders script addresses, raw HTML or images", () => {
    const { container } = render(
      <MarkdownAnswer content={'[click me](javascript:alert(1)) <img src=x onerror="alert(1)"> <b>bold</b> ![pixel](https://tracker.example/p.png)'} />,
    );
    expect(screen.queryByRole("link")).toBeNull();
    expect(container.querySelector("img, b, script")).toBeNull();
    expect(screen.getByText("click me")).toBeInTheDocument();
    expect(screen.getByText("pixel")).toBeInTheDocument();
  });

  it("runs the item-name linker before reading the Markdown", () => {
    renderAnswer("Get a Bloodlust Brooch.", (text) => text.replace("Bloodlust Brooch", "[Bloodlust Brooch](item:29383)"));
    expect(screen.getByRole("link", { name: "Bloodlust Brooch" })).toHaveAttribute("data-wowhead", "item=29383&domain=tbc");
  });

  it("by default an item link opens the detail panel on the Item Browser tab", async () => {
    render(<MarkdownAnswer content="[Thing](item:123)" />);
    await userEvent.click(screen.getByRole("link", { name: "Thing" }));
    expect(useItemBrowserStore.getState()).toMatchObject({ selectedItemId: 123, isDetailPanelOpen: true });
    expect(useAppStore.getState().activeTab).toBe("items");
  });

  it("by default a search link fills the Item Browser search on its tab", async () => {
    render(<MarkdownAnswer content="[Primal Fire]()" />);
    await userEvent.click(screen.getByRole("button", { name: "Primal Fire" }));
    expect(useItemBrowserStore.getState()).toMatchObject({ searchQuery: "Primal Fire", page: 1 });
    expect(useAppStore.getState().activeTab).toBe("items");
  });

  it("links item names with the item database's linker once it has loaded", async () => {
    const ironstriders = { id: 28608, name: "Ironstriders of Urgency", slot: "FEET", quality: 4, itemLevel: 115 };
    vi.stubGlobal("fetch", async () => new Response(JSON.stringify([ironstriders])));
    vi.spyOn(console, "log").mockImplementation(() => {});
    await loadItemDatabase();
    vi.unstubAllGlobals();
    render(<MarkdownAnswer content="Wear the ironstriders of urgency, they are fast." />);
    expect(screen.getByRole("link", { name: "ironstriders of urgency" })).toHaveAttribute("data-wowhead", "item=28608&domain=tbc");
  });
});

describe("tables in answers", () => {
  it("renders a Markdown table as a table", () => {
    render(<MarkdownAnswer content={"| Item | Price |\n|---|---|\n| Primal Fire | 20g |"} linkItems={(t) => t} />);
    expect(screen.getByRole("table")).toBeInTheDocument();
    expect(screen.getByRole("columnheader", { name: "Price" })).toBeInTheDocument();
  });
});
