// Names suggested as a person types: folded as the core folds, ranked so
// that a whole-word match comes first ("radio" gives "Radio", then "Radio
// CB", before "Antenne radio"), then a word that starts with what is typed,
// then any other match; shorter names first within a rank.
import { replierAccents } from "./texte";

function rang(libelle: string, q: string): number {
  const l = replierAccents(libelle);
  if (l === q) return 0;
  if (l.startsWith(q + " ")) return 1;
  const mots = ` ${l} `;
  if (mots.includes(` ${q} `)) return 2;
  if (l.startsWith(q)) return 3;
  if (mots.includes(" " + q)) return 4;
  if (l.includes(q)) return 5;
  return -1;
}

export function classerSuggestions<T>(saisie: string, elements: T[], libelle: (e: T) => string, max = 8): T[] {
  const q = replierAccents(saisie);
  if (q === "") return [];
  return elements
    .map((e) => ({ e, r: rang(libelle(e), q), n: libelle(e).length }))
    .filter((x) => x.r >= 0)
    .sort((a, b) => a.r - b.r || a.n - b.n || libelle(a.e).localeCompare(libelle(b.e)))
    .slice(0, max)
    .map((x) => x.e);
}
