// The household: its members, its places and their rooms, the go-bags.

import type { Aucun } from "./noyau";

export type Categorie = "adulte" | "enfant" | "bebe" | "animal";

export interface Membre {
  id: number | null;
  prenom: string;
  categorie: Categorie;
  annee_naissance: number | null;
  poids_kg: number | null;
  traitements: string;
  allergies: string;
  notes: string;
  sac_verifie_le?: string | null;
  femme?: boolean;
  [cle: string]: unknown;
}

export interface Piece {
  niveau: number;
  usage: string;
  nom: string;
  dependance?: boolean;
  uid?: string;
  [cle: string]: unknown;
}

export interface Habitation {
  id: number | null;
  nom: string;
  role: "principal" | "secondaire" | "repli";
  adresse: string;
  code_postal: string;
  commune: string;
  lat?: number | null;
  lon?: number | null;
  logement: "maison" | "appartement";
  etage: number;
  espace_refuge: boolean;
  chauffage_combustion: boolean;
  groupe_electrogene: boolean;
  expositions: string[];
  notes: string;
  pieces: Piece[];
  // Set by the core when the stored plan cannot be read: the place can only be deleted.
  probleme?: string;
  // The fingerprint of the place's objects when it was listed; sent back as is,
  // it lets the core refuse a save from a form older than the objects.
  version_plan?: string;
  [cle: string]: unknown;
}

export interface ArticleDuSac {
  id: number;
  membre_id: number;
  nom: string;
  quantite: number;
  poids_g: number | null;
  poids_previsionnel_g: number | null;
  present: boolean;
  litres: number | null;
  leger: boolean;
  confie: boolean;
  [cle: string]: unknown;
}

export interface ArticleSac {
  id?: number | null;
  membre_id: number;
  nom: string;
  quantite: number;
  poids_g?: number | null;
  present: boolean;
  leger?: boolean;
  confie?: boolean;
}

export interface SacMembre {
  membre: Membre;
  tranche: string;
  articles?: ArticleDuSac[];
  poids_total_g: number;
  part_du_poids: number | null;
  verification_due: boolean;
  litres_eau: number;
  energies_dues: number;
  porteur: { id: number; prenom: string } | null;
  porteur_choisi: boolean;
  poids_confie_g: number;
  volume_l: number | null;
  leger: boolean;
  [cle: string]: unknown;
}

// One entry of a bag's recommended list (`liste_conseillee_sac`).
export interface ArticleConseille {
  nom: string;
  quantite: number;
  litres: number | null;
  poids_g: number | null;
  confie: boolean;
  nature: { eau: boolean; [cle: string]: unknown };
  dans_le_sac: boolean;
}

export interface CommandesFoyer {
  membres: { args: Aucun; reponse: Membre[] };
  enregistrer_membre: { args: { membre: Membre }; reponse: number };
  supprimer_membre: { args: { id: number }; reponse: null };
  habitations: { args: Aucun; reponse: Habitation[] };
  enregistrer_habitation: { args: { habitation: Habitation }; reponse: number };
  supprimer_habitation: { args: { id: number }; reponse: null };
  sac: { args: { membreId: number; leger: boolean }; reponse: SacMembre | null };
  liste_conseillee_sac: { args: { membreId: number; leger: boolean }; reponse: ArticleConseille[] };
  enregistrer_article_sac: { args: { article: ArticleSac }; reponse: number };
  supprimer_article_sac: { args: { id: number }; reponse: null };
  marquer_sac_verifie: { args: { membreId: number }; reponse: null };
}
