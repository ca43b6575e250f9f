// The crisis logbook's commands: its entries, its incidents, its export.

import type { Aucun } from "./noyau";
import type { CompteRendu } from "./redaction";

// The crisis logbook: an entry, the incident it was written in, the filter
// shared by the list and the text export.
export type CategorieCarnet = "evenement" | "decision" | "sante" | "ressources" | "radio" | "meteo";
export interface EvenementCarnet { scenario: string; titre: string; debut: string }
export interface EntreeCarnet {
  id: number | null;
  le: string | null;
  categorie: CategorieCarnet;
  texte: string;
  lat: number | null;
  lon: number | null;
  auteur: string;
  evenement?: EvenementCarnet | null;
}
export interface FiltreCarnet { categorie: string | null; recherche: string; evenement: string | null }

export interface CommandesCarnet {
  entrees_carnet: { args: { filtre: FiltreCarnet }; reponse: EntreeCarnet[] };
  evenements_carnet: { args: Aucun; reponse: EvenementCarnet[] };
  enregistrer_entree_carnet: { args: { entree: EntreeCarnet }; reponse: number };
  supprimer_entree_carnet: { args: { id: number }; reponse: null };
  exporter_carnet: { args: { filtre: FiltreCarnet; locale?: string }; reponse: string };
  rediger_compte_rendu: { args: { note: string; auFil: number }; reponse: CompteRendu };
}
