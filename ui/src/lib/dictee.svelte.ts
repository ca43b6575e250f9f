// Dictation into a text field: one recording at a time for the whole
// interface, owned by the field that started it. The field shows the level
// the core sends ("niveau-dictee"), the seconds left before the core's
// two-minute cap, and the core's failure sentence as it stands.
import { invoke, listen, phrase } from "./pont/noyau";

export const SECONDES_MAX_DICTEE = 120;

type Etape = "repos" | "ecoute" | "transcription";

class Dictee {
  // statut.dictee: null until asked.
  disponible = $state<boolean | null>(null);
  etape = $state<Etape>("repos");
  // The field holding the recording, or the last failure.
  proprietaire = $state<symbol | null>(null);
  niveau = $state(0);
  restant = $state(SECONDES_MAX_DICTEE);
  erreur = $state("");
  private demande: Promise<void> | null = null;
  private arreterNiveau: (() => void) | null = null;
  private minuterie: ReturnType<typeof setInterval> | null = null;
  private debut = 0;
  // The start under way: a stop or a cancel waits for the microphone to be open.
  private ouverture: Promise<boolean> | null = null;

  // Asks the core once whether a recogniser and a model are installed.
  verifier(): void {
    if (this.disponible !== null || this.demande) return;
    // A failed question is asked again by the next field that appears.
    this.demande = invoke("statut", {})
      .then((s) => void (this.disponible = s.dictee === true))
      .catch(() => {})
      .finally(() => (this.demande = null));
  }

  occupe(): boolean {
    return this.etape !== "repos";
  }

  // Starts a recording for `champ`; false when it could not (the failure
  // sentence is then shown by that field).
  async commencer(champ: symbol, surFin: () => void): Promise<boolean> {
    if (this.etape !== "repos") return false;
    this.proprietaire = champ;
    this.erreur = "";
    this.niveau = 0;
    this.restant = SECONDES_MAX_DICTEE;
    this.etape = "ecoute";
    this.arreterNiveau = await listen<number | null>("niveau-dictee", (n) => {
      if (this.proprietaire === champ && this.etape === "ecoute") this.niveau = typeof n === "number" ? n : 0;
    });
    const ouverture = invoke("commencer_dictee", {});
    this.ouverture = ouverture.then(() => true, () => false);
    try {
      await ouverture;
    } catch (e) {
      this.nettoyer();
      this.etape = "repos";
      this.erreur = phrase(e);
      return false;
    } finally {
      this.ouverture = null;
    }
    if (this.etape !== "ecoute") return false;  // stopped or cancelled while the microphone opened
    this.debut = Date.now();
    // The core keeps two minutes at most: the field stops there by itself.
    this.minuterie = setInterval(() => {
      this.restant = Math.max(0, SECONDES_MAX_DICTEE - Math.floor((Date.now() - this.debut) / 1000));
      if (this.restant === 0) surFin();
    }, 250);
    return true;
  }

  // Stops and transcribes; the text heard, or null with the failure shown.
  async terminer(champ: symbol): Promise<string | null> {
    if (this.proprietaire !== champ || this.etape !== "ecoute") return null;
    this.nettoyer();
    this.etape = "transcription";
    if ((await this.ouverture) === false) return null;  // its failure is shown
    try {
      return await invoke("terminer_dictee", {});
    } catch (e) {
      this.erreur = phrase(e);
      return null;
    } finally {
      this.etape = "repos";
    }
  }

  // Stops and forgets: the field stays as it was.
  async annuler(champ: symbol): Promise<void> {
    if (this.proprietaire !== champ || this.etape !== "ecoute") return;
    this.nettoyer();
    this.etape = "repos";
    this.erreur = "";
    await this.ouverture;
    try {
      await invoke("annuler_dictee", {});
    } catch {
      // Nothing was kept either way.
    }
  }

  // A field going away takes its recording with it.
  abandonner(champ: symbol): void {
    if (this.proprietaire !== champ) return;
    if (this.etape === "ecoute") void this.annuler(champ);
    this.proprietaire = null;
    this.erreur = "";
  }

  private nettoyer(): void {
    this.arreterNiveau?.();
    this.arreterNiveau = null;
    if (this.minuterie) clearInterval(this.minuterie);
    this.minuterie = null;
    this.niveau = 0;
  }
}

export const dictee = new Dictee();

// The text heard, put where the caret was: a space between it and words on
// either side, the caret after it.
export function inserer(valeur: string, debut: number, fin: number, texte: string): { valeur: string; curseur: number } {
  const avant = valeur.slice(0, debut);
  const apres = valeur.slice(fin);
  const propre = texte.trim();
  const gauche = avant !== "" && !/\s$/.test(avant) ? " " : "";
  const droite = apres !== "" && !/^[\s.,;:!?)]/.test(apres) ? " " : "";
  const insere = gauche + propre + droite;
  return { valeur: avant + insere + apres, curseur: avant.length + gauche.length + propre.length };
}

// The shortcut that starts and stops dictation in the field holding the focus.
export const estRaccourciDictee = (e: KeyboardEvent): boolean =>
  e.altKey && e.shiftKey && !e.ctrlKey && !e.metaKey && e.code === "KeyD";

// An id for a dictated field's label to name it by (its controls sit
// beside it, outside the label).
let champsDictes = 0;
export const idChampDicte = (): string => "champ-dicte-" + ++champsDictes;
