// Downloading data packs, and the places where packs are kept.

import type { Aucun } from "./noyau";
import type { Installation } from "./mises_a_jour";

// Data packs: the catalogue of the household's territory with each pack's
// state on this device, and the device kits.
export interface VuePack {
  id: string;
  nom: string;
  categorie: string;
  resume: string;
  contenu: string[];
  octets: number;
  gratuit: boolean;
  temoins: string[];
  complements: string[];
  inclut: string[];
  avec: string[];
  fonction: boolean;
  memoire_min_go: number | null;
  bientot: boolean;
  composant: boolean;
  retire: boolean;
  themes: string[];
  territoire?: string;
  aussi?: string[];
  installe: boolean;
  en_cours: boolean;
  telecharge: number;
  libre: number | null;
  a_mettre_a_jour: boolean;
  incomplet: boolean;
}
export interface TerminalPack {
  id: string;
  nom: string;
  resume: string;
  contenu: string[];
  liens: { libelle: string; adresse: string }[];
  territoire?: string;
}
export interface CataloguePacks { serveur: string; packs: VuePack[]; terminaux: TerminalPack[] }
export interface EstimationPack {
  octets: number;
  reste: number;
  telechargement: number;
  reste_telechargement: number;
  libre: number | null;
  debit: number | null;
}
// Event `progression-pack`; `fichier` is empty on a download's first and last event.
export interface ProgressionPack { pack: string; fichier: string; fait: number; total: number }
// Event `reprise-pack`: an attempt at a file failed; attempt `essai` of `sur` comes in `dans_secondes`.
export interface ReprisePack { pack: string; fichier: string; essai: number; sur: number; dans_secondes: number }

export interface EmplacementsStockage {
  interne: string | null;
  cartes: string[];
  choisie: string | null;
  choisie_absente: boolean;
  indisponible: string;
}

export interface CommandesPacks {
  catalogue_packs: { args: Aucun; reponse: CataloguePacks };
  estimer_telechargement_pack: { args: { id: string }; reponse: EstimationPack };
  telecharger_pack: { args: { id: string }; reponse: Installation };
  annuler_telechargement_pack: { args: Aucun; reponse: null };
  emplacements_stockage: { args: Aucun; reponse: EmplacementsStockage };
  choisir_emplacement_packs: { args: { carte?: string }; reponse: unknown };
  importer_pack: { args: Aucun; reponse: null };
}
