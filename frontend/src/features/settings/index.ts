// Settings: the dialog the main layout mounts, and the Gemini CLI installer it opens.
export { SettingsDialog } from "./SettingsDialog";
export { GeminiInstallDialog } from "./GeminiInstallDialog";
