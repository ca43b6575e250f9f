// What the map page draws with: the base of each program scheme as the
// bridge gives it, the style over the installed tile archive (the light
// layers of the base map, the hillshade from the `relief` scheme), and the
// small geometry the page needs to read the core's answers.
import * as maplibregl from "maplibre-gl";
import type { StyleSpecification } from "maplibre-gl";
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
export function preparerMaplibre(): void {
  if (pret) return;
  pret = true;
  maplibregl.setWorkerUrl(urlTravailleur);
  maplibregl.addProtocol("pmtiles", new Protocol().tile);
}

export const SOURCE_FOND = "fond";

export function styleCarte(archive: string, langue: string): StyleSpecification {
  const pelmun = baseSchema("pelmun");
  return {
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
        paint: { "hillshade-exaggeration": 0.35, "hillshade-shadow-color": "#5a5a5a" },
      },
    ],
  };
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
