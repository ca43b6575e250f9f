// The lock code, the duress code and the encryption of the data folders.

import type { Aucun } from "./noyau";

export interface EtatVerrou {
  actif: boolean;
  contrainte: boolean;
  attente_s: number;
  // A damaged lock record: choose a new code, or nothing can check a code.
  probleme: "verrou_endommage" | "verrou_sans_garant" | null;
}

export type IssueDeverrouillage =
  | { issue: "ouvert" }
  | { issue: "refuse"; attente_s: number }
  | { issue: "efface" };

export interface EtatChiffrement {
  actif: boolean;
  protection: string | null;
  foyer_chiffre: boolean;
  documents_chiffres: boolean;
  radio_chiffree: boolean;
  recus_chiffres: boolean;
  parametres_chiffres: boolean;
  migration: { en_cours: boolean; etape: string | null };
  [cle: string]: unknown;
}

export interface CommandesVerrou {
  etat_verrou: { args: Aucun; reponse: EtatVerrou };
  definir_code_verrou: { args: { actuel?: string; nouveau: string }; reponse: null };
  definir_code_contrainte: { args: { actuel: string; contrainte: string | null }; reponse: null };
  deverrouiller: { args: { code: string }; reponse: IssueDeverrouillage };
  etat_chiffrement: { args: Aucun; reponse: EtatChiffrement };
}
