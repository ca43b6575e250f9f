// The sealed household journal: its entries, the check of its chains, the
// author of this device's changes.

import type { Aucun, Json } from "./noyau";

// The household journal: one change, and the check of every device's chain.
export interface EntreeJournal {
  id: number;
  le_ms: number;
  appareil: number;
  local: boolean;
  auteur: number | null;
  auteur_nom: string;
  sujet: string;
  sujet_uid: string | null;
  action: "ajout" | "modification" | "retrait";
  avant: Json;
  apres: Json;
  scellee: boolean;
  // The device's name in the household record; null for one never met.
  nom_appareil: string | null;
}
export interface FiltreJournal { limite?: number; avant_le_ms?: number; avant_id?: number }
export interface ChaineJournal {
  appareil: number;
  local: boolean;
  entrees: number;
  dernier_rang: number;
  manquantes: number;
  rompue_au_rang: number | null;
  nom_appareil: string | null;
}
export interface VerificationJournal { entrees: number; non_scellees: number; chaines: ChaineJournal[]; intact: boolean }

export interface CommandesJournal {
  journal: { args: { filtre: FiltreJournal }; reponse: EntreeJournal[] };
  verifier_journal: { args: Aucun; reponse: VerificationJournal };
  auteur_journal: { args: Aucun; reponse: number | null };
  definir_auteur_journal: { args: { membreId: number | null }; reponse: null };
}
