// What the sharing page derives from the core's records, and nothing it
// guesses: how far a transfer is, its rate and the time left (only from
// the core's `fait`, `octets` and `debit`), and the actions each state
// allows.
import type { EtatTransfert, Transfert } from "./pont";

// `pour` of an offer made to every device.
export const TOUS_LES_APPAREILS = 0xffffffff;

export interface Avancement {
  // 0 to 1; null when the size is not known yet (a pack before its manifest).
  part: number | null;
  // Bytes a second and seconds left, only while the core measures a run.
  debit: number | null;
  resteS: number | null;
}

export function avancement(t: Pick<Transfert, "fait" | "octets" | "debit" | "etat">): Avancement {
  const part = t.octets > 0 ? Math.min(1, Math.max(0, t.fait / t.octets)) : null;
  const debit = t.etat === "en-cours" && t.debit != null && Number.isFinite(t.debit) && t.debit > 0 ? t.debit : null;
  const resteS = debit != null && t.octets > 0 ? Math.max(0, t.octets - t.fait) / debit : null;
  return { part, debit, resteS };
}

export type ActionTransfert = "recevoir" | "refuser" | "interrompre" | "reprendre" | "abandonner" | "exporter" | "importer_gpx" | "masquer";

// One set of buttons per state. A refused offer can still be taken; a
// finished file can be copied into the exports and, as GPX, onto the map.
export function actionsTransfert(t: Pick<Transfert, "etat" | "genre" | "nom">): ActionTransfert[] {
  const parEtat: Record<EtatTransfert, ActionTransfert[]> = {
    propose: ["recevoir", "refuser"],
    "en-attente": ["interrompre"],
    "en-cours": ["interrompre"],
    interrompu: ["reprendre", "abandonner"],
    erreur: ["reprendre", "abandonner"],
    refuse: ["recevoir", "masquer"],
    termine: t.genre === "fichier" ? ["exporter", "masquer"] : ["masquer"],
  };
  const actions = [...(parEtat[t.etat] ?? [])];
  if (t.etat === "termine" && t.genre === "fichier" && /\.gpx$/i.test(t.nom)) actions.splice(1, 0, "importer_gpx");
  return actions;
}

// A node as the core names one it has no call sign for.
export const noeudHex = (n: number): string => "!" + (n >>> 0).toString(16).padStart(8, "0");
