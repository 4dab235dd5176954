import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ChatInput } from "./ChatInput";

function Harness({ onSend, disabled = false }: { onSend: (text: string) => void; disabled?: boolean }) {
  const [value, setValue] = useState("");
  return <ChatInput value={value} onChange={setValue} onSend={onSend} placeholder="Ask anything..." disabled={disabled} />;
}

describe("chat input", () => {
  it("Enter sends the trimmed text and empties the field", async () => {
    const onSend = vi.fn();
    render(<Harness onSend={onSend} />);
    const field = screen.getByRole("textbox", { name: "Ask anything..." });
    await userEvent.type(field, "  Where to farm?{Enter}");
    expect(onSend).toHaveBeenCalledExactlyOnceWith("Where to farm?");
    expect(field).toHaveValue("");
  });

  it("Shift+Enter breaks the line without sending", async () => {
    const onSend = vi.fn();
    render(<Harness onSend={onSend} />);
    const field = screen.getByRole("textbox");
    await userEvent.type(field, "one{Shift>}{Enter}{/Shift}two");
    expect(onSend).not.toHaveBeenCalled();
    expect(field).toHaveValue("one\ntwo");
  });

  it("the send button sends; empty text and a disabled input send nothing", async () => {
    const onSend = vi.fn();
    const { unmount } = render(<Harness onSend={onSend} />);
    const button = screen.getByRole("button", { name: "Send message" });
    expect(button).toBeDisabled();
    await userEvent.type(screen.getByRole("textbox"), "   {Enter}");
    expect(onSend).not.toHaveBeenCalled();
    await userEvent.type(screen.getByRole("textbox"), "hi");
    await userEvent.click(button);
    expect(onSend).toHaveBeenCalledWith("hi");
    unmount();

    const blocked = vi.fn();
    render(<Harness onSend={blocked} disabled />);
    await userEvent.type(screen.getByRole("textbox"), "hello{Enter}");
    expect(blocked).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Send message" })).toBeDisabled();
  });

  it("grows with its text up to 200 pixels", async () => {
    render(<Harness onSend={() => {}} />);
    const field = screen.getByRole("textbox");
    Object.defineProperty(field, "scrollHeight", { configurable: true, get: () => 64 });
    await userEvent.type(field, "a");
    expect(field.style.height).toBe("64px");
    Object.defineProperty(field, "scrollHeight", { configurable: true, get: () => 480 });
    await userEvent.type(field, "b");
    expect(field.style.height).toBe("200px");
    expect(field.style.overflowY).toBe("auto");
  });
});
