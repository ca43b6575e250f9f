// The group's radio map: shared points, the other households, and the
// followed spots with their contributions.

import type { Aucun } from "./noyau";

// The radio map: what the household's group shares over the air.
export interface ContributionObjetRadio {
  id: string;
  cible: string;
  genre: string;
  etat: string | null;
  gravite: string | null;
  texte: string;
  // The node it came from; 0 for this device.
  de: number;
  le_ms: number;
  en_attente: boolean;
}
export interface InfosObjetRadio {
  etat: string;
  gravite: string;
  fiabilite: string;
  acces: string;
  quantite: string;
  horaires: string;
  contact: string;
  attributs: string[];
}
export interface ObjetCarteRadio {
  id: string;
  forme: "point" | "zone" | "trajet";
  categorie: string;
  nom: string;
  note: string;
  // [latitude, longitude] pairs.
  coordonnees: [number, number][];
  de: number;
  le_ms: number;
  en_attente: boolean;
  profils: string[];
  signale_le_ms: number | null;
  confirme: boolean;
  infos: InfosObjetRadio | null;
  contributions: ContributionObjetRadio[];
  derniere_activite_ms: number;
}
export interface FoyerRadio {
  id: string;
  nom: string;
  position: [number, number] | null;
  membres: { prenom: string; categorie: string; annee_naissance: number | null }[];
  ressources: { code: string; valeur: number }[];
  le_ms: number;
  de: number;
  en_attente: boolean;
}
export interface AbonnementSpot {
  cle_spot: string;
  nom: string;
  categorie: string;
  abonne_le_ms: number;
  vu_le_ms: number;
}
export interface ContributionSpot {
  id: number;
  cle_spot: string;
  auteur: string;
  genre: string;
  etat: string | null;
  gravite: string | null;
  texte: string;
  le_ms: number;
}

export interface CommandesCarteRadio {
  foyers_radio: { args: Aucun; reponse: FoyerRadio[] };
  // The sheet's identifier.
  partager_foyer_radio: {
    args: {
      partage: {
        nom: string;
        position: boolean;
        membres: { prenom: string; categorie: string; annee_naissance: number | null }[];
        ressources: { code: string; valeur: number }[];
      };
    };
    reponse: string;
  };
  objets_radio: { args: Aucun; reponse: ObjetCarteRadio[] };
  partager_point_radio: {
    args: { nom: string; note: string; categorie: string; latitude: number; longitude: number; infos: Partial<InfosObjetRadio> | null; remplace: string | null };
    reponse: string;
  };
  retirer_objet_radio: { args: { id: string }; reponse: null };
  confirmer_objet_radio: { args: { id: string }; reponse: null };
  contribuer_objet_radio: { args: { id: string; genre: string; etat: string | null; gravite: string | null; texte: string }; reponse: string };
  partager_element_carte: { args: { id: number }; reponse: string };
  retirer_partage_element_carte: { args: { id: number }; reponse: null };
  abonnements_spots: { args: Aucun; reponse: AbonnementSpot[] };
  abonner_spot: { args: { cleSpot: string; nom: string; categorie: string }; reponse: null };
  desabonner_spot: { args: { cleSpot: string }; reponse: null };
  marquer_spot_vu: { args: { cleSpot: string }; reponse: null };
  contributions_locales_spots: { args: Aucun; reponse: ContributionSpot[] };
  contribuer_spot_local: { args: { cleSpot: string; genre: string; etat: string | null; gravite: string | null; texte: string }; reponse: number };
}
