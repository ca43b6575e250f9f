// How soon a date falls, as the pages colour it and say it in words: past,
// within the warning threshold, within three times it, later, or no date.
import { jourUTC, jourLocal } from "./dates";

export type EtatDate = "depasse" | "urgent" | "proche" | "loin" | "sans_date";

const JOUR = 86_400_000;

// Whole days from today (local calendar) to the YYYY-MM-DD date; negative when past.
export function joursAvant(date: string, aujourdhui = new Date()): number {
  const [a, m, j] = date.split("-").map(Number);
  const cible = jourUTC(a, m, j);
  const jour = Date.UTC(aujourdhui.getFullYear(), aujourdhui.getMonth(), aujourdhui.getDate());
  return Math.round((cible - jour) / JOUR);
}

export function etatDate(date: string | null | undefined, seuil: number, aujourdhui = new Date()): EtatDate {
  if (!date) return "sans_date";
  const n = joursAvant(date, aujourdhui);
  if (n < 0) return "depasse";
  if (n <= seuil) return "urgent";
  if (n <= seuil * 3) return "proche";
  return "loin";
}

// Today as YYYY-MM-DD (local calendar), the default of date fields.
export function aujourdhui(): string {
  return jourLocal(new Date());
}
