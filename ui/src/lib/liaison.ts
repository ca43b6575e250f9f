// Words for the linked devices' times, shared by their page and the home board.

// How long ago a time was (ms since 1970), in the language's short words:
// "il y a 3 min", "3 min ago". A time ahead of now (another device's clock)
// counts as now.
export function ilYa(ms: number, maintenant: number, langue: string): string {
  const s = Math.max(0, Math.round((maintenant - ms) / 1000));
  const format = new Intl.RelativeTimeFormat(langue, { numeric: "auto", style: "short" });
  if (s < 60) return format.format(-s, "second");
  if (s < 3600) return format.format(-Math.floor(s / 60), "minute");
  if (s < 86400) return format.format(-Math.floor(s / 3600), "hour");
  return format.format(-Math.floor(s / 86400), "day");
}

// The newest sync with any device, or null when none has synced yet.
export function derniereSynchro(appareils: { synchro: number | null }[]): number | null {
  let plus: number | null = null;
  for (const a of appareils) if (a.synchro != null && (plus == null || a.synchro > plus)) plus = a.synchro;
  return plus;
}
