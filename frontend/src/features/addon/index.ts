export { addonNotice, RELOAD_HINT } from "./addonText";
export type { AddonNotice } from "./addonText";
export { useAddonInstall } from "./useAddonInstall";
export { useAddonStatus } from "./useAddonStatus";
export type { InstallState } from "./useAddonInstall";
