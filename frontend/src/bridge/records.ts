// The JSON forms of the program's records, exactly as the bound operations
// answer them. Maps keyed by integers arrive as objects keyed by decimal text.

export interface BagItem {
  id: number;
  count: number;
  link: string;
  name: string;
  auctionPrice?: number;
}

export interface Bag {
  size: number;
  items: Record<string, BagItem>;
}

export interface EquipmentSlot {
  id: number;
  link: string;
  name: string;
}

export interface Profession {
  skill: number;
  maxSkill: number;
  icon?: string;
}

export interface Guild {
  name: string;
  rank: string;
  rankIndex: number;
}

export interface Cooldown {
  spellId: number;
  readyAt: number;
  remaining: number;
  ready: boolean;
}

export interface TalentTree {
  name: string;
  points: number;
  icon?: string;
}

export interface SpecInfo {
  activeSpec: number;
  trees: Record<string, TalentTree>;
  primaryTree: number | null;
  primaryTreeName: string | null;
  totalPoints: number;
}

export interface CombatStats {
  bonusHealing: number;
  bonusDamage: number;
  spellCritRating: number;
  spellCritPercent: number;
  spellHitRating: number;
  spellHasteRating: number;
  mp5: number;
  mp5NotCasting: number;
  attackPower: number;
  meleeHitRating: number;
  meleeCritRating: number;
  meleeCritPercent: number;
  meleeHasteRating: number;
  expertiseRating: number;
  rangedAttackPower: number;
  armor: number;
  defenseRating: number;
  dodgeRating: number;
  parryRating: number;
  blockRating: number;
  resilience: number;
  strength: number;
  agility: number;
  stamina: number;
  intellect: number;
  spirit: number;
  health: number;
  mana: number;
}

export interface Character {
  name: string;
  realm: string;
  class: string;
  race: string;
  level: number;
  faction: string;
  money: number;
  bags: Record<string, Bag>;
  bank?: Record<string, Bag>;
  bankLastUpdate?: number;
  equipment: Record<string, EquipmentSlot>;
  professions: Record<string, Profession>;
  cooldowns: Record<string, Cooldown>;
  guild?: Guild;
  spec?: SpecInfo;
  combatStats?: CombatStats;
  lastUpdate: number;
}

export interface AHItem {
  itemId: number;
  name: string;
  category: string;
  subCategory?: string;
  icon?: string;
  quality: number;
  currentPrice: number;
  lastUpdate: number;
  /** "YYYY-MM-DD" -> copper */
  history: Record<string, number>;
  source: string;
  needsEnrichment: boolean;
  /** Only some scans carry a signal of their own ("HOT", "CRAFT", …). */
  signal?: string;
}

export interface AHPrices {
  items: Record<string, AHItem>;
  scanTime: number;
  realm: string;
  faction: string;
}

export interface AccountData {
  /** By the addon's character key. */
  characters: Record<string, Character>;
  totalGold: number;
  lastSync: number;
  addonVersion: string;
  ahPrices?: AHPrices;
}

export interface WoWInstallation {
  path: string;
  hasAddon: boolean;
  characterCount: number;
  accountCount: number;
}

/** The companion add-on in the game folder against the one the program carries. */
export interface AddonStatus {
  installed: boolean;
  /** The installed copy's version; empty when it names none. */
  installedVersion: string;
  bundledVersion: string;
  /** The installed copy is older than the program's. */
  updateAvailable: boolean;
}

export interface InventorySearchResult {
  character: string;
  location: string;
  slot: number;
  item: BagItem;
}

export interface InventoryItemValuation {
  itemId: number;
  name: string;
  count: number;
  unitPrice: number;
  totalValue: number;
  location: string;
  character: string;
}

export interface InventoryValuation {
  character: string;
  bagValue: number;
  bankValue: number;
  totalValue: number;
  itemCount: number;
  topItems: InventoryItemValuation[];
}

export interface GoldSnapshot {
  timestamp: number;
  gold: number;
}

export interface ScanHistoryEntry {
  date: string;
  itemCount: number;
  totalValue: number;
  avgPrice: number;
}

export interface ScanHistoryItem {
  itemId: number;
  name: string;
  category: string;
  quality: number;
  price: number;
}

export interface ScanHistoryDetail {
  date: string;
  items: ScanHistoryItem[];
  itemCount: number;
  totalValue: number;
}

/** A kept copy of a game account's data file. */
export interface DataFileCopy {
  id: string;
  /** Unix seconds. */
  time: number;
  /** Bytes on disk, compressed. */
  size: number;
  originalSize: number;
  characters: number;
  scanItems: number;
  scanDays: number;
  /** The content looked wiped when it was kept. */
  wiped: boolean;
}

export interface AccountCopies {
  account: string;
  /** Newest first. */
  copies: DataFileCopy[];
}

export interface RestoreOutcome {
  restoredId: string;
  /** The copy of the file as it was before the restore; "" when there was none. */
  safetyCopyId: string;
}

/** The "data-file-wiped" event: a data file that now holds far less than its newest good copy. */
export interface WipeReport {
  account: string;
  lostCharacters: number;
  lostScanItems: number;
  lostScanDays: number;
  newestGood: DataFileCopy;
}

export interface MarketTrend {
  itemId: number;
  name: string;
  category: string;
  oldPrice: number;
  newPrice: number;
  changePercent: number;
}

export interface CrowdPriceItem {
  itemId: number;
  itemName: string;
  minPrice: number;
  maxPrice: number;
  avgPrice: number;
  medianPrice: number;
  numReports: number;
  /** The service's time text. */
  lastUpdated: string;
}

export interface CrowdPricesData {
  realm: string;
  faction: string;
  itemCount: number;
  /** The service's time text of its last aggregation. */
  lastAggregation: string;
  items: CrowdPriceItem[];
  cacheAge: number;
}

export interface CrowdRealm {
  realm: string;
  faction: string;
  item_count: number;
  last_updated: string;
}

export interface AuthUser {
  id: string;
  email: string;
  name: string;
  picture?: string;
}

export interface AuthState {
  isAuthenticated: boolean;
  user?: AuthUser;
  token?: string;
  deviceId?: string;
}

export interface SyncStatus {
  isAuthenticated: boolean;
  lastSync: number;
  lastError?: string;
}

export type ProviderName = "claude" | "gemini" | "rag" | "claude_api" | "openai" | "gemini_api" | "groq";

export interface ProviderInfo {
  name: string;
  installed: boolean;
  label: string;
  isApi: boolean;
  hasApiKey: boolean;
  description: string;
}

export interface RefreshProviderResult {
  providers: ProviderInfo[];
  currentProvider: string;
  switched: boolean;
  switchedTo: string;
}

export interface InstallResult {
  success: boolean;
  message: string;
  needsAuth: boolean;
  needsNodeJS: boolean;
}

export interface ChatMessage {
  role: "user" | "assistant" | string;
  content: string;
}

export interface ChatResponse {
  response: string;
  sources: string[];
  suggestedActions: string[] | null;
  provider: string;
  fallback: boolean;
  rateLimited: boolean;
}

export interface ChatSession {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
}

export interface ChatMessageRecord {
  id: number;
  sessionId: string;
  role: string;
  content: string;
  provider?: string;
  createdAt: number;
}

export interface Phase {
  id: string;
  name: string;
  shortName: string;
  startDate?: string;
  status: string;
  majorContent: string[];
  marketNotes?: string[];
}

export interface PhaseInfo {
  currentPhase: Phase | null;
  nextPhase: Phase | null;
  nextPhaseETA: string;
  daysUntilNext: number | null;
}

export interface PhaseConfig {
  version: number;
  currentPhaseId: string;
  nextPhaseETA?: string;
  lastUpdated: string;
  phases: Phase[];
}

export interface UpdateInfo {
  available: boolean;
  currentVersion: string;
  latestVersion: string;
  releaseNotes: string;
  downloadURL: string;
  publishedAt: string;
  /** Present (true) when the system's package manager owns this copy and its updates. */
  installedByPackageManager?: boolean;
}

export interface UpdateProgress {
  stage: "checking" | "downloading" | "installing" | "done" | "error" | string;
  percent: number;
  message: string;
  error?: string;
}

// Raid-log records: the free-form parts are passed through as the service sent them.
export type FreeForm = Record<string, unknown>;

export interface WCLHealthResponse {
  configured: boolean;
  connected: boolean;
}

export interface WCLZone {
  id: number;
  name: string;
  expansion: { id: number; name: string };
  encounters: { id: number; name: string }[];
}

export interface WCLCharacter {
  id: number;
  name: string;
  classID: number;
  server?: FreeForm;
  faction?: FreeForm;
  gameData?: FreeForm;
}

export interface WCLCharacterParses {
  id: number;
  name: string;
  classID: number;
  server?: FreeForm;
  zoneRankings?: FreeForm;
}

export interface WCLEncounterRankings {
  id: number;
  name: string;
  classID: number;
  encounterRankings?: FreeForm;
}

export interface WCLWorldRankings {
  id: number;
  name: string;
  characterRankings?: FreeForm;
}

export interface WCLReport {
  code: string;
  title: string;
  startTime: number;
  endTime: number;
  zone?: FreeForm;
  owner?: FreeForm;
  guild?: FreeForm;
  fights?: FreeForm[];
  masterData?: FreeForm;
}

export interface WCLFightSummary {
  code: string;
  title: string;
  startTime: number;
  endTime: number;
  fights?: FreeForm[];
  damageDone?: FreeForm;
  healingDone?: FreeForm;
  damageTaken?: FreeForm;
  casts?: FreeForm;
  deaths?: FreeForm;
  masterData?: FreeForm;
  playerID?: number;
  playerName?: string;
}

export interface WCLFightTable {
  code: string;
  title: string;
  table?: FreeForm;
  fights?: FreeForm[];
  masterData?: FreeForm;
}

export interface WCLFightGraph {
  code: string;
  graph?: FreeForm;
}
