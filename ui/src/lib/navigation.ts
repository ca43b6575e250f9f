import type { Component } from "svelte";
import type { Recommandation } from "./pont/stocks";

// The pages behind the lock, by the id the menu and the other pages use.
export type PageOuverte =
  | "urgence" | "carte" | "etat" | "membres" | "habitations" | "equipement" | "stocks" | "cave" | "entretien" | "revues"
  | "reglages_objets" | "sacs" | "preparation" | "reactions" | "plans_crise" | "plan_familial" | "premiers_secours"
  | "calculs" | "notifications" | "potager" | "territoire" | "parametres" | "appareil"
  | "encyclopedie" | "bibliotheque" | "assistant" | "papiers" | "carnet" | "journal" | "packs" | "mises_a_jour"
  | "radio" | "ecoute"
  | "partage" | "recus_radio"
  | "appareils_lies";

// The menu: the household's board first, then a few groups that a person
// under stress can scan. The crisis screen itself sits in the top bar.
export interface GroupeMenu {
  cle: string | null;
  pages: PageOuverte[];
}
export const menu: GroupeMenu[] = [
  { cle: null, pages: ["etat", "notifications"] },
  { cle: "urgence", pages: ["reactions", "carte", "plans_crise", "plan_familial", "carnet"] },
  { cle: "radio", pages: ["radio", "ecoute", "partage", "recus_radio"] },
  { cle: "foyer", pages: ["membres", "habitations", "sacs", "papiers", "journal", "appareils_lies"] },
  { cle: "reserves", pages: ["stocks", "cave", "equipement", "entretien"] },
  { cle: "preparer", pages: ["preparation", "revues", "calculs"] },
  { cle: "savoir", pages: ["premiers_secours", "encyclopedie", "bibliotheque", "assistant", "potager"] },
  { cle: "reglages", pages: ["territoire", "parametres", "appareil", "reglages_objets", "packs", "mises_a_jour"] },
];

// Pages that the core counts as tabs of one page of its own ("foyer" with
// "membres" and "sacs", "inventaire" with its cellar and upkeep, the
// settings): each shows its siblings as tabs, so that moving between them
// needs no trip through a folded menu.
const onglets: { cle: string; pages: PageOuverte[] }[] = [
  { cle: "foyer", pages: ["membres", "sacs", "papiers"] },
  { cle: "inventaire", pages: ["stocks", "cave", "entretien"] },
  { cle: "parametres", pages: ["parametres", "appareil", "mises_a_jour"] },
];
export function ongletsDe(page: string): { cle: string; pages: PageOuverte[] } | null {
  return onglets.find((o) => (o.pages as string[]).includes(page)) ?? null;
}

// The menu folds behind a button when a side column would leave the page
// too narrow: under 1100 px of window, or from 150 % text up.
export const LARGEUR_DEPLIEE_PX = 1100;
export const grandTexte = (taillePoliceRacinePx: number) => taillePoliceRacinePx >= 16 * 1.5;
export function menuReplie(largeurPx: number, taillePoliceRacinePx: number): boolean {
  return largeurPx < LARGEUR_DEPLIEE_PX || grandTexte(taillePoliceRacinePx);
}

// What a page is opened on when another page sends the user there: the
// place and the scenario a finding or a plan is about, and the field of
// the place's form to start from.
export interface Cible {
  habitationId?: number;
  scenario?: string;
  // A field to focus: a place's position, or the settings' pack server.
  champ?: "position" | "packs.adresse";
  // A library passage read around itself, or an encyclopaedia article.
  passage?: { document: string; id: number };
  article?: { fichier: string; chemin: string };
  // A place to open the map on: a point, or a zone's or route's vertices, [lat, lon].
  lieu?: { nom: string; coordonnees: [number, number][] };
}

// Where a notification item or a reminder leads. The core names the pages
// and tabs of its own plan ("inventaire" / "peremptions", "foyer" / "sacs");
// this answers the page built here that fixes it, or null where none is
// built yet (the page then says where in words).
export function pageDeLaCible(page: string | null, onglet: string | null): string | null {
  switch (page) {
    case "inventaire":
      if (onglet === "cave") return "cave";
      if (onglet?.startsWith("entretien")) return "entretien";
      return "stocks";
    case "foyer":
      if (onglet === "sacs") return "sacs";
      if (onglet === "papiers") return "papiers";
      return "membres";
    case "parametres":
      return onglet === "messagerie" ? "radio" : "parametres";
    case "messagerie":
      return "radio";
    case "accueil":
      return "etat";
    case "site":
    case "checklist":
    case "checklists":
      return "preparation";
    case "consignes":
      return "reactions";
    case "planscrise":
      return "plans_crise";
    case "planfamilial":
      return "plan_familial";
    case "calculateurs":
      return "calculs";
    case "boutique":
      return "packs";
    default:
      return null;
  }
}

// Where a review finding is fixed: a page of its own (with the place or
// scenario it is about), or a block of the preparation page ("bloc" for a
// scenario's checklist, "scenario" for the scenarios of the analysis);
// null when no page is built for it.
export type DestinationConstat =
  | { page: string; cible: Cible }
  | { bloc: "bloc" | "scenario"; scenario?: string }
  | null;

const PAGES_CONSTATS: Record<string, string> = { lieu: "equipement", stocks: "stocks", peremptions: "stocks", planfamilial: "plan_familial" };

export function destinationConstat(r: Recommandation, habitationId: number | null): DestinationConstat {
  const a = r.action as { genre?: string; scenario?: string; onglet?: string } | null;
  if (!a?.genre) return null;
  // A missing position is typed in the place's own form.
  if (r.cle === "position" && habitationId != null) return { page: "habitations", cible: { habitationId, champ: "position" } };
  if (a.genre === "checklist" || a.genre === "scenario") return { bloc: a.genre === "checklist" ? "bloc" : "scenario", scenario: a.scenario };
  if (a.genre === "foyer") return { page: a.onglet === "sacs" ? "sacs" : "membres", cible: {} };
  if (a.genre === "plancrise") return { page: "plans_crise", cible: { habitationId: habitationId ?? undefined, scenario: a.scenario } };
  if (PAGES_CONSTATS[a.genre]) return { page: PAGES_CONSTATS[a.genre], cible: {} };
  return null;
}

// The words of a finding's button: the dictionary key, and the position
// finding's own.
export function cleActionConstat(r: Recommandation): string {
  const a = r.action as { genre?: string } | null;
  if (r.cle === "position") return "preparation.indiquer_position";
  return a?.genre ? "actions." + a.genre : "";
}

export type ModulePage = { default: Component<any> };

// Every page behind the lock is its own chunk, fetched the first time it
// opens, so that the entry script holds only the frame and the first
// screens (setting the code, unlocking), which App imports itself. A page
// added under pages/ is split the same way without a word here.
const pages = import.meta.glob<ModulePage>([
  "../pages/*.svelte",
  "!../pages/PremierDemarrage.svelte",
  "!../pages/Deverrouillage.svelte",
]);

export function chargeurPage(nom: string): () => Promise<ModulePage> {
  const chargeur = pages[`../pages/${nom}.svelte`];
  if (!chargeur) throw new Error(`no page named ${nom}`);
  return chargeur;
}
