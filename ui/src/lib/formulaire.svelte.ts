// What every page of household records shares: the load, the action that
// reloads and says it is done, the confirmation before a destruction, and
// the reload when rows arrive from another device (event `foyer-maj`).
// A page keeps only its own fields and layout.
import { listen, phrase } from "./pont/noyau";

export interface Demande {
  titre: string;
  texte: string;
  confirmer: string;
  action: () => Promise<unknown>;
  reussite: string;
}

export class Formulaire {
  erreur = $state("");
  info = $state("");
  occupe = $state(false);
  demande = $state<Demande | null>(null);
  // True once a first load has answered: until then a page says nothing is there.
  pret = $state(false);

  constructor(private readonly lire: () => Promise<void>) {}

  // The sentence of the last failed load, cleared by the next load that
  // answers (an action's own error stays until the next action).
  private erreurDeChargement = "";

  async charger(): Promise<void> {
    try {
      await this.lire();
      this.pret = true;
      if (this.erreurDeChargement && this.erreur === this.erreurDeChargement) this.erreur = "";
      this.erreurDeChargement = "";
    } catch (e) {
      this.erreur = this.erreurDeChargement = phrase(e);
    }
  }

  // Loads now and again on each household update and on each of the
  // other events named (`territoire` for a page that follows the
  // territory); answers the clean-up that onMount hands back to Svelte.
  monter(...autres: string[]): () => void {
    const arrets: (() => void)[] = [];
    let fini = false;
    void this.charger();
    for (const evenement of ["foyer-maj", ...autres])
      void listen(evenement, () => void this.charger()).then((a) => (fini ? a() : arrets.push(a)));
    return () => {
      fini = true;
      for (const a of arrets) a();
    };
  }

  effacer(): void {
    this.erreur = "";
    this.info = "";
  }

  // A form opened at a row of a long list keeps the last success line:
  // taking it away would move the rows under the reader's eyes.
  effacerErreur(): void {
    this.erreur = "";
  }

  // Runs one action, reloads (unless the action redraws what it changed
  // itself), and shows its success or its error sentence.
  async executer(action: () => Promise<unknown>, reussite: string, recharger = true): Promise<boolean> {
    this.effacer();
    this.occupe = true;
    try {
      await action();
      if (recharger) await this.lire();
      this.info = reussite;
      return true;
    } catch (e) {
      this.erreur = phrase(e);
      return false;
    } finally {
      this.occupe = false;
    }
  }

  // Asks first; the action runs only once confirmed.
  demander(d: Demande): void {
    this.demande = d;
  }

  confirmer(): void {
    const d = this.demande;
    this.demande = null;
    if (d) void this.executer(d.action, d.reussite);
  }
}

// An emptied number field reads as null, never as 0.
export const nombreOuNul = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
// An emptied text or date field reads as null.
export const texteOuNul = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);
