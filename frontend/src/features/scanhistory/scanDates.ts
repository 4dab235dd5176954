const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** A scan's YYYY-MM-DD key as "Mar 9, 2024"; a key that is not a date shows as it is. */
export function formatScanDate(key: string): string {
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(key);
  const month = match ? MONTHS[Number(match[2]) - 1] : undefined;
  if (!match || !month) return key;
  return `${month} ${Number(match[3])}, ${match[1]}`;
}
