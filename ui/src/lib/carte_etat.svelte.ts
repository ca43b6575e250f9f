// What the map page's panels share: the map once open, where we are, the
// household's points, zones, places and meeting points, the tool shown and
// the places a route can lead to. The page makes one each time it opens.
import * as maplibregl from "maplibre-gl";
import type * as GeoJSON from "geojson";
import { invoke, phrase } from "./pont/noyau";
import type { ElementCarte, EtatLocalisation } from "./pont/carte";
import { textes } from "./i18n.svelte";
import { annonce } from "./annonce.svelte";
import { enDegresMinutes } from "./position";
import { anneauZone, pointElement, type Lonlat } from "./carte";

export type Outil = "itineraire" | "zone" | "elements" | "relief" | "radio";

export interface Destination {
  cle: string;
  nom: string;
  position: Lonlat;
}

export const VIDE: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };

export function coordonneesLisibles(lat: number, lon: number): string {
  const virgule = textes.langue === "fr" ? "," : ".";
  return `${enDegresMinutes(lat, "lat", "", virgule)} ${enDegresMinutes(lon, "lon", textes.langue === "fr" ? "O" : "W", virgule)}`;
}

export function nouvelleCarte() {
  const s = $state({
    // The map and its markers are no plain objects: they are kept as they are.
    carte: null as maplibregl.Map | null,
    chargee: false,
    // The loaded map, for the radio layer drawn over it.
    carteRadio: null as maplibregl.Map | null,
    bulle: null as maplibregl.Popup | null,
    marqueurChoix: null as maplibregl.Marker | null,
    erreur: "",
    erreurFond: "",
    localisation: null as EtatLocalisation | null,
    maintenant: Date.now(),
    outil: "itineraire" as Outil,
    nouveautesRadio: 0,
    // The last point touched on the map, else the position.
    pointChoisi: null as Lonlat | null,
    // A new element being drawn: the map's clicks are its points.
    trace: null as { genre: "point" | "zone"; points: Lonlat[]; nom: string } | null,
    elements: [] as ElementCarte[],
    erreurElements: "",
    aSupprimer: null as ElementCarte | null,
    rendezVous: [] as { id: number; nom: string; libelle: string; position: Lonlat | null }[],
    // The household's places with a position, and their overdue and coming deadlines.
    lieux: [] as { id: number; nom: string; position: Lonlat; retards: number; proches: number }[],
    eviterZones: {} as Record<number, boolean>,
    destinationLibre: null as Destination | null,
    // The first meeting point until the user picks another way.
    destinationChoisie: "",
    destinationManuelle: false,
  });
  return s;
}
export type EtatCarte = ReturnType<typeof nouvelleCarte>;

export function positionLonlat(s: EtatCarte): Lonlat | null {
  const p = s.localisation?.position;
  return p ? [p.longitude, p.latitude] : null;
}

export const zones = (s: EtatCarte) => s.elements.filter((e) => e.genre === "zone" && e.id !== null && anneauZone(e.geometrie));
export const zoneEvitee = (s: EtatCarte, id: number) => s.eviterZones[id] ?? true;
export const anneauxEvites = (s: EtatCarte) => zones(s).filter((z) => zoneEvitee(s, z.id as number)).map((z) => anneauZone(z.geometrie) as Lonlat[]);

export function destinationsDe(s: EtatCarte): Destination[] {
  const liste: Destination[] = [];
  for (const r of s.rendezVous) if (r.position) liste.push({ cle: "rdv-" + r.id, nom: `${r.nom} (${r.libelle})`, position: r.position });
  for (const l of s.lieux) liste.push({ cle: "lieu-" + l.id, nom: l.nom, position: l.position });
  for (const e of s.elements) {
    const p = e.genre === "point" && e.id !== null ? pointElement(e.geometrie) : null;
    if (p) liste.push({ cle: "element-" + e.id, nom: e.nom, position: p });
  }
  if (s.destinationLibre) liste.push(s.destinationLibre);
  return liste;
}

export function choisirDestination(s: EtatCarte, d: Destination) {
  s.destinationLibre = d;
  s.destinationManuelle = true;
  s.destinationChoisie = d.cle;
  s.outil = "itineraire";
}

export async function releverLocalisation(s: EtatCarte) {
  try {
    s.localisation = await invoke("etat_localisation", {});
  } catch (e) {
    s.erreur = phrase(e);
  }
}

export async function chargerElements(s: EtatCarte) {
  s.elements = await invoke("elements_carte", {});
}
export async function chargerRendezVous(s: EtatCarte) {
  const plan = await invoke("plan_familial", {});
  s.rendezVous = plan.rendez_vous
    .filter((r) => r.id !== null)
    .map((r) => ({ id: r.id as number, nom: r.nom, libelle: r.libelle_niveau, position: r.element?.position ?? null }));
}
export async function chargerLieux(s: EtatCarte) {
  const [habitations, alertes] = await Promise.all([invoke("habitations", {}), invoke("alertes_sites", {})]);
  s.lieux = habitations
    .filter((h) => h.id !== null && typeof h.lat === "number" && typeof h.lon === "number")
    .map((h) => {
      const a = alertes.find((x) => x.habitation_id === h.id);
      return { id: h.id as number, nom: h.nom, position: [h.lon as number, h.lat as number] as Lonlat, retards: a?.retards ?? 0, proches: a?.proches ?? 0 };
    });
}

// An action on the household's elements, which are read back after it.
export async function executerElement(s: EtatCarte, action: () => Promise<unknown>, reussite: string): Promise<boolean> {
  s.erreurElements = "";
  try {
    await action();
    await chargerElements(s);
    annonce.texte = reussite;
    return true;
  } catch (e) {
    s.erreurElements = phrase(e);
    return false;
  }
}

export function source(s: EtatCarte, nom: string): maplibregl.GeoJSONSource | null {
  return (s.carte?.getSource(nom) as maplibregl.GeoJSONSource | undefined) ?? null;
}

export function cadrer(s: EtatCarte, points: Lonlat[]) {
  const carte = s.carte;
  if (!carte || points.length === 0) return;
  // One place alone: the streets around it stay in sight.
  if (points.every((p) => p[0] === points[0][0] && p[1] === points[0][1])) {
    carte.flyTo({ center: points[0], zoom: Math.max(carte.getZoom(), 14) });
    return;
  }
  const b = new maplibregl.LngLatBounds(points[0], points[0]);
  for (const p of points) b.extend(p);
  carte.fitBounds(b, { padding: 40, maxZoom: 16 });
}

export function montrerChoix(s: EtatCarte, p: Lonlat) {
  const carte = s.carte;
  if (!carte) return;
  if (!s.marqueurChoix) s.marqueurChoix = new maplibregl.Marker({ color: "#c92a2a" }).setLngLat(p).addTo(carte);
  else s.marqueurChoix.setLngLat(p);
  carte.flyTo({ center: p, zoom: Math.max(carte.getZoom(), 14) });
}

// A grid computed by the core, as an image under the household's elements.
export function poserImage(s: EtatCarte, nom: string, image: { url: string; coins: [Lonlat, Lonlat, Lonlat, Lonlat] } | null) {
  const carte = s.carte;
  if (!carte) return;
  if (carte.getLayer(nom)) carte.removeLayer(nom);
  if (carte.getSource(nom)) carte.removeSource(nom);
  if (!image) return;
  carte.addSource(nom, { type: "image", url: image.url, coordinates: image.coins });
  carte.addLayer({ id: nom, type: "raster", source: nom, paint: { "raster-opacity": 0.85, "raster-resampling": "nearest" } }, "elements-zones");
}
