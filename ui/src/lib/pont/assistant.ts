// The assistant: the installation status, questions and their answers.

import type { Aucun } from "./noyau";

// The assistant's tier: which models the device runs.
export type PalierAssistant = "complet" | "leger" | "minimal" | "extraits-seuls";

// The installation status (command `statut`); the pages read its assistant part.
export interface StatutAssistant {
  actif: boolean;
  modele: string | null;
  index_present: boolean;
  modele_recherche: boolean;
  wikipedia: boolean;
  palier: PalierAssistant;
  palier_auto: PalierAssistant;
  memoire_octets: number | null;
}

export interface StatutInstallation {
  chemins: { racine: string; donnees: string };
  assistant: StatutAssistant;
  fonds_de_carte: string[];
  itineraires: boolean;
  relief: boolean;
  dictee: boolean;
}

// One progress message of a question, on its `auFil` channel. A "texte"
// message is the next piece of the preview (numbers masked): keep the first
// `debut` units of the text so far and append `ajout`; `numero` counts the
// pieces from 1.
export type MorceauApercu = { etape: "texte"; numero: number; debut: number; ajout: string };
export type MessageAssistant = { etape: "chargement" | "recherche" | "redaction" } | MorceauApercu;

export interface ConversionUnite {
  original: string;
  metrique: string;
}

// An excerpt the answer was written from, under the number [n] it cites;
// the household sheet is the one whose document is "foyer".
export interface PassageReponse {
  id: number;
  numero: number;
  reference: string;
  document_id: string;
  annee: number | null;
  langue: string;
  texte: string;
  cite: boolean;
  conversions: ConversionUnite[];
  wikipedia: { fichier: string; chemin: string; copie: string } | null;
}

// A dose on which the cited documents disagree, with each document's version.
export interface EcartDose {
  sujet: string;
  versions: { document_id: string; titre: string; annee: number | null; valeurs: string[]; passages: number[] }[];
}

export interface ReponseAssistant {
  question: string;
  texte: string;
  bloquee: boolean;
  nombres_non_sources: string[];
  doses_non_sourcees: string[];
  refus: boolean;
  passages: PassageReponse[];
  modele: string;
  duree_ms: number;
  conversions: ConversionUnite[];
  equivalents: { cite: string; nom_france: string; commercialisees: number; sans_ordonnance: number; exemples: string[]; conditions: string[]; mise_a_jour: string | null }[];
  equivalents_etats_unis: { cite: string; generique: string; marques: string[]; delivrance: string; mention: string; rxcui: string | null; date_verification: string }[];
  equivalents_royaume_uni: { cite: string; nom_royaume_uni: string; remarque: string | null }[];
  reglementation_locale: string | null;
  lois_etats_unis: unknown;
  lois_royaume_uni: unknown;
  ecarts: EcartDose[];
  palier: PalierAssistant;
}

export interface CommandesAssistant {
  statut: { args: Aucun; reponse: StatutInstallation };
  // Answers when the answer is complete; its progress comes on the channel.
  demander: { args: { question: string; wikipedia: boolean; auFil: number }; reponse: ReponseAssistant };
  // Ends a running writing aid at its next piece and unloads the assistant
  // once the running answer has ended.
  arreter_assistant: { args: Aucun; reponse: null };
  // llama-server can be started (found in outils/, named or along PATH).
  programme_assistant: { args: Aucun; reponse: boolean };
}
