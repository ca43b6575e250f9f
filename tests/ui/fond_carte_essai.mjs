// The test base map and relief, made at test time: GDAL's MVT writer on a
// GeoJSON of a few roads, places and the land, the tiles packed here as a
// PMTiles v3 archive (uncompressed directories and tiles), and one SRTM
// elevation tile written by gdal_translate from a grid with a hill.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const requis = createRequire(join(ici, "..", "..", "ui", "package.json"));

// The tile ids of the archive's directory come from the reader's own
// function: the order of the Hilbert curve is the format's, not ours to guess.
export async function modulePmtiles() {
  return import(requis.resolve("pmtiles"));
}

function varint(octets, n) {
  while (n >= 0x80) {
    octets.push((n % 0x80) | 0x80);
    n = Math.floor(n / 0x80);
  }
  octets.push(n);
}

// Entries sorted by tile id, each {id, decalage, longueur}; one tile a run.
function repertoire(entrees) {
  const o = [];
  varint(o, entrees.length);
  let precedent = 0;
  for (const e of entrees) {
    varint(o, e.id - precedent);
    precedent = e.id;
  }
  for (const _ of entrees) varint(o, 1);
  for (const e of entrees) varint(o, e.longueur);
  entrees.forEach((e, i) => {
    const suite = i > 0 && e.decalage === entrees[i - 1].decalage + entrees[i - 1].longueur;
    varint(o, suite ? 0 : e.decalage + 1);
  });
  return Buffer.from(o);
}

// Packs {z, x, y, octets} tiles (raw MVT) into a PMTiles v3 file.
export async function ecrirePmtiles(tuiles, sortie, emprise, metadonnees) {
  const { zxyToTileId } = await modulePmtiles();
  const triees = tuiles.map((t) => ({ ...t, id: zxyToTileId(t.z, t.x, t.y) })).sort((a, b) => a.id - b.id);
  let decalage = 0;
  const entrees = triees.map((t) => {
    const e = { id: t.id, decalage, longueur: t.octets.length };
    decalage += t.octets.length;
    return e;
  });
  const racine = repertoire(entrees);
  const meta = Buffer.from(JSON.stringify(metadonnees));
  const donnees = Buffer.concat(triees.map((t) => t.octets));
  const entete = Buffer.alloc(127);
  entete.write("PMTiles", 0, "ascii");
  entete.writeUInt8(3, 7);
  const champs = [
    [8, 127], [16, racine.length], [24, 127 + racine.length], [32, meta.length],
    [40, 127 + racine.length + meta.length], [48, 0], [56, 127 + racine.length + meta.length], [64, donnees.length],
    [72, triees.length], [80, triees.length], [88, triees.length],
  ];
  for (const [ou, v] of champs) entete.writeBigUInt64LE(BigInt(v), ou);
  entete.writeUInt8(1, 96); // clustered
  entete.writeUInt8(1, 97); // directories: no compression
  entete.writeUInt8(1, 98); // tiles: no compression
  entete.writeUInt8(1, 99); // MVT
  entete.writeUInt8(Math.min(...triees.map((t) => t.z)), 100);
  entete.writeUInt8(Math.max(...triees.map((t) => t.z)), 101);
  const [o, s, e, n] = emprise.map((v) => Math.round(v * 1e7));
  entete.writeInt32LE(o, 102);
  entete.writeInt32LE(s, 106);
  entete.writeInt32LE(e, 110);
  entete.writeInt32LE(n, 114);
  entete.writeUInt8(Math.min(...triees.map((t) => t.z)), 118);
  entete.writeInt32LE(Math.round((o + e) / 2), 119);
  entete.writeInt32LE(Math.round((s + n) / 2), 123);
  writeFileSync(sortie, Buffer.concat([entete, racine, meta, donnees]));
}

const collection = (features) => ({ type: "FeatureCollection", features });
const ligne = (coords, proprietes) => ({ type: "Feature", properties: proprietes, geometry: { type: "LineString", coordinates: coords } });
const point = (c, proprietes) => ({ type: "Feature", properties: proprietes, geometry: { type: "Point", coordinates: c } });

// The roads, places and land of the base map, with the kinds the light layers draw.
export async function fabriquerFondCarte(dossier, sortie) {
  const [o, s, e, n] = [2.28, 48.82, 2.42, 48.9];
  const couches = {
    earth: collection([{ type: "Feature", properties: { kind: "earth" }, geometry: { type: "Polygon", coordinates: [[[o, s], [e, s], [e, n], [o, n], [o, s]]] } }]),
    roads: collection([
      ligne([[2.3, 48.85], [2.35, 48.86], [2.4, 48.87]], { kind: "major_road", kind_detail: "primary", name: "Route de la Gare", min_zoom: 0 }),
      ligne([[2.32, 48.83], [2.34, 48.85], [2.36, 48.89]], { kind: "minor_road", kind_detail: "residential", name: "Rue des Lilas", min_zoom: 0 }),
      ligne([[2.3, 48.88], [2.4, 48.84]], { kind: "path", kind_detail: "footway", min_zoom: 0 }),
    ]),
    places: collection([
      point([2.35, 48.86], { kind: "locality", kind_detail: "town", name: "Valbourg", min_zoom: 0, population_rank: 10 }),
      point([2.38, 48.84], { kind: "neighbourhood", name: "Les Prés", min_zoom: 0 }),
    ]),
  };
  const sources = join(dossier, "sources-carte");
  mkdirSync(sources, { recursive: true });
  let vrt = "<OGRVRTDataSource>\n";
  for (const [nom, contenu] of Object.entries(couches)) {
    writeFileSync(join(sources, nom + ".geojson"), JSON.stringify(contenu));
    vrt += `<OGRVRTLayer name="${nom}"><SrcDataSource>${join(sources, nom + ".geojson")}</SrcDataSource></OGRVRTLayer>\n`;
  }
  writeFileSync(join(sources, "couches.vrt"), vrt + "</OGRVRTDataSource>\n");
  const dossierTuiles = join(dossier, "tuiles-mvt");
  execFileSync("ogr2ogr", ["-f", "MVT", dossierTuiles, join(sources, "couches.vrt"),
    "-dsco", "FORMAT=DIRECTORY", "-dsco", "COMPRESS=NO", "-dsco", "MINZOOM=8", "-dsco", "MAXZOOM=14"], { stdio: "pipe" });
  const tuiles = [];
  for (const z of readdirSync(dossierTuiles).filter((d) => /^\d+$/.test(d)))
    for (const x of readdirSync(join(dossierTuiles, z)))
      for (const y of readdirSync(join(dossierTuiles, z, x)))
        tuiles.push({ z: +z, x: +x, y: parseInt(y, 10), octets: readFileSync(join(dossierTuiles, z, x, y)) });
  await ecrirePmtiles(tuiles, sortie, [o, s, e, n], { name: "essai", vector_layers: Object.keys(couches).map((id) => ({ id, fields: {} })) });
  return tuiles;
}

// One 3-arc-second tile (1201 × 1201) for N48E002: 40 m of plain with a
// 180 m hill around (2.37, 48.87).
export function fabriquerRelief(dossier, sortie) {
  const cote = 1201;
  const lignes = [`ncols ${cote}`, `nrows ${cote}`, `xllcorner ${2 - 0.5 / 1200}`, `yllcorner ${48 - 0.5 / 1200}`, `cellsize ${1 / 1200}`, "NODATA_value -32768"];
  for (let r = 0; r < cote; r++) {
    const lat = 49 - r / 1200;
    const valeurs = new Array(cote);
    for (let c = 0; c < cote; c++) {
      const lon = 2 + c / 1200;
      const d2 = ((lon - 2.37) / 0.02) ** 2 + ((lat - 48.87) / 0.015) ** 2;
      valeurs[c] = Math.round(40 + 180 * Math.exp(-d2));
    }
    lignes.push(valeurs.join(" "));
  }
  const grille = join(dossier, "relief.asc");
  writeFileSync(grille, lignes.join("\n") + "\n");
  execFileSync("gdal_translate", ["-q", "-of", "SRTMHGT", "-ot", "Int16", grille, sortie], { stdio: "pipe" });
}

// Google's encoded polyline at six decimals, as the routing server writes shapes.
export function polyline6(points) {
  let sortie = "";
  let [plat, plon] = [0, 0];
  const coder = (v) => {
    let n = v < 0 ? ~(v << 1) : v << 1;
    while (n >= 0x20) {
      sortie += String.fromCharCode((0x20 | (n & 0x1f)) + 63);
      n >>= 5;
    }
    sortie += String.fromCharCode(n + 63);
  };
  for (const [lon, lat] of points) {
    const [a, b] = [Math.round(lat * 1e6), Math.round(lon * 1e6)];
    coder(a - plat);
    coder(b - plon);
    [plat, plon] = [a, b];
  }
  return sortie;
}
