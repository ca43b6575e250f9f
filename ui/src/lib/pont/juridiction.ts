// The law files' answers (the United Kingdom's bladed articles).

import type { Aucun } from "./noyau";

// A law answer of the United Kingdom: per theme, the sheet or the absence
// that applies to the household's nation, and the agency in charge.
export interface ArticleLoi {
  reference: string;
  numero: string;
  titre?: string;
  url: string;
  url_lecture?: string;
  version: string;
  version_source?: string;
  verifie_le: string;
  texte: string;
}
export interface SujetLoi {
  juridiction: string;
  nom: string;
  theme: string;
  pratique: string;
  fiche: {
    theme: string;
    statut: "autorise" | "permis" | "interdit" | "variable";
    resume: string;
    a_reverifier?: boolean;
    motif_reverification?: string;
    adresses?: string[];
    articles: ArticleLoi[];
  } | null;
  absence: { theme: string; motif: string; a_reverifier?: boolean; adresses?: string[] } | null;
  a_reverifier: boolean;
  a_revoir: boolean;
  agence: { nom: string; url: string } | null;
}
export interface ReponseLoisUk { nation: string | null; nation_a_choisir: boolean; avertissement: string; sujets: SujetLoi[] }

export interface CommandesJuridiction {
  loi_objets_tranchants: { args: Aucun; reponse: ReponseLoisUk | null };
}
