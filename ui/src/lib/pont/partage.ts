// Sharing files and packs with the household's other terminals.

import type { Aucun } from "./noyau";

// A file or pack another terminal offers, as this device receives it.
export type EtatTransfert = "propose" | "en-attente" | "en-cours" | "interrompu" | "termine" | "erreur" | "refuse";
export interface Transfert {
  id: string;
  source: number;
  indicatif: string;
  genre: "fichier" | "pack";
  offre: string;
  nom: string;
  version: string;
  octets: number;
  sha256: string;
  pour: number;
  fait: number;
  // Bytes a second while it runs; 0 otherwise.
  debit: number | null;
  etat: EtatTransfert;
  erreur: string | null;
  le_ms: number;
  chemin: string | null;
  masque: boolean;
}
export interface ReglagesPartage { limite_mo: number; reception_auto: boolean }
export interface RemiseOffre { noeud: number; indicatif: string; fait: number; le_ms: number }
export interface EnvoiPartage {
  id: string;
  genre: "fichier" | "pack";
  nom: string;
  octets: number;
  pour: number;
  le_ms: number;
  remises: RemiseOffre[];
}
export interface EtatPartage {
  en_service: boolean;
  port: number;
  erreur: string | null;
  reglages: ReglagesPartage;
  receptions: Transfert[];
  envois: EnvoiPartage[];
  exports: { nom: string; octets: number; modifie_le_ms: number }[];
  dossier_recus: string;
  libre: number | null;
}
export interface PackReseau {
  source: number;
  indicatif: string;
  id: string;
  nom: string;
  version: string;
  octets: number;
  connu: boolean;
  installe: boolean;
  version_installee: string | null;
  libre: number | null;
  transfert: Transfert | null;
}

export interface CommandesPartage {
  etat_partage: { args: Aucun; reponse: EtatPartage };
  packs_reseau: { args: Aucun; reponse: PackReseau[] };
  actualiser_partage: { args: Aucun; reponse: null };
  retirer_envoi: { args: { id: string }; reponse: null };
  recevoir_transfert: { args: { id: string }; reponse: null };
  recevoir_pack_reseau: { args: { source: number; id: string }; reponse: null };
  interrompre_transfert: { args: { id: string }; reponse: null };
  abandonner_transfert: { args: { id: string }; reponse: null };
  regler_partage: { args: { reglages: ReglagesPartage }; reponse: null };
  importer_gpx_recu: { args: { id: string }; reponse: number };
  partager_export: { args: { nom: string; vers: number | null }; reponse: null };
  exporter_fichier_recu: { args: { id: string }; reponse: string };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesPartage {
  // A file offered to the household: header {nom, vers}, then the file.
  partager_fichier: null;
}
