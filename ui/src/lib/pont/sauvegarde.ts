// Backups: their state, making one, restoring one from its file.

import { type Aucun, phrase } from "./noyau";

export interface SauvegardeRestauree {
  cree_le: string;
  documents: number | null;
  fichiers: number;
}

export interface EtatSauvegarde {
  disponible: boolean;
  derniere: string | null;
  documents: number;
  octets_documents: number;
}

export interface SauvegardeCreee {
  chemin: string;
  octets: number;
  cree_le: string;
}

export interface CommandesSauvegarde {
  etat_sauvegarde: { args: Aucun; reponse: EtatSauvegarde };
  creer_sauvegarde: { args: { phrase: string; documents: boolean }; reponse: SauvegardeCreee };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesSauvegarde {
  restaurer_sauvegarde: SauvegardeRestauree;
}
