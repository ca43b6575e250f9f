// Stock articles and consumptions read from a typed or dictated sentence.

import type { LienInventaire } from "./objets";

// A stock article read from a typed or dictated sentence: any field may be missing.
export interface ArticleDicte {
  categorie: string | null;
  nom: string | null;
  quantite: number | null;
  unite: string | null;
  litres_par_unite: number | null;
  emplacement: string | null;
  peremption: string | null;
}

// The same article once the language model filled its empty fields, with
// the fields it filled and those whose value it refused.
export interface ArticleComplete {
  article: ArticleDicte;
  completes: string[];
  ecartes: string[];
}

export interface ConsommationReconnue {
  article_id: number | null;
  inventaire: LienInventaire | null;
  nom: string;
  designation: string;
  categorie: string;
  quantite: number;
  unite: string;
  disponible: number;
  peremption: string | null;
  extrait: string;
}

export interface ConsommationsDictees {
  reconnues: ConsommationReconnue[];
  incomprises: string[];
}

export interface CommandesSaisieVocale {
  interpreter_article_dicte: { args: { texte: string; emplacements: string[]; aujourdHui: string }; reponse: ArticleDicte };
  completer_article_dicte: { args: { texte: string; article: ArticleDicte; aujourdHui: string }; reponse: ArticleComplete };
  interpreter_consommations_dictees: { args: { texte: string; aujourdHui: string }; reponse: ConsommationsDictees };
}
