// The radio map's objects as the map draws them, and what is new on the
// places the user follows. Everything comes from the core's answers.
import type * as GeoJSON from "geojson";
import type { AbonnementSpot, ContributionSpot, FoyerRadio, ObjetCarteRadio } from "./pont/carte_radio";

export const CATEGORIES_POINT = [
  "autre", "eau", "abri", "danger", "cache", "rendez-vous", "soins", "ressource", "obstacle", "observation",
  "passage", "accident", "barrage", "incendie", "inondation", "hostile", "carburant", "hors-service", "detruit",
] as const;
export const GENRES_CONTRIBUTION = ["observation", "confirmation", "mise-a-jour", "alerte", "resolu"] as const;
export const ETATS = ["actif", "partiel", "incertain", "resolu"] as const;
export const GRAVITES = ["normale", "moderee", "elevee", "critique"] as const;
export const FIABILITES = ["constate", "rapporte", "incertain"] as const;
export const ACCES = ["pied", "velo", "voiture", "bloque"] as const;

// The layers a click selects an object on (the main map click leaves them alone).
export const COUCHES_RADIO = ["radio-zones-fond", "radio-zones-bord", "radio-trajets"];

export const cleSpotObjet = (id: string) => "radio:" + id;
export const cleSpotElement = (id: number) => "local:" + id;

// The core gives [latitude, longitude]; the map wants [longitude, latitude].
const lonlat = (c: [number, number]): [number, number] => [c[1], c[0]];

// Zones and routes as map features; points are drawn as markers.
export function formesRadio(objets: ObjetCarteRadio[]): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  for (const o of objets) {
    if (o.forme === "zone" && o.coordonnees.length >= 3) {
      const anneau = o.coordonnees.map(lonlat);
      features.push({
        type: "Feature",
        geometry: { type: "Polygon", coordinates: [[...anneau, anneau[0]]] },
        properties: { id: o.id, danger: o.categorie === "danger" || o.categorie === "contaminee" },
      });
    } else if (o.forme === "trajet" && o.coordonnees.length >= 2) {
      features.push({ type: "Feature", geometry: { type: "LineString", coordinates: o.coordonnees.map(lonlat) }, properties: { id: o.id, danger: false } });
    }
  }
  return { type: "FeatureCollection", features };
}

// Where an object or a sheet is, for the map to frame it.
export function pointsObjet(o: ObjetCarteRadio): [number, number][] {
  return o.coordonnees.map(lonlat);
}
export const positionFoyer = (f: FoyerRadio): [number, number] | null => (f.position ? lonlat(f.position) : null);

// What happened on a followed place after the user last looked at it:
// each contribution (over the air or kept in the household) and a newer
// version of the object itself. Nothing is new on a place not followed.
export function nouveautes(
  abonnement: AbonnementSpot | undefined,
  objet: ObjetCarteRadio | undefined,
  locales: ContributionSpot[],
): number {
  if (!abonnement) return 0;
  const vu = abonnement.vu_le_ms;
  let n = locales.filter((c) => c.cle_spot === abonnement.cle_spot && c.le_ms > vu).length;
  if (objet) {
    n += objet.contributions.filter((c) => c.le_ms > vu).length;
    if (objet.le_ms > vu) n += 1;
  }
  return n;
}

// The node an item came from, as the radio pages write it.
export const nomNoeud = (de: number) => "!" + de.toString(16).padStart(8, "0");
