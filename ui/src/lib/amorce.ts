// The page's first commands, sent as soon as this small module runs: the
// rest of the interface's code takes longer to read than they take to
// answer, and the first screen waits on both. It imports nothing that
// holds texts, so that nothing else is read before they leave (the
// bridge's types go at build time); App picks up their answers.
import { langueDepuisReglage } from "./langue";
import type { EtatVerrou } from "./pont/verrou";
import type { Reglages } from "./pont/parametres";
import type { TerritoireFoyer } from "./pont/territoire";

interface PontBrut {
  invoke(nom: string, args: unknown): Promise<unknown>;
  listen(evenement: string, gestionnaire: (e: { payload: unknown }) => void): Promise<unknown>;
}

const pont = (window as unknown as { tarvik?: PontBrut }).tarvik;

// Territory changes that come before App follows them wait here, in order.
let suivant: ((charge: TerritoireFoyer) => void) | null = null;
const recus: TerritoireFoyer[] = [];

export interface Demarrage {
  reglages: Reglages;
  verrou: EtatVerrou;
}

// The territory followed, the device settings and the lock, asked for at
// once: the page's code holds its thread while it is read, and answers
// that wait on each other would wait on it too. The core is told the
// language the settings give (before the household is open, from the
// system's locale); the lock's answer names no text. Null without the bridge.
export const demarrage: Promise<Demarrage> | null = pont
  ? (async () => {
      const ecoute = pont.listen("territoire", (e) => {
        const charge = e.payload as TerritoireFoyer;
        if (suivant) suivant(charge);
        else recus.push(charge);
      });
      const reglages = pont.invoke("lire_appareil", {}) as Promise<Reglages>;
      const verrou = pont.invoke("etat_verrou", {}) as Promise<EtatVerrou>;
      const langueDite = reglages.then((r) => {
        const choisie = r.langue;
        const langue = langueDepuisReglage(typeof choisie === "string" ? choisie : null, navigator.language);
        return pont.invoke("definir_langue", { langue: langue === "fr" ? "fr" : "en" });
      });
      await Promise.all([ecoute, langueDite]);
      return { reglages: await reglages, verrou: await verrou };
    })()
  : null;
// Answered by App when it starts, not here: no rejection is left unhandled.
demarrage?.catch(() => {});

export function suivreTerritoire(gestionnaire: (charge: TerritoireFoyer) => void): void {
  suivant = gestionnaire;
  for (const charge of recus.splice(0)) gestionnaire(charge);
}
