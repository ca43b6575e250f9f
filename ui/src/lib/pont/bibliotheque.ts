// The library: its documents and sources, search and reading, the
// household's own documents.

import type { Aucun } from "./noyau";

// One step of a document import ("demarrage", then "vecteurs" with the passages done).
export interface ProgressionImport {
  etape: string;
  fait: number;
  total: number;
}

// A library passage as read or found, with its source's reference.
export interface PassageLu {
  id: number;
  document_id: string;
  reference: string;
  page: number | null;
  langue: string | null;
  texte: string;
}

export interface ResumeDocument {
  id: string;
  titre: string;
  editeur: string;
  annee: number | null;
  langue: string;
  domaine: string;
  passages: number;
}

// One row of the sources' register, every field as text.
export interface SourceBibliotheque {
  id: string;
  titre: string;
  domaine: string;
  langue: string;
  editeur: string;
  edition: string;
  licence: string;
  conditions: string;
  redistribuable: string;
  url: string;
  date_verification: string;
  fichier: string;
  remarques: string;
}

export interface CommandesBibliotheque {
  documents: { args: Aucun; reponse: ResumeDocument[] };
  sources: { args: Aucun; reponse: SourceBibliotheque[] };
  documents_personnels: { args: Aucun; reponse: SourceBibliotheque[] };
  supprimer_document: { args: { id: string }; reponse: null };
  rechercher_bibliotheque: { args: { texte: string; document?: string }; reponse: PassageLu[] };
  lire_source: { args: { document: string; page?: number; article?: string }; reponse: PassageLu[] };
  lire_suite: { args: { document: string; passage: number }; reponse: PassageLu[] };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesBibliotheque {
  // A document of the household's: header {titre, domaine, langue, editeur, edition, remarques, nom_fichier}, then the file.
  ajouter_document: SourceBibliotheque;
}
