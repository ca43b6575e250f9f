// The garden's commands: catalogues and calendars of each territory, the
// surface to grow and the toxic plants sheet.

import type { Aucun } from "./noyau";
import type { SourceGuide } from "./preparation";
import type { Hypothese } from "./calculs";

// The kitchen garden: France, the United States and the United Kingdom.
export interface Citation { source: SourceGuide; texte: string }
export interface ConsigneCitee { texte: string; citation: Citation }
export interface ZoneClimatique { id: string; libelle: string; reperes: string; couverte: boolean }
export interface CataloguePotager {
  zones: ZoneClimatique[];
  mois: string[];
  non_couverte: string;
  legumes: number;
  cycles: number;
  version: string;
  extrait_le: string;
  source: SourceGuide;
  hypotheses: Hypothese[];
  // Set when the base has no yields: the area cannot be estimated.
  message_surface: string | null;
}
export interface EntreeCalendrier { legume: string; famille: string | null; abri: boolean; periodes: string[]; source: SourceGuide }
export interface CalendrierPotager {
  zone: ZoneClimatique;
  mois: number;
  libelle_mois: string;
  message: string | null;
  semer: EntreeCalendrier[];
  planter: EntreeCalendrier[];
  recolter: EntreeCalendrier[];
  source: SourceGuide | null;
  hypotheses: Hypothese[];
}
export interface SurfacePotager {
  personnes: number;
  part: number;
  besoin_kg_par_an: number;
  rendement_bas: number;
  rendement_haut: number;
  surface_min_m2: number;
  surface_max_m2: number;
  legumes: { legume: string; min: number; max: number; unite: string; retenu: boolean; source: SourceGuide }[];
  formules: string[];
  hypotheses: Hypothese[];
}
export interface FichePlantesToxiques {
  titre: string;
  avertissement: string;
  urgence: ConsigneCitee[];
  consignes: ConsigneCitee[];
  confusions: { recherchee: string; toxiques: string; danger: string; differences: string; citations: Citation[] }[];
  listes: { titre: string; risque: string; consigne: string; plantes: { nom: string; scientifique: string }[]; source: SourceGuide }[];
  message: string | null;
}
export interface ZoneRusticite { zone: string; minimum_f: number; maximum_f: number; code_zip: string | null; source: SourceGuide }
export interface GroupePlantation {
  id: string;
  libelle: string;
  plantes: string;
  repere: "sans_gel" | "premier_gel" | "aucun";
  ecart: [number, number];
  ou_plus_tard: boolean;
  remarque: string | null;
}
export interface GelZone { etat: string; zone: string; section: number; stations: number; dernier_gel: string; premier_gel: string }
export interface CataloguePotagerUs {
  zones: string[];
  mois: string[];
  etat: string | null;
  zone: ZoneRusticite | null;
  groupes: GroupePlantation[];
  // null while this version has no freeze dates; message then says so.
  gels_extraits_le: string | null;
  source: SourceGuide;
  message: string | null;
}
export interface CalendrierPotagerUs {
  etat: string;
  zone: string;
  mois: number;
  libelle_mois: string;
  gel: GelZone | null;
  message: string | null;
  planter: { groupe: string; libelle: string; plantes: string; periode: string; remarque: string | null; source: SourceGuide }[];
  sans_date: GroupePlantation[];
  source: SourceGuide | null;
  hypotheses: Hypothese[];
}
export interface CataloguePotagerUk { message_calendrier: string; message_surface: string; apres_inondation: ConsigneCitee[] }

export interface CommandesPotager {
  catalogue_potager: { args: Aucun; reponse: CataloguePotager };
  calendrier_potager: { args: { zone: string; mois: number; abri: boolean | null }; reponse: CalendrierPotager };
  surface_potager: { args: { part: number }; reponse: SurfacePotager };
  fiche_plantes_toxiques: { args: Aucun; reponse: FichePlantesToxiques };
  catalogue_potager_us: { args: Aucun; reponse: CataloguePotagerUs };
  calendrier_potager_us: { args: { etat: string; zone: string; mois: number }; reponse: CalendrierPotagerUs };
  zone_rusticite: { args: { codeZip: string }; reponse: ZoneRusticite };
  catalogue_potager_uk: { args: Aucun; reponse: CataloguePotagerUk };
}
