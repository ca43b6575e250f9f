// The device plugins: Bluetooth, the system's folder chooser and file
// manager, the system's browser.

import type { Aucun } from "./noyau";

export interface EtatBluetooth { disponible: boolean; allume: boolean; connecte: boolean }
export interface ModuleBluetooth { id: string; nom: string; rssi: number | null; appaire: boolean | null }

export interface CommandesPlugins {
  "plugin:bluetooth|etat": { args: Aucun; reponse: EtatBluetooth };
  rechercher_modules_bluetooth: { args: Aucun; reponse: ModuleBluetooth[] };
  // The folder chooser over the window: the folder, or null when closed without one.
  "plugin:systeme|choisir_dossier": { args: Aucun; reponse: string | null };
  // Shows a file of the exports folder in the file manager.
  "plugin:systeme|reveler": { args: { chemin: string }; reponse: null };
  // Opens an https address in the system's browser.
  "plugin:terrain|ouvrir_lien": { args: { adresse: string }; reponse: null };
}
