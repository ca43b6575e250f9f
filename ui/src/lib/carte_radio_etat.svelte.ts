// What the radio map's parts share: the station's objects, the household
// sheets heard, the places followed and the notes kept here, the place
// open in the panel and the one action under way on it. The radio panel
// makes one each time the map page opens.
import { tick } from "svelte";
import { invoke, phrase } from "./pont/noyau";
import type { AbonnementSpot, ContributionSpot, FoyerRadio, ObjetCarteRadio } from "./pont/carte_radio";
import type { Membre } from "./pont/foyer";
import { t } from "./i18n.svelte";
import { annonce } from "./annonce.svelte";
import { DerniereDemande } from "./carte";
import { cleSpotObjet, nomNoeud, nouveautes, pointsObjet } from "./carte_radio";
import { cadrer, type EtatCarte } from "./carte_etat.svelte";

export const contributionVide = () => ({ genre: "observation", etat: "", gravite: "", texte: "" });
export const categorie = (c: string) => t("carte_radio.cat_" + c);
export const origine = (de: number) => (de === 0 ? t("carte_radio.ce_poste") : nomNoeud(de));

export type Details = { etat: string; gravite: string; fiabilite: string; acces: string; quantite: string; horaires: string; contact: string; attributs: string };
export const detailsVides = (): Details => ({ etat: "actif", gravite: "normale", fiabilite: "constate", acces: "", quantite: "", horaires: "", contact: "", attributs: "" });

export function nouvelleCarteRadio() {
  const s = $state({
    objets: [] as ObjetCarteRadio[],
    foyers: [] as FoyerRadio[],
    abonnements: [] as AbonnementSpot[],
    locales: [] as ContributionSpot[],
    charge: false,
    erreur: "",
    maintenant: Date.now(),
    // The periodic reading and the one after an action may cross: only the
    // last one asked is drawn.
    lectures: new DerniereDemande(),
    // The place open in the panel: a shared object, or a household element.
    choisi: null as string | null,
    erreurChoisi: "",
    occupe: false,
    aRetirer: null as ObjetCarteRadio | null,
    contribution: contributionVide(),
    formulaireOuvert: false,
    fiche: null as HTMLDivElement | null,
    // A point of the map being shared, this device's household sheet being
    // written, an element chosen to follow: kept while another tool is shown.
    partage: null as { nom: string; categorie: string; note: string; details: Details } | null,
    erreurPartage: "",
    ficheFoyer: null as { nom: string; position: boolean; membres: (Membre & { choisi: boolean })[]; ressources: Record<string, number | null> } | null,
    erreurFiche: "",
    elementASuivre: "",
  });
  return s;
}
export type EtatCarteRadio = ReturnType<typeof nouvelleCarteRadio>;

export async function recharger(r: EtatCarteRadio) {
  try {
    const l = await r.lectures.lancer(() =>
      Promise.all([
        invoke("objets_radio", {}),
        invoke("foyers_radio", {}),
        invoke("abonnements_spots", {}),
        invoke("contributions_locales_spots", {}),
      ]),
    );
    if (!l) return;
    [r.objets, r.foyers, r.abonnements, r.locales] = l.valeur;
    r.charge = true;
    r.erreur = "";
  } catch (e) {
    r.erreur = phrase(e);
  }
}

export const abonnement = (r: EtatCarteRadio, cle: string) => r.abonnements.find((a) => a.cle_spot === cle);
export const nouveauxObjet = (r: EtatCarteRadio, o: ObjetCarteRadio) => nouveautes(abonnement(r, cleSpotObjet(o.id)), o, r.locales);
export const objetChoisi = (r: EtatCarteRadio) => (r.choisi?.startsWith("radio:") ? r.objets.find((o) => cleSpotObjet(o.id) === r.choisi) ?? null : null);

export function depuis(r: EtatCarteRadio, le_ms: number): string {
  const s = Math.max(0, Math.round((r.maintenant - le_ms) / 1000));
  // Radio items carry their time to the minute.
  if (s < 60) return t("carte_radio.a_l_instant");
  if (s < 3600) return t("carte.il_y_a_min", { n: Math.round(s / 60) });
  if (s < 172_800) return t("carte.il_y_a_h", { n: Math.round(s / 3600) });
  return t("carte_radio.il_y_a_j", { n: Math.round(s / 86_400) });
}

export function commencerPartage(r: EtatCarteRadio) {
  r.erreurPartage = "";
  r.partage = { nom: "", categorie: "autre", note: "", details: detailsVides() };
}

// ---- A place opened: seen now

export async function ouvrir(r: EtatCarteRadio, carte: EtatCarte, cle: string, aCadrer = true) {
  r.choisi = cle;
  r.contribution = contributionVide();
  r.formulaireOuvert = false;
  r.erreurChoisi = "";
  const o = objetChoisi(r);
  if (aCadrer && o) cadrer(carte, pointsObjet(o));
  await tick();
  r.fiche?.scrollIntoView({ block: "nearest" });
  if (abonnement(r, cle)) await vu(r, cle);
}
async function vu(r: EtatCarteRadio, cle: string) {
  try {
    await invoke("marquer_spot_vu", { cleSpot: cle });
    r.abonnements = await invoke("abonnements_spots", {});
  } catch (e) {
    r.erreurChoisi = phrase(e);
  }
}

// One action on the open place; the lists come back from the core, and
// what the user did there is not news to them.
export async function agir(r: EtatCarteRadio, action: () => Promise<unknown>, reussite: string) {
  r.erreurChoisi = "";
  r.occupe = true;
  try {
    await action();
    annonce.texte = reussite;
    await recharger(r);
    if (r.choisi && abonnement(r, r.choisi)) await vu(r, r.choisi);
    return true;
  } catch (e) {
    r.erreurChoisi = phrase(e);
    return false;
  } finally {
    r.occupe = false;
  }
}

export function suivre(r: EtatCarteRadio, cle: string, nom: string, cat: string) {
  return agir(r, () => invoke("abonner_spot", { cleSpot: cle, nom, categorie: cat }), t("carte_radio.suivi_fait", { nom }));
}
export function nePlusSuivre(r: EtatCarteRadio, cle: string, nom: string) {
  return agir(r, () => invoke("desabonner_spot", { cleSpot: cle }), t("carte_radio.plus_suivi_fait", { nom }));
}
export async function retirer(r: EtatCarteRadio) {
  const o = r.aRetirer;
  r.aRetirer = null;
  if (!o) return;
  if (await agir(r, () => invoke("retirer_objet_radio", { id: o.id }), t("carte_radio.retire_fait", { nom: o.nom }))) r.choisi = null;
}
