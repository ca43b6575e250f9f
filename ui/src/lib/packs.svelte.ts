// The pack downloads of this run of the interface, kept apart from the
// page so that leaving it neither stops following a download nor loses
// how it ended. The core downloads one pack at a time: a pack and the
// packs that come with it (or a bundle's members) go one after the other.
import { invoke, listen, phrase } from "./pont/noyau";
import type { EstimationPack, ProgressionPack, ReprisePack, VuePack } from "./pont/packs";
import type { Installation, ProgressionInstallation } from "./pont/mises_a_jour";

export interface PackDemande {
  id: string;
  nom: string;
}

// Up to date: installed, nothing due for an update, no complement missing.
export const aJour = (p: VuePack) => p.installe && !p.a_mettre_a_jour && !p.incomplet;
// A pack that has files of its own to fetch.
export const telechargeable = (p: VuePack) => !p.bientot && !p.fonction && p.inclut.length === 0;

// What one choice downloads, in order: a bundle's members, or the pack
// and those that come with it, leaving out the packs coming soon and
// those already up to date.
export function packsDuChoix(p: VuePack, catalogue: VuePack[]): VuePack[] {
  const ids = p.inclut.length ? p.inclut : [p.id, ...p.avec];
  const retenus: VuePack[] = [];
  for (const id of ids) {
    const q = catalogue.find((x) => x.id === id);
    if (q && telechargeable(q) && (q.id === p.id || !aJour(q)) && !retenus.includes(q)) retenus.push(q);
  }
  return retenus;
}

// The estimates of several packs as one: the free space is the least one
// known (they may lie on two volumes), the rate the slowest measured.
export function additionner(estimations: EstimationPack[]): EstimationPack {
  const connus = <T>(l: (T | null)[]) => l.filter((v): v is T => v != null);
  const libres = connus(estimations.map((e) => e.libre));
  const debits = connus(estimations.map((e) => e.debit));
  return {
    octets: estimations.reduce((s, e) => s + e.octets, 0),
    reste: estimations.reduce((s, e) => s + e.reste, 0),
    telechargement: estimations.reduce((s, e) => s + e.telechargement, 0),
    reste_telechargement: estimations.reduce((s, e) => s + e.reste_telechargement, 0),
    libre: libres.length ? Math.min(...libres) : null,
    debit: debits.length ? Math.min(...debits) : null,
  };
}

// Refused before anything starts when the free space is known and smaller
// than what the packs still need once installed.
export const placeManquante = (e: EstimationPack) => e.libre != null && e.libre < e.reste;

class Telechargements {
  suite = $state<PackDemande[]>([]);
  rang = $state(0);
  enCours = $state(false);
  progression = $state<ProgressionPack | null>(null);
  installation = $state<ProgressionInstallation | null>(null);
  // The server failed the last attempt: the next one and when it comes, until bytes come again.
  reprise = $state<(ReprisePack & { fait: number }) | null>(null);
  // How the last run ended: the packs installed, then the sentence that stopped it.
  installes = $state<{ pack: PackDemande; installation: Installation }[]>([]);
  erreur = $state("");
  private suivi = false;

  // Followed from the first page that shows packs to the end of the run
  // (a download started before the page opened included).
  suivre(): void {
    if (this.suivi) return;
    this.suivi = true;
    void listen<ProgressionPack>("progression-pack", (e) => {
      if (!this.enCours || e.pack === this.suite[this.rang]?.id) {
        this.progression = e;
        if (this.reprise && e.fait > this.reprise.fait) this.reprise = null;
      }
    });
    void listen<ReprisePack>("reprise-pack", (e) => {
      if (!this.enCours || e.pack === this.suite[this.rang]?.id) this.reprise = { ...e, fait: this.progression?.fait ?? 0 };
    });
    // The same event tells an update package's installation: only the
    // installation of a pack of this run is taken here.
    void listen<ProgressionInstallation>("progression-mise-a-jour", (e) => {
      if (this.enCours) this.installation = e;
    });
  }

  async lancer(packs: PackDemande[]): Promise<void> {
    if (this.enCours || packs.length === 0) return;
    this.suivre();
    this.suite = packs;
    this.installes = [];
    this.erreur = "";
    this.enCours = true;
    try {
      for (let i = 0; i < packs.length; i++) {
        this.rang = i;
        this.progression = null;
        this.installation = null;
        this.reprise = null;
        const installation = await invoke("telecharger_pack", { id: packs[i].id });
        // Its last report may come after the answer: an installed pack came whole.
        const p = this.progression as ProgressionPack | null;
        if (p && p.pack === packs[i].id) this.progression = { ...p, fait: p.total };
        this.installes = [...this.installes, { pack: packs[i], installation }];
      }
    } catch (e) {
      this.erreur = phrase(e);
    } finally {
      this.enCours = false;
      this.reprise = null;
    }
  }

  // The running download stops on its own and answers with its sentence.
  async annuler(): Promise<void> {
    await invoke("annuler_telechargement_pack", {});
  }
}

export const telechargements = new Telechargements();
