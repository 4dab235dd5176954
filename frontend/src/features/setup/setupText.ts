import type { WoWInstallation } from "@/bridge";

/** Counted nouns: "1 character", "3 characters". */
export function counted(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
}

/** The last folder name of a Windows or POSIX path. */
export function folderName(path: string): string {
  return path.split(/[\\/]+/).filter(Boolean).pop() ?? path;
}

export function installationSummary(installation: WoWInstallation): string {
  return `${counted(installation.characterCount, "character")} • ${counted(installation.accountCount, "account")}`;
}

/** Several installations: the one with the addon, when exactly one has it. */
export function preferredInstallation(installations: WoWInstallation[]): WoWInstallation | null {
  if (installations.length === 1) return installations[0]!;
  const withAddon = installations.filter((i) => i.hasAddon);
  return withAddon.length === 1 ? withAddon[0]! : null;
}
