// The commands over what the system opened the application with.

import type { Aucun } from "./noyau";

// A file or link the system opened the application with.
export interface Ouverture {
  id: string;
  genre: "lien" | "sauvegarde" | "gpx";
  nom: string;
  lien?: string;
}

export interface CommandesOuvertures {
  prendre_ouvertures: { args: Aucun; reponse: Ouverture[] };
  lire_ouverture: { args: { id: string }; reponse: Uint8Array };
  oublier_ouverture: { args: { id: string }; reponse: null };
}
