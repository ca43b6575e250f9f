// One run of a writing aid: the text shown as the core writes it (each
// message on the channel is the whole text so far), a stop that keeps what
// was on screen, and the core's refusal in the page language.
import { invoke, ouvrirCanal, phrase } from "./pont/noyau";
import type { CompteRendu } from "./pont/redaction";
import type { StatutAssistant } from "./pont/assistant";
import { tCoeurModele } from "./i18n.svelte";

// "repos" before the first run; "ecrit" while the model writes.
export type EtatRedaction = "repos" | "ecrit" | "fini" | "arrete" | "echec";

export class Redaction<R extends CompteRendu = CompteRendu> {
  etat = $state<EtatRedaction>("repos");
  texte = $state("");
  resultat = $state<R | null>(null);
  erreur = $state("");
  #arretDemande = false;

  get enCours(): boolean {
    return this.etat === "ecrit";
  }

  // `appel` runs the command with the channel's id as its `auFil`.
  async lancer(appel: (auFil: number) => Promise<R>): Promise<R | null> {
    if (this.enCours) return null;
    this.etat = "ecrit";
    this.texte = "";
    this.resultat = null;
    this.erreur = "";
    this.#arretDemande = false;
    const canal = ouvrirCanal<unknown>((m) => {
      if (this.enCours && !this.#arretDemande && typeof m === "string") this.texte = m;
    });
    try {
      const r = await appel(canal.id);
      // The answer is authoritative: a stop that came too late loses nothing.
      this.resultat = r;
      this.texte = r.texte;
      this.etat = "fini";
      return r;
    } catch (e) {
      if (this.#arretDemande) {
        this.etat = "arrete";
      } else {
        this.etat = "echec";
        this.texte = "";
        this.erreur = tCoeurModele("redaction_coeur", phrase(e));
      }
      return null;
    } finally {
      canal.fermer();
    }
  }

  // The text stays as it was when the user asked; the core ends the
  // generation at its next piece.
  async arreter(): Promise<void> {
    if (!this.enCours || this.#arretDemande) return;
    this.#arretDemande = true;
    try {
      await invoke("arreter_assistant", {});
    } catch (e) {
      this.erreur = phrase(e);
    }
  }

  effacer(): void {
    if (this.enCours) return;
    this.etat = "repos";
    this.texte = "";
    this.resultat = null;
    this.erreur = "";
  }
}

// Why a writing aid cannot run on this device, from the installation
// status (the library index, the search model, a tier with a writing
// model), or null when it can.
export function manqueAssistant(a: StatutAssistant): string | null {
  if (!a.index_present) return "index";
  if (!a.modele_recherche) return "recherche";
  if (a.palier === "extraits-seuls") return "palier";
  return null;
}
