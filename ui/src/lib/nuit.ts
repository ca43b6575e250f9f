// The night display: a red filter over the whole window, so that the
// screen does not spoil eyes used to the dark. Its strength (10 to 100 %)
// is how much of the green and blue it takes away; at 100 % only red is left.
import type { Reglages } from "./pont/parametres";

export function appliquerNuit(reglages: Reglages): void {
  const racine = document.documentElement;
  const active = reglages.nuit === true;
  racine.classList.toggle("nuit", active);
  const force = typeof reglages.intensite_nuit === "number" ? Math.min(100, Math.max(10, reglages.intensite_nuit)) : 60;
  const reste = Math.round(255 * (1 - force / 100));
  racine.style.setProperty("--filtre-nuit", `rgb(255, ${reste}, ${reste})`);
}
