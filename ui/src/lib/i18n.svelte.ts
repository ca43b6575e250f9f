// The interface's texts: one JSON dictionary per language, and partial
// variants for British and American English that override only the
// entries whose wording differs. t("section.cle", {n: 2}) fills the
// {n} placeholders; a key missing in English falls back to French, and a
// key missing everywhere shows itself so that the gap is seen.
import fr from "../dictionnaires/fr.json";
import en from "../dictionnaires/en.json";
import enGB from "../dictionnaires/en-GB.json";
import enUS from "../dictionnaires/en-US.json";
import { jourUTC } from "./dates";
import type { Langue } from "./langue";

export { langueDepuisReglage, type Langue } from "./langue";

type Section = Record<string, string>;
type Dictionnaire = Record<string, Section>;

function fusionner(...sources: Dictionnaire[]): Dictionnaire {
  const d: Dictionnaire = {};
  for (const s of sources)
    for (const [section, entrees] of Object.entries(s)) d[section] = { ...(d[section] ?? {}), ...entrees };
  return d;
}

const dictionnaires: Record<Langue, Dictionnaire> = {
  fr: fr as Dictionnaire,
  "en-GB": fusionner(en as Dictionnaire, enGB as Dictionnaire),
  "en-US": fusionner(en as Dictionnaire, enUS as Dictionnaire),
};

class Textes {
  langue = $state<Langue>("fr");
  // The household's territory ("fr", "us", "uk"), once the household is open.
  territoire = $state<string | null>(null);
}
export const textes = new Textes();

export function choisirLangue(langue: Langue): void {
  textes.langue = langue;
  document.documentElement.lang = langue === "fr" ? "fr" : langue;
}

export function choisirTerritoire(territoire: string | null): void {
  textes.territoire = territoire;
}

// Volumes of water and fuel stay in litres in the data; a US household
// reads them in US gallons (exactly 3.785411784 L each).
export const LITRES_PAR_GALLON = 3.785411784;
export const enGallons = (): boolean => textes.territoire === "us";
export const volumeAffiche = (litres: number): number => (enGallons() ? litres / LITRES_PAR_GALLON : litres);
export const uniteVolume = (): string => t(enGallons() ? "commun.gallons_unite" : "commun.litres_unite");
export function volume(litres: number, chiffres = 1): string {
  return t(enGallons() ? "commun.gallons" : "commun.litres", { n: nombre(volumeAffiche(litres), chiffres) });
}

export function t(cle: string, valeurs: Record<string, string | number> = {}): string {
  // The section ends at the first dot; the entry may hold dots of its own.
  const point = cle.indexOf(".");
  const section = cle.slice(0, point);
  const entree = cle.slice(point + 1);
  const texte =
    dictionnaires[textes.langue][section]?.[entree] ?? dictionnaires.fr[section]?.[entree] ?? cle;
  return texte.replace(/\{(\w+)\}/g, (tout, nom: string) => (nom in valeurs ? String(valeurs[nom]) : tout));
}

// The entry's text, or `repli` where no dictionary has it (a value the
// core keeps as free text, such as a stock unit).
export function tOu(cle: string, repli: string, valeurs: Record<string, string | number> = {}): string {
  const texte = t(cle, valeurs);
  return texte === cle ? repli : texte;
}

// A text the core gives in French only (an emergency number's label, a
// task of the French catalogue), in the page language: the entry `cle`
// when `texte` is its French wording, else `texte` as it is (a text the
// household wrote, or one the core already gives in its own English).
export function tCoeur(cle: string, texte: string): string {
  const point = cle.indexOf(".");
  return dictionnaires.fr[cle.slice(0, point)]?.[cle.slice(point + 1)] === texte ? t(cle) : texte;
}

// The same for a text known only by its wording: the entry of `section`
// whose French is `texte`, else `texte` as it is.
export function tCoeurDans(section: string, texte: string): string {
  for (const [entree, francais] of Object.entries(dictionnaires.fr[section] ?? {}))
    if (francais === texte) return t(`${section}.${entree}`);
  return texte;
}

// A text the core builds from a French sentence and figures (a review
// finding): the entry of `section` whose French, a template, gives `texte`
// once its {placeholders} are filled, in the page language with the same
// figures; each figure first through `parametre` (a scenario title the
// core gives in French). Else `texte` as it is.
const modeles = new Map<string, RegExp>();
function modele(francais: string): RegExp {
  let r = modeles.get(francais);
  if (!r) {
    const motif = francais
      .split(/(\{\w+\})/)
      .map((morceau) => (/^\{\w+\}$/.test(morceau) ? `(?<${morceau.slice(1, -1)}>[\\s\\S]+?)` : morceau.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")))
      .join("");
    r = new RegExp(`^${motif}$`, "u");
    modeles.set(francais, r);
  }
  return r;
}
export function tCoeurModele(section: string, texte: string, parametre: (nom: string, valeur: string) => string = (_, v) => v): string {
  for (const [entree, francais] of Object.entries(dictionnaires.fr[section] ?? {})) {
    if (!francais.includes("{")) {
      if (francais === texte) return t(`${section}.${entree}`);
      continue;
    }
    const m = modele(francais).exec(texte);
    if (!m) continue;
    const valeurs: Record<string, string> = {};
    for (const [nom, valeur] of Object.entries(m.groups ?? {})) valeurs[nom] = parametre(nom, valeur);
    return t(`${section}.${entree}`, valeurs);
  }
  return texte;
}

// A section as a list of (key, label), in the dictionary's order: the
// choices of a select.
export function choix(section: string): [string, string][] {
  const d = dictionnaires[textes.langue][section] ?? dictionnaires.fr[section] ?? {};
  return Object.entries(d);
}

export function nombre(n: number, chiffres = 0): string {
  return new Intl.NumberFormat(textes.langue, { maximumFractionDigits: chiffres }).format(n);
}

// A size in bytes as the page shows it: whole bytes below a kilobyte,
// then kB, MB and GB (powers of 1000, as the disks count), one decimal
// below ten units.
export function taille(octets: number): string {
  if (octets < 1000) return t("commun.octets", { n: nombre(octets) });
  const unites = ["ko", "mo", "go"] as const;
  let valeur = octets / 1000;
  let rang = 0;
  while (valeur >= 1000 && rang < unites.length - 1) {
    valeur /= 1000;
    rang++;
  }
  return t("commun." + unites[rang], { n: nombre(valeur, valeur < 10 ? 1 : 0) });
}

// A number of days, in the singular or plural the language asks for
// ("1,5 jour" in French, "1.5 days" in English).
export function jours(n: number, chiffres = 1): string {
  const forme = new Intl.PluralRules(textes.langue).select(Number(n.toFixed(chiffres)));
  return t(forme === "one" ? "commun.jours_un" : "commun.jours", { n: nombre(n, chiffres) });
}

// A day in the page language. Intl reads the years 0 to 99 as 19xx and
// may turn to the Julian calendar before 1582: the day is formatted at its
// place in the 400-year Gregorian cycle between 2000 and 2399 (same
// weekday, same month lengths), and its own year written back in four
// digits, so that a stored 0005 never shows as 1905.
function formaterJour(annee: number, mois: number, jour: number, options: Intl.DateTimeFormatOptions): string {
  const proche = 2000 + ((((annee - 2000) % 400) + 400) % 400);
  return new Intl.DateTimeFormat(textes.langue, { timeZone: "UTC", ...options })
    .formatToParts(jourUTC(proche, mois, jour))
    .map((p) => (p.type === "year" ? String(annee).padStart(4, "0") : p.value))
    .join("");
}

// A day the core writes YYYY-MM-DD (a time after it is dropped), in the
// page language: 17/12/2026, or 12/17/2026 in American English. Any other
// text is shown as it is.
function jourStocke(texte: string, options: Intl.DateTimeFormatOptions): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(texte);
  return m ? formaterJour(Number(m[1]), Number(m[2]), Number(m[3]), options) : texte;
}
export const date = (texte: string) => jourStocke(texte, { day: "2-digit", month: "2-digit", year: "numeric" });
// The same day in words, with its weekday ("mercredi 30 juin 2027"), so
// that day and month cannot be taken one for the other.
export const dateEnLettres = (texte: string) =>
  jourStocke(texte, { weekday: "long", day: "numeric", month: "long", year: "numeric" });

// The same day in words without its weekday ("30 juin 2027").
export const jourEnLettres = (texte: string) => jourStocke(texte, { day: "numeric", month: "long", year: "numeric" });

// A moment (milliseconds or a Date) in the page language and local time:
// "30/12/2026 14:05" in the short style.
type Style = "short" | "medium" | "long";
export const moment = (m: number | Date, dateStyle: Style = "short", timeStyle: Style = "short"): string =>
  new Intl.DateTimeFormat(textes.langue, { dateStyle, timeStyle }).format(m);

// A month and its year in words ("février 2027").
export function moisEnLettres(annee: number, mois: number): string {
  return formaterJour(annee, mois, 1, { month: "long", year: "numeric" });
}

// The core's scenario title, in the page language.
export const tScenario = (s: { id: string; titre: string }): string => tCoeur(`scenarios.${s.id}`, s.titre);

// Why a crisis plan's meeting place or route is at risk, as the core writes
// it for a French household inside a finding or an alert: its template, the
// site and flood-zone names the core gives, the household's own names kept.
const PARAMETRES_RAISON: Record<string, (valeur: string) => string> = {
  site: (v) => tCoeurModele("sites_point", v),
  zones: (v) =>
    v
      .split(", ")
      .map((zone) => {
        const m = /^([^(]*?)( \([\s\S]*\))?$/.exec(zone);
        return m ? tCoeurDans("zones_inondables", m[1]) + (m[2] ?? "") : zone;
      })
      .join(", "),
  km: (v) => v.replace(",", "."),
  km_lieu: (v) => v.replace(",", "."),
};
export const tRaisonPoint = (texte: string): string =>
  tCoeurModele("raisons_point", texte, (nom, valeur) => PARAMETRES_RAISON[nom]?.(valeur) ?? valeur);

// A day the core wrote for a French household (30/06/2027) in the page's
// own form: month first in American English.
const jourEcrit = (v: string): string => {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(v);
  return m ? date(`${m[3]}-${m[2]}-${m[1]}`) : v;
};

// A review finding's sentence, in the page language: its template, with the
// scenario titles, the exposure or the point's threat, the dates and the
// decimal commas it holds in the page language too.
const PARAMETRES_CONSTAT: Record<string, (valeur: string) => string> = {
  titre: (v) => tCoeurDans("scenarios", v),
  titres: (v) => v.split(", ").map((titre) => tCoeurDans("scenarios", titre)).join(", "),
  raison: (v) => {
    const exposition = tCoeurModele("expositions", v);
    return exposition !== v ? exposition : tRaisonPoint(v);
  },
  prochain: jourEcrit,
  dernier: jourEcrit,
  manquants: (v) => v.replace(/(\d+) pour /g, (_, n: string) => t("constats.manquants_pour", { n })),
  litres: (v) => v.replace(",", "."),
  km: (v) => v.replace(",", "."),
};
export function tConstat(texte: string): string {
  if (textes.langue === "fr") return texte;
  return tCoeurModele("constats", texte, (nom, valeur) => PARAMETRES_CONSTAT[nom]?.(valeur) ?? valeur);
}

// A reaction sheet's priority as the core writes it for a French household
// (its own wording, the household's names and texts, the guides' and the
// instructions' sentences), in the page language, piece by piece: each
// piece the core adds has a template; the household's words stay as typed.
const PARAMETRES_MORCEAU: Record<string, (valeur: string) => string> = {
  duree: (v) => {
    const m = /^(\d+(?:,\d+)?) jours?$/.exec(v);
    return m ? jours(Number(m[1].replace(",", "."))) : v;
  },
  eau: (v) => morceauReaction(v),
  nourriture: (v) => morceauReaction(v),
};
function morceauReaction(texte: string): string {
  const guide = tCoeurDans("guides_plans", texte);
  if (guide !== texte) return guide;
  return tCoeurModele("morceaux_reaction", texte, (nom, valeur) => PARAMETRES_MORCEAU[nom]?.(valeur) ?? valeur);
}
// `texte` cut at each `separateur` outside « quotes » (a name the household
// chose may hold one).
function decouper(texte: string, separateur: string): string[] {
  const morceaux: string[] = [];
  let profondeur = 0, debut = 0;
  for (let i = 0; i < texte.length; i++) {
    if (texte[i] === "«") profondeur++;
    else if (texte[i] === "»") profondeur = Math.max(0, profondeur - 1);
    else if (profondeur === 0 && texte.startsWith(separateur, i)) {
      morceaux.push(texte.slice(debut, i));
      debut = i + separateur.length;
      i = debut - 1;
    }
  }
  morceaux.push(texte.slice(debut));
  return morceaux;
}
// A person: "Lou (enfant, 7 ans, traitement : …)", the treatment being the
// household's own text to the end; or a sentence.
function personneReaction(texte: string): string {
  const m = /^([\s\S]*?) \(([\s\S]*)\)$/.exec(texte);
  if (!m) return morceauReaction(texte);
  const traitement = m[2].search(/(^|, )traitement : /);
  const debut = traitement < 0 ? m[2] : m[2].slice(0, traitement);
  const parts = debut ? debut.split(", ").map(morceauReaction) : [];
  if (traitement >= 0) parts.push(morceauReaction(m[2].slice(traitement).replace(/^, /, "")));
  return `${m[1]} (${parts.join(", ")})`;
}
function detailReaction(cle: string, detail: string): string {
  const liste = (traduire: (morceau: string) => string) => decouper(detail, " ; ").map(traduire).join("; ");
  switch (cle) {
    case "foyer":
    case "consignes":
      return liste((c) => tCoeurDans("consignes", c));
    case "fragiles":
      return liste(personneReaction);
    case "tenir":
      return liste(morceauReaction);
    case "surete": {
      const entier = morceauReaction(detail);
      if (entier !== detail) return entier;
      // Leaving: the parts of the plan, the guide's advice on places last.
      const lieux = Object.values(dictionnaires.fr.guides_plans ?? {}).find((g) => detail.endsWith(", " + g));
      const debut = lieux ? detail.slice(0, -(lieux.length + 2)) : detail;
      return [...decouper(debut, ", ").map(morceauReaction), ...(lieux ? [morceauReaction(lieux)] : [])].join(", ");
    }
    default:
      return morceauReaction(detail);
  }
}
export function tPriorite(p: { cle: string; titre: string; detail: string }): { titre: string; detail: string } {
  if (textes.langue === "fr") return p;
  const titre = tCoeurModele("priorites_reaction", p.titre, (nom, valeur) =>
    nom === "raisons" ? valeur.split(", ").map((r) => tCoeurDans("raisons_reaction", r)).join(", ") : valeur,
  );
  // A title the core already wrote in English: the whole sheet is.
  if (titre === p.titre) return p;
  return { titre, detail: detailReaction(p.cle, p.detail) };
}
