// A data file served beside the page, fetched at most once per page: callers
// that arrive while the fetch runs share it, and a failure settles on a
// fallback that is kept for the page's life (the file is not fetched again).

export interface SharedLoader<T> {
  /** The data, fetching it on the first call. Never rejects. */
  load(): Promise<T>;
  /** The fetch has settled, with the file or with the fallback. */
  isLoaded(): boolean;
  /** The data once settled, else null. */
  current(): T | null;
}

export interface SharedLoaderOptions<T> {
  /** Resolved against the page's address, so it works from velmora://app/ and from the developer server. */
  file: string;
  /** Checks and converts the parsed JSON; throws when the content is unusable. */
  parse: (json: unknown) => T;
  fallback: () => T;
  onLoaded?: (data: T) => void;
  onFailed?: (error: unknown) => void;
}

function pageURL(file: string): URL {
  const base = typeof document !== "undefined" ? document.baseURI : "http://localhost/";
  return new URL(file, base);
}

async function fetchJSON(file: string): Promise<unknown> {
  const response = await fetch(pageURL(file));
  if (!response.ok) throw new Error(`HTTP ${response.status} for ${file}`);
  return response.json();
}

export function createSharedLoader<T>(options: SharedLoaderOptions<T>): SharedLoader<T> {
  let pending: Promise<T> | null = null;
  let data: T | null = null;

  const settle = (value: T): T => {
    data = value;
    return value;
  };

  return {
    load() {
      pending ??= fetchJSON(options.file)
        .then((json) => {
          const parsed = options.parse(json);
          options.onLoaded?.(parsed);
          return settle(parsed);
        })
        .catch((error: unknown) => {
          options.onFailed?.(error);
          return settle(options.fallback());
        });
      return pending;
    },
    isLoaded: () => data !== null,
    current: () => data,
  };
}
