// The installed encyclopaedia archives: their index, search and articles.

import type { Aucun } from "./noyau";

// An installed encyclopaedia archive and the state of its full-text index.
export type EtatIndexWikipedia =
  | { etat: "absent" }
  | { etat: "partiel"; fait: number; total: number }
  | { etat: "complet"; articles: number; octets: number; secondes: number };

export interface LivreWikipedia {
  fichier: string;
  titre: string;
  description: string;
  langue: string;
  date: string;
  createur: string;
  editeur: string;
  articles: number;
  octets: number;
  images: boolean;
  index: EtatIndexWikipedia;
  plein_texte_possible: boolean;
  indexation_en_cours: boolean;
}

// The indexing job's progress (event `wikipedia-indexation`).
export interface EvenementIndexation {
  fichier: string;
  fait: number;
  total: number;
  termine: boolean;
  erreur: string | null;
}

export interface TitreTrouve {
  chemin: string;
  titre: string;
  redirige_vers: string | null;
}

export interface ResultatTexteWikipedia {
  chemin: string;
  titre: string;
  extrait: string;
}

export interface ArticleWikipedia {
  chemin: string;
  titre: string;
  html: string;
  redirige_depuis: string | null;
}

export interface CommandesWikipedia {
  livres_wikipedia: { args: Aucun; reponse: LivreWikipedia[] };
  // Answers when the job ends: null, or the sentence of its failure.
  indexer_wikipedia: { args: { fichier: string }; reponse: string | null };
  arreter_indexation_wikipedia: { args: Aucun; reponse: null };
  chercher_titres_wikipedia: { args: { fichier: string; texte: string }; reponse: TitreTrouve[] };
  chercher_texte_wikipedia: { args: { fichier: string; texte: string }; reponse: ResultatTexteWikipedia[] };
  article_wikipedia: { args: { fichier: string; chemin?: string }; reponse: ArticleWikipedia };
}
