// What the sharing page derives from the core's records, and nothing it
// guesses: how far a transfer is, its rate and the time left (only from
// the core's `fait`, `octets` and `debit`), and the actions each state
// allows.
import type { EtatTransfert, Transfert } from "./pont/partage";

// `pour` of an offer made to every device.
export const TOUS_LES_APPAREILS = 0xffffffff;

export interface Avancement {
  // 0 to 1; null when the size is not known yet (a pack before its manifest).
  part: number | null;
  // Bytes a second and seconds left, only while the core measures a run.
  debit: number | null;
  resteS: number | null;
  // Whole seconds a running transfer has brought nothing, once that is
  // the stall's 3 s or more; null otherwise.
  immobileS: number | null;
}

// A run that brings nothing for this long is said to wait, not to flow.
export const ARRET_MS = 3000;

// `immobileMs`: how long the page has seen `fait` unchanged while it runs.
export function avancement(t: Pick<Transfert, "fait" | "octets" | "debit" | "etat">, immobileMs = 0): Avancement {
  const part = t.octets > 0 ? Math.min(1, Math.max(0, t.fait / t.octets)) : null;
  const immobileS = t.etat === "en-cours" && immobileMs >= ARRET_MS ? Math.floor(immobileMs / 1000) : null;
  // The core's rate is an average since the run began: it says nothing of a stall.
  const debit = immobileS == null && t.etat === "en-cours" && t.debit != null && Number.isFinite(t.debit) && t.debit > 0 ? t.debit : null;
  const resteS = debit != null && t.octets > 0 ? Math.max(0, t.octets - t.fait) / debit : null;
  return { part, debit, resteS, immobileS };
}

// A pack offered by another device is worth receiving unless this very
// version is already installed.
export function packARecevoir(p: { version: string; installe: boolean; version_installee: string | null }): boolean {
  return !p.installe || (p.version_installee != null && p.version_installee !== p.version);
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

// One proposal per file: the same file (same SHA-256 and size) offered by
// several devices is one line, from a device in Wi-Fi reach now when one
// is (the most recently heard of them), else from the newest offer. A file
// already being received or received is not proposed again.
export function unePropositionParFichier<T extends Pick<Transfert, "id" | "source" | "sha256" | "octets" | "etat" | "le_ms">>(
  receptions: T[],
  vusLe: Map<number, number>,
): T[] {
  const cle = (x: T) => (x.sha256 ? x.sha256.toLowerCase() + ":" + x.octets : null);
  const pris = new Set(receptions.filter((x) => x.etat !== "propose" && x.etat !== "refuse").map(cle).filter((c) => c != null));
  const meilleure = new Map<string, T>();
  const rang = (x: T): [number, number] => [vusLe.get(x.source) ?? -1, x.le_ms];
  for (const x of receptions) {
    const c = cle(x);
    if (x.etat !== "propose" || c == null) continue;
    const m = meilleure.get(c);
    const [a, b] = rang(x);
    if (!m || a > rang(m)[0] || (a === rang(m)[0] && b > m.le_ms)) meilleure.set(c, x);
  }
  return receptions.filter((x) => {
    const c = cle(x);
    if (x.etat !== "propose" || c == null) return true;
    return !pris.has(c) && meilleure.get(c)?.id === x.id;
  });
}
