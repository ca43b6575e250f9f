// Radio listening: the audio inputs and the log of heard transmissions.

import type { Aucun } from "./noyau";

// One heard radio transmission of the listening log; `audio` names the
// kept recording, when recordings are kept.
export interface Transmission {
  debut_ms: number;
  duree_ms: number;
  canal: string;
  texte: string;
  audio: string | null;
}
export interface NiveauEcoute {
  niveau: number | null;
  emission: boolean;
  en_attente: number;
}

export interface CommandesEcoute {
  entrees_audio: { args: Aucun; reponse: string[] };
  etat_ecoute: { args: Aucun; reponse: { disponible: boolean; active: boolean } };
  commencer_ecoute: { args: Aucun; reponse: null };
  arreter_ecoute: { args: Aucun; reponse: null };
  journal_radio: { args: { limite: number }; reponse: Transmission[] };
  effacer_journal_radio: { args: Aucun; reponse: null };
}
