import { useImperativeHandle, useLayoutEffect, useRef, type KeyboardEvent, type Ref } from "react";
import { SendHorizontal } from "lucide-react";

export const MAX_INPUT_HEIGHT = 200;

export interface ChatInputProps {
  value: string;
  onChange: (text: string) => void;
  /** Called with the trimmed text; the input empties itself afterwards. */
  onSend: (text: string) => void;
  placeholder: string;
  /** No sending (an answer is on its way, or the chat is not configured). */
  disabled?: boolean;
  /** Accessible name of the text field; the placeholder by default. */
  label?: string;
  className?: string;
  /** The text field, for views that focus it after filling it. */
  ref?: Ref<HTMLTextAreaElement>;
}

/** A chat text field that grows with its text: Enter sends, Shift+Enter breaks the line. */
export function ChatInput({
  value,
  onChange,
  onSend,
  placeholder,
  disabled = false,
  label,
  className = "",
  ref,
}: ChatInputProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => area.current!, []);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${Math.min(el.scrollHeight, MAX_INPUT_HEIGHT)}px`;
    el.style.overflowY = el.scrollHeight > MAX_INPUT_HEIGHT ? "auto" : "hidden";
  }, [value]);

  const canSend = !disabled && value.trim() !== "";
  const send = () => {
    if (!canSend) return;
    onSend(value.trim());
    onChange("");
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    send();
  };

  return (
    <div
      className={`flex items-end gap-2 rounded-lg border border-edge bg-panel-raised p-2 focus-within:border-accent ${className}`}
    >
      <textarea
        ref={area}
        rows={1}
        value={value}
        placeholder={placeholder}
        aria-label={label ?? placeholder}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
        className="max-h-[200px] min-h-[1.5rem] flex-1 resize-none bg-transparent text-sm text-ink placeholder:text-ink-faint focus:outline-none"
      />
      <button
        type="button"
        aria-label="Send message"
        disabled={!canSend}
        onClick={send}
        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-md bg-accent text-accent-ink hover:bg-accent-strong disabled:cursor-not-allowed disabled:opacity-40"
      >
        <SendHorizontal aria-hidden className="h-4 w-4" />
      </button>
    </div>
  );
}
