// Updates: packages from a folder, what is installed, and the program's own
// version.

import type { Aucun } from "./noyau";

// Event `progression-mise-a-jour`, while a package's or a pack's files are put in place.
export interface ProgressionInstallation { fichier: string; fait: number; total: number }
export interface Installation { le: number; nom: string; version: string; fichiers: number; octets: number }

// An update package found in a folder, as examined before anything is installed.
export interface PaquetTrouve {
  dossier: string;
  manifeste: {
    format: number;
    nom: string;
    version: string;
    publie_le: string | null;
    notes: string | null;
    fichiers: { chemin: string; octets: number; sha256: string }[];
  };
  fichiers: { chemin: string; octets: number; action: "ajout" | "remplacement" }[];
  octets: number;
  signature: "valide" | "absente" | "invalide";
  signataire: string | null;
  probleme: string | null;
}
export interface ComposantInstalle {
  categorie: string;
  nom: string;
  chemin: string;
  present: boolean;
  octets: number;
  modifie_le: number | null;
}
export interface InventaireDonnees { version: string; composants: ComposantInstalle[]; historique: Installation[] }
// The program's own update (plugin `versions`, event "tarvik-version-ordinateur").
export type EtapeVersion =
  | "inconnu" | "manuelle" | "a-jour" | "disponible" | "indisponible" | "telechargement" | "prete" | "installation" | "echec";
export interface EtatVersion {
  etat: EtapeVersion;
  version: string | null;
  fait: number;
  total: number;
  message: string | null;
  verifie_le_ms: number;
}

export interface CommandesMisesAJour {
  rechercher_mises_a_jour: { args: { dossier: string | null }; reponse: PaquetTrouve[] };
  installer_mise_a_jour: { args: { dossier: string }; reponse: Installation };
  inventaire: { args: Aucun; reponse: InventaireDonnees };
  // The publishers this build trusts; none, and nothing signed installs.
  editeurs_de_confiance: { args: Aucun; reponse: string[] };
  "plugin:versions|etat": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|verifier": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|telecharger": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|installer": { args: Aucun; reponse: EtatVersion };
}
