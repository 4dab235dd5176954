// Local storage with fallbacks: a missing key, unreadable JSON or a storage
// that refuses access all read as the default.

export function readString(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeString(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    console.warn(`could not store ${key}`, e);
  }
}

export function removeKey(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing stored, nothing to remove
  }
}

/** Parsed JSON of `key` when it is an object, else `fallback`. */
export function readJSONObject<T extends object>(key: string, fallback: T): T {
  const text = readString(key);
  if (text === null) return fallback;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as T) : fallback;
  } catch {
    return fallback;
  }
}

/** Parsed JSON of `key` when it is an array, else `fallback`. */
export function readJSONArray<T>(key: string, fallback: T[]): T[] {
  const text = readString(key);
  if (text === null) return fallback;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : fallback;
  } catch {
    return fallback;
  }
}

export function writeJSON(key: string, value: unknown): void {
  writeString(key, JSON.stringify(value));
}
