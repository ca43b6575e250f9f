// The offline map: the household's map items and GPX, the device's position,
// search, routes and reachable areas, relief, radio links and coverage.

import type { Aucun } from "./noyau";

export interface ElementCarte {
  id: number | null;
  genre: "point" | "zone" | "trace";
  nom: string;
  notes: string;
  couleur: string;
  // A GeoJSON geometry, as text.
  geometrie: string;
  categorie: string;
  trajet: string | null;
  objet_radio: string | null;
  lieu: string | null;
  infos: string | null;
}

// The map's position: the one the core chose, and each source's last fix.
export interface PositionRelevee {
  latitude: number;
  longitude: number;
  altitude_m: number | null;
  le_ms: number;
  source: "gps" | "appareil" | "module" | "manuelle" | "lieu";
  satellites: number | null;
  precision_m: number | null;
  vitesse_ms: number | null;
  cap_deg: number | null;
}
export interface EtatLocalisation {
  position: PositionRelevee | null;
  gps_port: string;
  gps_actif: boolean;
  gps_point: PositionRelevee | null;
  gps_erreur: string | null;
  appareil_point: PositionRelevee | null;
  module_point: PositionRelevee | null;
}
export interface AdresseTrouvee {
  ligne: string;
  code_postal: string;
  commune: string;
  insee: string;
  departement: string;
  lat: number;
  lon: number;
  distance_m: number | null;
}
export interface LieuTrouve { nom: string; genre: string; lon: number; lat: number }
export interface DescriptionPosition {
  adresse: AdresseTrouvee | null;
  lieu: LieuTrouve | null;
  code_postal_uk: { code_postal?: string; distance_m: number; [cle: string]: unknown } | null;
  conseil_uk: { nom?: string; [cle: string]: unknown } | null;
}
export interface EtapeItineraire {
  instruction: string;
  longueur_km: number;
  duree_s: number;
  type_manoeuvre: number;
  debut_indice: number;
  fin_indice: number;
  voie: string | null;
  sortie_rond_point: number | null;
  ferry: boolean;
  hors_piste: boolean;
}
export interface Itineraire {
  longueur_km: number;
  duree_s: number;
  coordonnees: [number, number][];
  etapes: EtapeItineraire[];
  troncons: { profil: string; longueur_km: number; duree_s: number; debut: number }[];
  ferry: boolean;
  denivele_positif_m: number | null;
  denivele_negatif_m: number | null;
  profil_altitude: [number, number][];
  duree_relief_s: number | null;
}
export type ProfilTrajet = "pied" | "velo" | "voiture" | "hors-piste";
export interface CourbeNiveau { altitude_m: number; maitresse: boolean; coordonnees: [number, number][] }
// A grid over the map from its north-west corner, row by row from the north.
export interface GrilleCarte { nord_ouest: [number, number]; pas_lon: number; pas_lat: number; largeur: number; hauteur: number }
// 1 seen, 0 hidden, -128 no elevation.
export interface VueDepuisPoint extends GrilleCarte { vues: number[]; altitude_observateur_m: number; part_vue: number }
export interface HypothesesRadio { prereglage: string; frequence_mhz: number; puissance_dbm: number; sensibilite_dbm: number; hauteur_antenne_m: number }
// The best margin in dB at each cell, -128 where no station reaches a known elevation.
export interface CouvertureRadio extends GrilleCarte { marges: number[]; hypotheses: HypothesesRadio; postes_ignores: number[] }
export interface LiaisonRadio {
  de: number;
  vers: number;
  distance_km: number;
  marge_db: number;
  obstacle: { position: [number, number]; altitude_m: number; distance_km: number } | null;
}

export interface CommandesCarte {
  elements_carte: { args: Aucun; reponse: ElementCarte[] };
  enregistrer_element_carte: { args: { element: ElementCarte }; reponse: number };
  supprimer_element_carte: { args: { id: number }; reponse: null };
  // The path of the GPX file written in the exports folder.
  exporter_gpx: { args: { ids: number[] }; reponse: string };
  etat_localisation: { args: Aucun; reponse: EtatLocalisation };
  // false: a fix the core found implausible, and kept out.
  signaler_position_appareil: {
    args: { latitude: number; longitude: number; altitudeM?: number | null; precisionM?: number | null; vitesseMs?: number | null; capDeg?: number | null };
    reponse: boolean;
  };
  decrire_position: { args: { lat: number; lon: number }; reponse: DescriptionPosition };
  rechercher_adresses: { args: { texte: string }; reponse: AdresseTrouvee[] };
  rechercher_lieux: { args: { texte: string }; reponse: LieuTrouve[] };
  altitude_point: { args: { point: [number, number] }; reponse: number | null };
  calculer_itineraire: {
    args: { points: [number, number][]; profils: ProfilTrajet[]; eviter: [number, number][][]; eviterFerries: boolean; eviterGrandsAxes: boolean; langue: string };
    reponse: Itineraire;
  };
  courbes_niveau_carte: { args: { emprise: [number, number, number, number]; equidistanceM: number }; reponse: CourbeNiveau[] };
  vue_depuis_point: { args: { point: [number, number]; hauteurM: number; hauteurCibleM: number; rayonKm: number }; reponse: VueDepuisPoint };
  liaisons_radio: { args: { postes: [number, number][]; hauteurM: number }; reponse: LiaisonRadio[] };
  couverture_radio: { args: { postes: [number, number][]; hauteurM: number; rayonKm: number }; reponse: CouvertureRadio };
  // The area's GeoJSON geometry, as text.
  zone_atteignable: { args: { point: [number, number]; profil: ProfilTrajet; minutes: number; eviter: [number, number][][] }; reponse: string };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesCarte {
  importer_gpx: { ids: number[]; points: number; traces: number; coupes: number };
}
