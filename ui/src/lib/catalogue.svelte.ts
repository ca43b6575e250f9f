// The catalogue of object kinds as the pages show it: `catalogue_objets`
// loaded once, and each kind's and format's label in the page language
// from the objects dictionaries (British English overrides a few).
import objetsFr from "../dictionnaires/objets/fr";
import objetsEn from "../dictionnaires/objets/en";
import objetsEnGB from "../dictionnaires/objets/en-GB";
import { invoke } from "./pont/noyau";
import type { GenreCatalogue, Objet } from "./pont/objets";
import { textes, type Langue } from "./i18n.svelte";
import { replierAccents } from "./texte";

type Libelles = { genres: Record<string, string>; formats: Record<string, string> };

const parLangue: Record<Langue, Libelles> = {
  fr: objetsFr as Libelles,
  "en-GB": {
    genres: { ...(objetsEn as Libelles).genres, ...(objetsEnGB as Libelles).genres },
    formats: { ...(objetsEn as Libelles).formats, ...(objetsEnGB as Libelles).formats },
  },
  "en-US": objetsEn as Libelles,
};

export function libelleGenre(genre: string): string {
  return parLangue[textes.langue].genres[genre] ?? parLangue.fr.genres[genre] ?? genre;
}

export function libelleFormat(genre: string, format: string): string {
  if (!format) return "";
  const cle = genre + ":" + format;
  return parLangue[textes.langue].formats[cle] ?? parLangue.fr.formats[cle] ?? format;
}

// A kind's label as the core writes it for a French household (the French
// catalogue's own label), in the page language; any other name, typed by
// the household, as it is.
export function libelleCatalogueFrancais(libelle: string): string {
  if (textes.langue === "fr") return libelle;
  const genre = Object.keys(parLangue.fr.genres).find((g) => parLangue.fr.genres[g] === libelle);
  return genre ? libelleGenre(genre) : libelle;
}

// What a person calls the object: its own name when it has one, else its kind.
export function nomObjet(o: Pick<Objet, "genre" | "nom">): string {
  return o.nom.trim() !== "" ? o.nom : libelleGenre(o.genre);
}

// What is typed and the labels it is matched against, folded as the core folds.
export const plier = replierAccents;

let charge: Promise<GenreCatalogue[]> | null = null;
export function catalogue(): Promise<GenreCatalogue[]> {
  charge ??= invoke("catalogue_objets", {}).catch((e) => {
    charge = null;
    throw e;
  });
  return charge;
}

// How well a folded label answers a folded query, lower first: the label
// itself, then the query as a whole word of it, at its start, at the start
// of one of its words, then anywhere; null when it is not there at all.
export function rangCatalogue(libelle: string, q: string): number | null {
  if (libelle === q) return 0;
  const mots = libelle.split(" ");
  const n = q.split(" ").length;
  for (let i = 0; i + n <= mots.length; i++) if (mots.slice(i, i + n).join(" ") === q) return 1;
  if (libelle.startsWith(q)) return 2;
  if (mots.some((m, i) => mots.slice(i).join(" ").startsWith(q))) return 3;
  return libelle.includes(q) ? 4 : null;
}
