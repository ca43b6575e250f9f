// The device's own position as the page reports it to the core: a reading
// of the location watch when it moved 15 m or more, or 5 s or more after
// the last report; and, while no report followed, the newest reading again
// every 45 s with speed 0, as long as that reading is less than 90 s old.
// The core stamps each report with the time it receives it, so a reading
// sent again without end would stay a fresh device position for ever.

export interface LectureAppareil {
  latitude: number;
  longitude: number;
  altitudeM: number | null;
  precisionM: number | null;
  vitesseMs: number | null;
  capDeg: number | null;
  // When the reading was taken (ms since the epoch), not when it came.
  le_ms: number;
}
export type PositionSignalee = Omit<LectureAppareil, "le_ms">;

export const PAS_SIGNALEMENT_MS = 5_000;
export const DEPLACEMENT_SIGNALE_M = 15;
export const RELANCE_MS = 45_000;
export const AGE_MAX_RELANCE_MS = 90_000;

export interface Minuterie {
  maintenant(): number;
  programmer(action: () => void, ms: number): unknown;
  annuler(minuterie: unknown): void;
}
const minuterieFenetre: Minuterie = {
  maintenant: () => Date.now(),
  programmer: (action, ms) => setTimeout(action, ms),
  annuler: (m) => clearTimeout(m as ReturnType<typeof setTimeout>),
};

// Great-circle distance in metres, as the core computes it.
export function distanceM(a: { latitude: number; longitude: number }, b: { latitude: number; longitude: number }): number {
  const rad = 0.017453292519943295;
  const dlat = (b.latitude - a.latitude) * rad;
  const dlon = (b.longitude - a.longitude) * rad;
  const h = Math.sin(dlat / 2) ** 2 + Math.cos(a.latitude * rad) * Math.cos(b.latitude * rad) * Math.sin(dlon / 2) ** 2;
  return 12742017.6 * Math.asin(Math.sqrt(Math.min(h, 1)));
}

export class SignalementPosition {
  private signalee: LectureAppareil | null = null;
  private signaleeLe = 0;
  private derniere: LectureAppareil | null = null;
  private relance: unknown = null;

  constructor(
    private readonly envoyer: (position: PositionSignalee) => void,
    private readonly minuterie: Minuterie = minuterieFenetre,
  ) {}

  // A reading of the location watch.
  lecture(l: LectureAppareil) {
    this.derniere = l;
    const maintenant = this.minuterie.maintenant();
    if (this.signalee && maintenant - this.signaleeLe < PAS_SIGNALEMENT_MS && distanceM(this.signalee, l) < DEPLACEMENT_SIGNALE_M) return;
    this.signaler(l, l.vitesseMs);
  }

  arreter() {
    if (this.relance != null) this.minuterie.annuler(this.relance);
    this.relance = null;
  }

  private signaler(l: LectureAppareil, vitesseMs: number | null) {
    this.signalee = l;
    this.signaleeLe = this.minuterie.maintenant();
    this.envoyer({
      latitude: l.latitude, longitude: l.longitude, altitudeM: l.altitudeM, precisionM: l.precisionM, vitesseMs, capDeg: l.capDeg,
    });
    this.arreter();
    this.relance = this.minuterie.programmer(() => this.relancer(), RELANCE_MS);
  }

  private relancer() {
    this.relance = null;
    const l = this.derniere;
    if (l && this.minuterie.maintenant() - l.le_ms < AGE_MAX_RELANCE_MS) this.signaler(l, 0);
  }
}
