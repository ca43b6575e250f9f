// Distances and heights on the map as the household reads them: kilometres
// and metres, or miles and feet for a US household (the units its stocks
// use). The core computes in kilometres and metres; the page converts what
// it shows and what the user types, nothing else.
import { enGallons, nombre, t } from "./i18n.svelte";

export const KM_PAR_MILLE = 1.609344;
export const METRES_PAR_PIED = 0.3048;

export const enMilles = (): boolean => enGallons();

export function distance(km: number, chiffres = 1): string {
  return enMilles() ? t("carte.mi", { n: nombre(km / KM_PAR_MILLE, chiffres) }) : t("carte.km", { n: nombre(km, chiffres) });
}
export function hauteur(m: number, chiffres = 0): string {
  return enMilles() ? t("carte.ft", { n: nombre(m / METRES_PAR_PIED, chiffres) }) : t("carte.m", { n: nombre(m, chiffres) });
}
export const uniteHauteur = (): string => t(enMilles() ? "carte.unite_ft" : "carte.unite_m");

// A height typed in the household's unit, in metres, and back.
export const hauteurEnMetres = (v: number): number => (enMilles() ? v * METRES_PAR_PIED : v);
export const metresEnHauteur = (m: number): number => (enMilles() ? Math.round((m / METRES_PAR_PIED) * 2) / 2 : m);

// The radii offered, in the household's unit, each with its value in km.
export function rayons(kmMetriques: number[], millesImperiaux: number[]): { km: number; libelle: string }[] {
  return enMilles()
    ? millesImperiaux.map((n) => ({ km: n * KM_PAR_MILLE, libelle: t("carte.mi", { n: nombre(n, 1) }) }))
    : kmMetriques.map((n) => ({ km: n, libelle: t("carte.km", { n: nombre(n, 1) }) }));
}

// How long ago a fix was stored; none for a position that was never
// measured (a typed or a place's position carries the time 0).
export function ageFix(le_ms: number, maintenant: number): string | null {
  if (!(le_ms > 0)) return null;
  const s = Math.max(0, Math.round((maintenant - le_ms) / 1000));
  if (s < 60) return t("carte.il_y_a_s", { n: s });
  if (s < 3600) return t("carte.il_y_a_min", { n: Math.round(s / 60) });
  return t("carte.il_y_a_h", { n: Math.round(s / 3600) });
}
