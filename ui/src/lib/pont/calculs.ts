// The calculators: needs and shopping list, medicine rotation, the resource
// simulation, solar sizing, and the inventory export.

import type { Aucun } from "./noyau";
import type { SacMembre } from "./foyer";
import type { ArticleStock } from "./stocks";
import type { SourceGuide } from "./preparation";

// Calculators: each answer carries the assumptions it used, with their sources.
export interface Hypothese {
  cle: string;
  libelle: string;
  valeur: number | null;
  unite: string;
  nature: string;
  reference: string;
  source: SourceGuide | null;
  citation: string | null;
  remarque: string | null;
}
export interface AutonomieRessource {
  par_jour: number | null;
  besoin: number | null;
  en_stock: number | null;
  utile: number | null;
  perdu: number | null;
  deja_perime: number | null;
  manque: number | null;
  jours_couverts: number | null;
  autonomie_jours: number | null;
}
export interface AutonomieFoyer {
  jours: number | null;
  aujourd_hui: string;
  echeance: string;
  membres: { prenom: string; categorie: string; age: number | null; litres_par_jour: number | null; kcal_par_jour: number | null; hypothese_eau: string | null; hypothese_kcal: string | null; remarque: string | null }[];
  eau: AutonomieRessource;
  nourriture: AutonomieRessource;
  articles_sans_kcal: number;
  hypotheses: Hypothese[];
}
export interface ListeCourses {
  besoins: AutonomieFoyer;
  a_renouveler: { categorie: string; nom: string; quantite: number | null; unite: string; emplacement: string; peremption: string | null; deja_perime: boolean }[];
  // null where the territory has no reference list; message_manquants then says so.
  manquants: { categorie: string; nom: string; source: SourceGuide | null; a_renouveler: boolean; pour: string | null }[] | null;
  traitements_sans_reserve: { prenom: string; traitement: string }[];
  source_traitements: SourceGuide | null;
  message_manquants: string | null;
}
export interface RotationMedicaments {
  aujourd_hui: string;
  traitements: { prenom: string; traitement: string; articles: number[] }[];
  medicaments: {
    article: ArticleStock;
    jours_restants: number | null;
    perime: boolean;
    bientot_perime: boolean;
    consomme: number | null;
    par_jour: number | null;
    epuisement: string | null;
    reste_a_peremption: number | null;
    rang: number;
    en_premier: boolean;
    pour: string[];
  }[];
  source_reserve: SourceGuide | null;
  hypotheses: Hypothese[];
}

// The other calculators: what a place holds out on, the solar sizing and
// the catalogue that draws their forms.
export interface SimulationRessources {
  besoins: AutonomieFoyer;
  eau_sacs: number;
  articles_sur_place: number;
  equipements: { cle: string; dans_stock: boolean; dans_sac: boolean }[];
  sacs_non_suivis: { membre_id: number; prenom: string }[];
}
export interface LieuSolaire {
  id: string;
  libelle: string;
  ville: string;
  section: number;
  inclinaison: number;
  base: string;
  mensuel: number[];
  mois_retenu: number[] | null;
  ensoleillement: number[] | null;
}
export interface CatalogueCalculateurs {
  a_sourcer: string;
  objectifs: { jours: number; libelle: string }[];
  regions: LieuSolaire[];
  saisons: { id: string; libelle: string }[];
  batteries: { id: string; libelle: string; profondeur_decharge: number }[];
  tensions_v: number[];
  hypotheses: Hypothese[];
  document_ensoleillement: string;
  region_du_foyer: string | null;
}
export interface AppareilSolaire { nom: string; puissance_w: number; heures_par_jour: number; quantite: number; alternatif: boolean }
export interface DemandeSolaire {
  appareils: AppareilSolaire[];
  region: string | null;
  saison: string | null;
  ensoleillement: number | null;
  jours_autonomie: number;
  tension_v: number;
  batterie: string;
  profondeur_decharge: number | null;
  rendement_installation: number | null;
  rendement_onduleur: number | null;
}
export interface DimensionnementSolaire {
  appareils: { nom: string; wh_par_jour: number; alternatif: boolean }[];
  energie_appareils_wh: number;
  energie_journaliere_wh: number;
  ensoleillement: number;
  puissance_crete_w: number;
  capacite_batterie_wh: number;
  capacite_batterie_ah: number;
  formules: string[];
  hypotheses: Hypothese[];
}

export interface CommandesCalculs {
  exporter_inventaire_csv: { args: Aucun; reponse: string };
  besoins_foyer: { args: { jours: number }; reponse: AutonomieFoyer };
  liste_de_courses: { args: { jours: number }; reponse: ListeCourses };
  rotation_medicaments: { args: Aucun; reponse: RotationMedicaments };
  catalogue_calculateurs: { args: Aucun; reponse: CatalogueCalculateurs };
  ressources_simulation: { args: { lieu: string; refugeId: number | null; jours: number }; reponse: SimulationRessources };
  sacs_du_foyer: { args: Aucun; reponse: SacMembre[] };
  dimensionner_solaire: { args: { demande: DemandeSolaire }; reponse: DimensionnementSolaire };
}
