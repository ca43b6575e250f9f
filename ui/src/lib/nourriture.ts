// Food where the territory's guides count it in days to keep, not in kcal
// (the United Kingdom): the core's assumption "nourriture-jours" gives the
// days asked for and why no days covered are computed. Shown in its place,
// never a "no member" or a need of 0 kcal.
import { invoke } from "./pont/noyau";
import type { ResumeAutonomie } from "./pont/stocks";
import type { Hypothese } from "./pont/calculs";

export const nourritureEnJours = (hypotheses: Hypothese[]): Hypothese | null =>
  hypotheses.find((h) => h.cle === "nourriture-jours" && h.valeur != null) ?? null;

// For a household autonomy summary whose food days are missing although it
// counts people: the territory's assumption, or null.
export async function nourritureEnJoursDuFoyer(a: ResumeAutonomie): Promise<Hypothese | null> {
  if (a.jours_nourriture != null || a.personnes === 0) return null;
  return nourritureEnJours((await invoke("catalogue_calculateurs", {})).hypotheses);
}
