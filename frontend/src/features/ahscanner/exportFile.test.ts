import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { BridgeError, setBridge } from "@/bridge";
import type { Bridge, BridgeKind } from "@/bridge";
import { exportFile } from "./exportFile";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

function fakeBridge(kind: BridgeKind, answer: () => Promise<unknown>) {
  const call = vi.fn(answer);
  setBridge({ kind, call, on: () => () => undefined } as unknown as Bridge);
  return call;
}

describe("exportFile", () => {
  let clicked: { name: string; href: string }[];
  beforeEach(() => {
    clicked = [];
    URL.createObjectURL = vi.fn(() => "blob:export");
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ name: this.download, href: this.href });
    });
  });
  afterEach(() => {
    setBridge(null);
    vi.restoreAllMocks();
    vi.mocked(toast.success).mockClear();
    vi.mocked(toast.error).mockClear();
  });

  it("downloads in a browser without asking the program", async () => {
    const call = fakeBridge("http", async () => "");
    await exportFile("prices.csv", "text/csv", "a,b\n");
    expect(call).not.toHaveBeenCalled();
    expect(clicked).toEqual([{ name: "prices.csv", href: "blob:export" }]);
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("goes through the window's save dialog and names the saved file", async () => {
    const call = fakeBridge("native", async () => "/home/me/prices.csv");
    await exportFile("prices.csv", "text/csv", "a,b\n");
    expect(call).toHaveBeenCalledWith("SaveExportFile", "prices.csv", "a,b\n");
    expect(clicked).toEqual([]);
    expect(toast.success).toHaveBeenCalledWith("Export saved", expect.objectContaining({ description: "/home/me/prices.csv" }));
  });

  it("says nothing when the player cancels the dialog", async () => {
    fakeBridge("native", async () => "");
    await exportFile("prices.json", "application/json", "[]");
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("shows the program's reason when the file cannot be written", async () => {
    fakeBridge("native", async () => {
      throw new BridgeError("cannot write /x/prices.csv: Permission denied");
    });
    await exportFile("prices.csv", "text/csv", "a\n");
    expect(toast.error).toHaveBeenCalledWith(
      "Could not save the export",
      expect.objectContaining({ description: "cannot write /x/prices.csv: Permission denied" }),
    );
  });
});
