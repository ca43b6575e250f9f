// The places' objects: the catalogue, objects and their photos and access,
// the objects' settings and targets, expiry dates, the cellar.

import type { Aucun } from "./noyau";

// One household object as `objets` lists it (46 keys; those the pages read).
export interface Objet {
  id: number | null;
  habitation_id: number;
  piece_uid: string;
  contenant_id: number | null;
  genre: string;
  nom: string;
  quantite: number;
  x: number | null;
  y: number | null;
  etiquettes: string[];
  notes: string;
  marque: string;
  modele: string;
  numero_serie: string;
  acquis_le: string | null;
  mis_en_service_le: string | null;
  peremption: string | null;
  retire_le?: string | null;
  motif_retrait?: string;
  photo?: boolean;
  format: string;
  entretien_mois: number | null;
  entretien_le: string | null;
  etat_achat: "" | "neuf" | "occasion";
  garantie_mois: number | null;
  prix: number | null;
  vendeur: string;
  notice: string;
  garantie_jusquau?: string | null;
  prochain_entretien?: string | null;
  peremption_estimee?: string | null;
  a_remplacer_le?: string | null;
  [cle: string]: unknown;
}

export interface FormatCatalogue {
  cle: string;
  poids_g: number;
  kcal: number | null;
  volume_l: number | null;
  conservation_mois: number | null;
}

export interface GenreCatalogue {
  genre: string;
  famille: string;
  pieces: string[];
  perissable: boolean;
  entretien: { geste: string; mois: number; fiche: number | null }[];
  formats: FormatCatalogue[];
  vrac: boolean;
  materiel: boolean;
  achete: boolean;
  [cle: string]: unknown;
}

// A counted-down line of a place's reserve.
export interface LienInventaire {
  habitation_id: number;
  genre: string;
  format: string;
}

export interface PeremptionObjet {
  objet_id: number;
  habitation_id: number;
  lieu: string;
  piece_uid: string;
  piece_nom: string;
  piece_usage: string;
  genre: string;
  nom: string;
  quantite: number;
  peremption: string;
  estimee: boolean;
  jours_restants: number;
}

export interface ReglageObjet {
  genre: string;
  format: string;
  poids_g: number | null;
  kcal: number | null;
  volume_l: number | null;
  notes: string;
}

export interface ObjectifObjet {
  habitation_id: number;
  genre: string;
  format: string;
  quantite: number;
}

export interface ObjectifManquant {
  habitation_id: number;
  genre: string;
  format: string;
  objectif: number;
  possede: number;
}

export interface AccesObjet {
  objet_id: number;
  cles: string;
  code: string;
  pose: string;
  contenu: string;
}

export interface Vin {
  id: number | null;
  domaine: string;
  cuvee: string;
  appellation: string;
  region: string;
  couleur: string;
  millesime: number | null;
  contenance_cl: number;
  notes: string;
}

export interface LotCave {
  id: number | null;
  vin_id: number | null;
  habitation_id: number;
  piece_uid: string;
  emplacement: string;
  entrees: number;
  entre_le: string | null;
  provenance: string;
  prix: number | null;
  boire_de: number | null;
  boire_a: number | null;
  apogee: number | null;
  notes: string;
  restantes: number;
  statut: string;
}

export interface Cave {
  vins: (Vin & { [cle: string]: unknown })[];
  lots: LotCave[];
  indicateurs: {
    bouteilles: number;
    references: number;
    a_boire: number;
    apogee: number;
    a_finir: number;
    trop_jeunes: number;
    passees: number;
    sans_periode: number;
    valeur: number;
  };
  [cle: string]: unknown;
}

export interface CommandesObjets {
  objets: { args: { habitationId?: number; retires?: boolean; limite?: number }; reponse: Objet[] };
  enregistrer_objet: { args: { objet: Objet }; reponse: number };
  deplacer_objet: { args: { id: number; habitationId: number; pieceUid: string; x?: number | null; y?: number | null }; reponse: Objet };
  ranger_objet_dans_sac: { args: { objetId: number; membreId: number; quantite: number }; reponse: number };
  retirer_objet: { args: { id: number; motif: string }; reponse: Objet };
  remettre_objet: { args: { id: number }; reponse: null };
  catalogue_objets: { args: Aucun; reponse: GenreCatalogue[] };
  reglages_objets: { args: Aucun; reponse: ReglageObjet[] };
  regler_objet: { args: { reglage: ReglageObjet }; reponse: null };
  objectifs_objets: { args: { habitationId?: number }; reponse: ObjectifObjet[] };
  definir_objectif: { args: { objectif: ObjectifObjet }; reponse: null };
  objectifs_manquants: { args: Aucun; reponse: ObjectifManquant[] };
  acces_objet: { args: { objetId: number }; reponse: AccesObjet };
  enregistrer_acces_objet: { args: { acces: AccesObjet }; reponse: null };
  supprimer_photo_objet: { args: { objetId: number }; reponse: null };
  photo_objet: { args: { objetId: number }; reponse: Uint8Array };
  peremptions_lieux: { args: { jours: number }; reponse: PeremptionObjet[] };
  exporter_inventaire_assurance: { args: { nom: string; lignes: string[][]; separateur: string }; reponse: string };
  consommer_reserve: { args: { case: LienInventaire; quantite: number }; reponse: unknown[] };
  cave: { args: { habitationId?: number; vides?: boolean }; reponse: Cave };
  entrer_en_cave: { args: { entree: { vin: Partial<Vin>; lot: Partial<LotCave> } }; reponse: number };
  sortir_de_cave: { args: { sortie: { lot_id: number; bouteilles: number; motif: string; le?: string | null; note?: string } }; reponse: number };
  supprimer_lot_cave: { args: { lotId: number }; reponse: null };
  // Per place, its overdue and coming deadlines.
  alertes_sites: { args: Aucun; reponse: { habitation_id: number; retards: number; proches: number }[] };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesObjets {
  definir_photo_objet: null;
}
