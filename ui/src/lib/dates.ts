// A day typed by a person, read before anything is sent: 30/06/2027 (or
// with dots, dashes or spaces, one or two digits for the day and month),
// 30062027, and the stored form 2027-06-30. In American English the day
// and month come the other way round (06/30/2027, 06302027), as an
// American writes them; the stored form reads the same in every language.
// The date is only taken when it is a real day; a year before 1900 or more
// than 50 years ahead is taken but flagged, for the person to confirm.

// "jma": day, month, year; "mja": month, day, year.
export type OrdreJour = "jma" | "mja";

export type LectureDate =
  | { etat: "vide" }
  | { etat: "compris"; iso: string; annee: number; lointaine: boolean }
  // Not a date; a year in two digits; a day the month does not have.
  | { etat: "illisible" }
  | { etat: "annee_courte" }
  | { etat: "inexistant"; annee: number; mois: number; jours: number };

const bissextile = (a: number) => (a % 4 === 0 && a % 100 !== 0) || a % 400 === 0;

export function joursDuMois(annee: number, mois: number): number {
  return mois === 2 ? (bissextile(annee) ? 29 : 28) : [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][mois - 1];
}

// Milliseconds of the day at 00:00 UTC. Date.UTC reads years 0 to 99 as
// 1900 to 1999; this does not.
export function jourUTC(annee: number, mois: number, jour: number): number {
  const d = new Date(0);
  d.setUTCFullYear(annee, mois - 1, jour);
  return d.getTime();
}

const deux = (n: number) => String(n).padStart(2, "0");

// A moment's local calendar day (YYYY-MM-DD) and local time of day (HH:MM),
// as date and time fields take them.
export const jourLocal = (d: Date) => `${d.getFullYear()}-${deux(d.getMonth() + 1)}-${deux(d.getDate())}`;
export const heureMinutes = (d: Date) => `${deux(d.getHours())}:${deux(d.getMinutes())}`;

export function lireDate(texte: string, ordre: OrdreJour, aujourdhui = new Date()): LectureDate {
  const s = texte.trim();
  if (!s) return { etat: "vide" };
  let annee: string, mois: string, jour: string;
  let r: RegExpExecArray | null;
  if ((r = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(s))) {
    // The stored order, whatever the language.
    [, annee, mois, jour] = r;
  } else if ((r = /^(\d{1,2})([./\- ])(\d{1,2})\2(\d+)$/.exec(s) ?? /^(\d{2})()(\d{2})(\d{4}|\d{2})$/.exec(s))) {
    const [, premier, , second, a] = r;
    [annee, jour, mois] = ordre === "jma" ? [a, premier, second] : [a, second, premier];
  } else {
    return { etat: "illisible" };
  }
  if (annee.length === 2) return { etat: "annee_courte" };
  if (annee.length !== 4) return { etat: "illisible" };
  const [a, m, j] = [annee, mois, jour].map(Number);
  if (m < 1 || m > 12 || j < 1) return { etat: "illisible" };
  const jours = joursDuMois(a, m);
  if (j > jours) return j > 31 ? { etat: "illisible" } : { etat: "inexistant", annee: a, mois: m, jours };
  const lointaine = a < 1900 || a > aujourdhui.getFullYear() + 50;
  return { etat: "compris", iso: `${annee}-${deux(m)}-${deux(j)}`, annee: a, lointaine };
}
