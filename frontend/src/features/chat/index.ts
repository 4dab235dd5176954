// The chat pieces every advisor view shares.
export { ChatPanel, type ChatPanelProps } from "./ChatPanel";
export { ChatMessages, TypingIndicator, withoutGreeting, type ChatMessagesProps } from "./ChatMessages";
export { ChatInput, MAX_INPUT_HEIGHT, type ChatInputProps } from "./ChatInput";
export { MarkdownAnswer, type MarkdownAnswerProps } from "./MarkdownAnswer";
export {
  ProviderNotes,
  NotConfiguredNote,
  useChatConfigured,
  DEFAULT_NOT_CONFIGURED_TEXT,
  type ProviderNotesProps,
} from "./ProviderNotes";
export { useProviderRefresh, PROVIDER_REFRESH_MS } from "./useProviderRefresh";
export { continueConversation, sendChatTurn, useSendChatMessage } from "./conversation";
export { openItemDetail, searchItemBrowser } from "./itemLinkActions";
