// The household's territory, its subdivisions and emergency numbers, and
// the report of a territory change.

import type { Aucun } from "./noyau";

export interface NumeroUrgence {
  id: string;
  numero: string;
  service: string;
  court: string;
  detail: string | null;
}

// The household's territory record, as `lire_territoire` answers it and the
// event `territoire` carries it.
export interface TerritoireFoyer {
  id: "fr" | "us" | "uk";
  etat: string | null;
  comte: string | null;
  unites: "metrique" | "imperial" | "britannique";
  numeros_urgence: NumeroUrgence[];
  region_radio: "US" | "EU_868";
}

// The built-in subdivisions of the territory choice.
export interface Departement { code: string; nom: string }
export interface EtatAmericain { code: string; nom: string; nom_francais: string; fips: string }
export interface NationBritannique { code: string; nom: string; nom_francais: string }

// An entry made under the former territory, in the territory change report.
export interface ElementAncienTerritoire {
  genre: "consigne" | "plan-crise" | "operation";
  habitation_id: number | null;
  habitation: string | null;
  scenario: string;
  titre: string;
  tache_id: number | null;
  texte: string | null;
  retire: boolean;
}
export interface ChangementTerritoire { ancien: string; nouveau: string; elements: ElementAncienTerritoire[] }

export interface ConseilUk { code: string; nom: string; nom_cy: string; nation: string }
export interface CodePostalUk { code: string; lon: number; lat: number; conseil: ConseilUk | null }

export interface CommandesTerritoire {
  lire_territoire: { args: Aucun; reponse: TerritoireFoyer };
  choisir_territoire: { args: { id: string; etat: string | null; comte: string | null; langue: string | null }; reponse: TerritoireFoyer };
  departements: { args: Aucun; reponse: Departement[] };
  departement: { args: Aucun; reponse: string | null };
  definir_departement: { args: { code: string | null }; reponse: null };
  etats_americains: { args: Aucun; reponse: EtatAmericain[] };
  nations_britanniques: { args: Aucun; reponse: NationBritannique[] };
  apercu_changement_territoire: { args: { id: string }; reponse: ChangementTerritoire };
  changement_territoire: { args: Aucun; reponse: ChangementTerritoire | null };
  oublier_changement_territoire: { args: Aucun; reponse: null };
  chercher_code_postal_uk: { args: { code: string }; reponse: CodePostalUk | null };
}
