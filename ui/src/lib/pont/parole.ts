// Speech: dictation into the fields and the natural voice reading aloud.

import type { Aucun } from "./noyau";

// The natural voice's reading: the passage being heard, its end, its failure.
export type EvenementVoix =
  | { type: "passage"; lecture: number; rang: number }
  | { type: "fin"; lecture: number }
  | { type: "erreur"; lecture: number; message: string };

export interface CommandesParole {
  commencer_dictee: { args: Aucun; reponse: null };
  terminer_dictee: { args: Aucun; reponse: string };
  annuler_dictee: { args: Aucun; reponse: null };
  voix_naturelle: { args: Aucun; reponse: boolean };
  parler_voix_naturelle: {
    // Without a speed or a voice the device settings' are taken.
    args: { lecture: number; morceaux: string[]; debut: number; vitesse?: number; voix?: number; langue: string };
    reponse: null;
  };
  taire_voix_naturelle: { args: Aucun; reponse: null };
  session_lecture_systeme: { args: { active: boolean }; reponse: null };
}
