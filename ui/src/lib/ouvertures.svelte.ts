// The files and links the system opened the application with. The core
// queues them until the interface takes them: once the household is open,
// on the event `ouverture`, and on the page's own "tarvik-ouverture".
import { invoke, phrase } from "./pont/noyau";
import type { Ouverture } from "./pont/ouvertures";
import { t } from "./i18n.svelte";

export interface ArchiveOuverte {
  nom: string;
  octets: Uint8Array;
}

class Ouvertures {
  // A backup file waiting for the restore form of the settings page.
  archive = $state<ArchiveOuverte | null>(null);
  // What could not be done with an entry, under its title.
  message = $state<{ titre: string; texte: string } | null>(null);

  private enCours: Promise<void> | null = null;

  // `aller` opens a page of the frame.
  prendre(aller: (page: string) => void): Promise<void> {
    // One taking at a time: an event during a taking waits for it.
    const suite = (this.enCours ?? Promise.resolve()).then(() => this.traiter(aller));
    this.enCours = suite.catch(() => {});
    return suite;
  }

  private async traiter(aller: (page: string) => void) {
    let entrees: Ouverture[];
    try {
      entrees = await invoke("prendre_ouvertures", {});
    } catch (e) {
      this.message = { titre: t("ouvertures.prise_impossible"), texte: phrase(e) };
      return;
    }
    for (const o of entrees) {
      if (o.genre === "lien") {
        this.lien(o.lien ?? "", aller);
        continue;
      }
      try {
        if (o.genre === "sauvegarde") {
          this.archive = { nom: o.nom, octets: await invoke("lire_ouverture", { id: o.id }) };
          aller("parametres");
        } else {
          this.message = { titre: t("ouvertures.echec_titre", { nom: o.nom }), texte: t("ouvertures.gpx_indisponible") };
        }
      } catch (e) {
        this.message = { titre: t("ouvertures.echec_titre", { nom: o.nom }), texte: phrase(e) };
      } finally {
        // Handled or refused, the core may drop the file's path.
        await invoke("oublier_ouverture", { id: o.id }).catch(() => {});
      }
    }
  }

  private lien(lien: string, aller: (page: string) => void) {
    if (/^tarvik:\/\/module\/?$/i.test(lien)) {
      aller("parametres");
      return;
    }
    this.message = { titre: t("ouvertures.lien_titre"), texte: t("ouvertures.lien_indisponible") };
  }
}

export const ouvertures = new Ouvertures();
