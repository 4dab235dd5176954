// The chat providers as the page shows them, without React.
import type { ProviderInfo } from "@/bridge";

export const DEFAULT_RAG_URL = "http://localhost:8000";

/** The label the chat panels show for the selected provider. */
export function providerLabel(providers: ProviderInfo[], selected: string): string {
  if (!selected) return "Velmora AI";
  const known = providers.find((p) => p.name === selected);
  if (known) return known.label;
  return selected.charAt(0).toUpperCase() + selected.slice(1);
}

const CLI_PROVIDERS = new Set(["claude", "gemini"]);

/** A command-line provider is installed, an API provider has a key, or the hosted service is available. */
export function isChatConfigured(providers: ProviderInfo[]): boolean {
  return providers.some(
    (p) => (CLI_PROVIDERS.has(p.name) && p.installed) || (p.isApi && p.hasApiKey) || (p.name === "rag" && p.installed),
  );
}

/** Rating badges of the settings dialog. */
export const PROVIDER_BADGES: Readonly<Record<string, string>> = {
  claude: "Best",
  gemini: "Great · Free",
  rag: "Basic",
  claude_api: "Best",
  openai: "Great",
  gemini_api: "Great · Free",
  groq: "Good",
};
