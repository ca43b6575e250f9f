// The device's and the household's settings, the interface language and
// the erasing of personal data.

import type { Aucun, Json } from "./noyau";

export type Reglages = { [cle: string]: Json };

export interface CommandesParametres {
  definir_langue: { args: { langue: string }; reponse: null };
  lire_appareil: { args: Aucun; reponse: Reglages };
  enregistrer_appareil: { args: { valeur: Reglages }; reponse: null };
  lire_parametres: { args: Aucun; reponse: Reglages };
  enregistrer_parametres: { args: { valeur: Reglages }; reponse: null };
  effacer_donnees_personnelles: { args: { confirmation: string }; reponse: unknown };
}
