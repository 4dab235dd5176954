// What other views use of the scan history: the trend rules (no components, so the tab stays lazy).
export { gainersAndLosers, signedPercent, trendingCount, type GainersAndLosers } from "./trends";
