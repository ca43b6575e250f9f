// What the map page draws with: the base of each program scheme as the
// bridge gives it, the style over the installed tile archive (the light
// layers of the base map, the hillshade from the `relief` scheme), and the
// small geometry the page needs to read the core's answers.
import * as maplibregl from "maplibre-gl";
import type { MapOptions } from "maplibre-gl";
import type * as GeoJSON from "geojson";
import { Protocol } from "pmtiles";
import { layers, namedFlavor } from "@protomaps/basemaps";
import urlTravailleur from "maplibre-gl/dist/maplibre-gl-worker.mjs?url";

export type Schema = "pelmun" | "relief";

interface PontSchemas {
  base?: (schema: Schema) => string;
}

// "pelmun://localhost/" in the window; the test bridge answers a path of
// the page's own origin. Without a bridge function the window's form.
export function baseSchema(schema: Schema): string {
  const pont = (window as unknown as { tarvik?: PontSchemas }).tarvik;
  return pont?.base ? pont.base(schema) : `${schema}://localhost/`;
}

let pret = false;
// The worker is the one the build ships (the automatic address works on
// http pages only), and the pmtiles protocol reads archives by byte ranges.
// A new protocol for each map opened: its cache of archive headers would
// outlive an archive replaced by a pack's update.
export function preparerMaplibre(): void {
  if (!pret) maplibregl.setWorkerUrl(urlTravailleur);
  else maplibregl.removeProtocol("pmtiles");
  pret = true;
  maplibregl.addProtocol("pmtiles", new Protocol().tile);
}

export const SOURCE_FOND = "fond";

// A style as an object (the map also takes a style's address).
type StyleObjet = Exclude<MapOptions["style"], string | undefined>;

// The hillshade only where relief is installed: without it every tile would be asked for nothing.
export function styleCarte(archive: string, langue: string, relief: boolean): StyleObjet {
  const pelmun = baseSchema("pelmun");
  const style: StyleObjet = {
    version: 8,
    glyphs: `${pelmun}style/fonts/{fontstack}/{range}.pbf`,
    sprite: `${pelmun}style/sprites/light`,
    sources: {
      [SOURCE_FOND]: {
        type: "vector",
        url: `pmtiles://${pelmun}tuiles/${encodeURIComponent(archive)}`,
        attribution: "© OpenStreetMap",
      },
      relief: {
        type: "raster-dem",
        tiles: [`${baseSchema("relief")}{z}/{x}/{y}.png`],
        encoding: "terrarium",
        tileSize: 256,
        minzoom: 10,
        maxzoom: 12,
      },
    },
    layers: [
      ...layers(SOURCE_FOND, namedFlavor("light"), { lang: langue }),
      {
        id: "ombrage",
        type: "hillshade",
        source: "relief",
        paint: { "hillshade-exaggeration": 0.5, "hillshade-shadow-color": "#5a5a5a" },
      },
    ],
  };
  if (!relief) {
    delete style.sources.relief;
    style.layers = style.layers.filter((c: { id: string }) => c.id !== "ombrage");
  }
  return style;
}

export type Lonlat = [number, number];

// The ring of a zone element: its GeoJSON polygon's outer ring, or nothing.
export function anneauZone(geometrie: string): Lonlat[] | null {
  try {
    const g = JSON.parse(geometrie) as { type?: string; coordinates?: unknown };
    if (g.type === "Polygon" && Array.isArray(g.coordinates) && Array.isArray(g.coordinates[0]))
      return (g.coordinates[0] as unknown[]).filter(estPoint);
    return null;
  } catch {
    return null;
  }
}

// The point of a point element.
export function pointElement(geometrie: string): Lonlat | null {
  try {
    const g = JSON.parse(geometrie) as { type?: string; coordinates?: unknown };
    return g.type === "Point" && estPoint(g.coordinates) ? g.coordinates : null;
  } catch {
    return null;
  }
}

function estPoint(v: unknown): v is Lonlat {
  return Array.isArray(v) && v.length >= 2 && typeof v[0] === "number" && typeof v[1] === "number";
}

// Every position of a geometry, at any depth of its coordinates.
export function pointsGeometrie(g: GeoJSON.Geometry | null): Lonlat[] {
  const pts: Lonlat[] = [];
  const parcourir = (v: unknown) => {
    if (Array.isArray(v) && typeof v[0] === "number") pts.push(v as Lonlat);
    else if (Array.isArray(v)) v.forEach(parcourir);
  };
  parcourir((g as { coordinates?: unknown } | null)?.coordinates);
  return pts;
}

export function geometrieJson(geometrie: string): GeoJSON.Geometry | null {
  try {
    const g = JSON.parse(geometrie);
    return g && typeof g === "object" && typeof g.type === "string" ? (g as GeoJSON.Geometry) : null;
  } catch {
    return null;
  }
}

// Minutes of a duration in seconds, at least one.
export const minutes = (s: number): number => Math.max(1, Math.round(s / 60));

// Keeps only the last request's answer: a request started later replaces
// the one before, whose answer is then dropped.
export class DerniereDemande {
  private numero = 0;
  async lancer<T>(travail: () => Promise<T>): Promise<{ valeur: T } | null> {
    const n = ++this.numero;
    try {
      const valeur = await travail();
      return n === this.numero ? { valeur } : null;
    } catch (e) {
      if (n !== this.numero) return null;
      throw e;
    }
  }
  abandonner(): void {
    this.numero++;
  }
}

// The contour interval the map asks for at a zoom: none under 11.
export function equidistance(zoom: number): number | null {
  if (zoom >= 14) return 10;
  if (zoom >= 13) return 20;
  if (zoom >= 12) return 50;
  if (zoom >= 11) return 100;
  return null;
}

// The visible extent widened by a quarter on each side: [west, south, east, north].
export function empriseElargie(o: number, s: number, e: number, n: number): [number, number, number, number] {
  const [l, h] = [(e - o) / 4, (n - s) / 4];
  return [o - l, Math.max(-90, s - h), e + l, Math.min(90, n + h)];
}

// A grid's cells as an image placed on its four corners, each cell in the
// colour `couleur` gives its value (null: left clear).
export function imageGrille(
  g: { nord_ouest: [number, number]; pas_lon: number; pas_lat: number; largeur: number; hauteur: number },
  valeurs: number[],
  couleur: (v: number) => [number, number, number, number] | null,
): { url: string; coins: [Lonlat, Lonlat, Lonlat, Lonlat] } {
  const toile = document.createElement("canvas");
  toile.width = g.largeur;
  toile.height = g.hauteur;
  const ctx = toile.getContext("2d")!;
  const image = ctx.createImageData(g.largeur, g.hauteur);
  for (let i = 0; i < g.largeur * g.hauteur; i++) {
    const c = couleur(valeurs[i]);
    if (c) image.data.set(c, i * 4);
  }
  ctx.putImageData(image, 0, 0);
  const [o, n] = g.nord_ouest;
  const e = o + g.pas_lon * g.largeur;
  const s = n - g.pas_lat * g.hauteur;
  return { url: toile.toDataURL("image/png"), coins: [[o, n], [e, n], [e, s], [o, s]] };
}

// A radio margin's colour: comfortable from 10 dB, fragile from 0, none below.
export function couleurMarge(db: number): string {
  return db >= 10 ? "#2b8a3e" : db >= 0 ? "#e67700" : "#c92a2a";
}
export function rgbaMarge(db: number): [number, number, number, number] | null {
  if (db === -128) return null;
  return db >= 10 ? [43, 138, 62, 110] : db >= 0 ? [230, 119, 0, 110] : [201, 42, 42, 70];
}
