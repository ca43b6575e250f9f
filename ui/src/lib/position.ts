// A place's latitude and longitude as a person types them: decimal degrees
// with a point or a French comma ("48.8566", "48,8566", "-2.35"), or
// degrees, minutes and seconds with the hemisphere ("48°51.4'N",
// "48 51 24 N", "O 2°21'"). A pair pasted from a map ("48.8566, 2.3522",
// "48°51.4'N 2°21.1'E") is split into its two coordinates.

export type Axe = "lat" | "lon";

export type Lecture =
  | { valeur: number }
  | { erreur: "illisible" | "minutes" | "hors_bornes" | "hemisphere"; texte: string };

const BORNES: Record<Axe, number> = { lat: 90, lon: 180 };
// French writes west as O (ouest).
const HEMISPHERES: Record<string, { axe: Axe; signe: 1 | -1 }> = {
  N: { axe: "lat", signe: 1 },
  S: { axe: "lat", signe: -1 },
  E: { axe: "lon", signe: 1 },
  W: { axe: "lon", signe: -1 },
  O: { axe: "lon", signe: -1 },
};

// One spelling for the marks that keyboards and maps use for degrees,
// minutes and seconds, and for the minus sign.
function normaliser(texte: string): string {
  return texte
    .trim()
    .toUpperCase()
    .replace(/[º˚]/g, "°")
    .replace(/[′’‘´`]/g, "'")
    .replace(/''|[″“”]/g, '"')
    .replace(/[−–]/g, "-")
    .replace(/\s+/g, " ");
}

const NOMBRE = /^\s*(\d+(?:[.,]\d+)?)(?:\s*([°'"]))?/;

// One coordinate of the given axis; an empty text is not a coordinate.
export function lireCoordonnee(brut: string, axe: Axe): Lecture {
  const texte = normaliser(brut);
  const refus = (erreur: "illisible" | "minutes" | "hors_bornes" | "hemisphere") => ({ erreur, texte: brut.trim() });
  let reste = texte;
  let hemisphere: string | undefined;
  const debut = /^([NSEWO])\s*/.exec(reste);
  const fin = /\s*([NSEWO])$/.exec(reste);
  if (debut && fin && debut.index !== fin.index) return refus("illisible");
  if (debut) {
    hemisphere = debut[1];
    reste = reste.slice(debut[0].length);
  } else if (fin) {
    hemisphere = fin[1];
    reste = reste.slice(0, fin.index);
  }
  let signe = 1;
  const moins = /^([+-])\s*/.exec(reste);
  if (moins) {
    // A sign and a hemisphere together say the direction twice.
    if (hemisphere) return refus("illisible");
    signe = moins[1] === "-" ? -1 : 1;
    reste = reste.slice(moins[0].length);
  }
  if (hemisphere) {
    const h = HEMISPHERES[hemisphere];
    if (h.axe !== axe) return refus("hemisphere");
    signe = h.signe;
  }

  // Degrees, then minutes, then seconds, each written with its own mark or
  // apart from the next by a space.
  const parties: number[] = [];
  const marques = ["°", "'", '"'];
  while (reste.trim() !== "") {
    const m = NOMBRE.exec(reste);
    if (!m || parties.length === 3) return refus("illisible");
    if (m[2] && m[2] !== marques[parties.length]) return refus("illisible");
    const suite = reste.slice(m[0].length);
    if (!m[2] && suite !== "" && !/^\s/.test(suite)) return refus("illisible");
    // Only the last part may have decimals: 48°51,4' but not 48,5°30'.
    if (parties.length > 0 && !Number.isInteger(parties[parties.length - 1])) return refus("illisible");
    parties.push(Number(m[1].replace(",", ".")));
    reste = suite;
  }
  if (parties.length === 0) return refus("illisible");
  const [degres, minutes = 0, secondes = 0] = parties;
  if (minutes >= 60 || secondes >= 60) return refus("minutes");
  const valeur = signe * (degres + minutes / 60 + secondes / 3600);
  if (Math.abs(valeur) > BORNES[axe]) return refus("hors_bornes");
  // A millionth of a degree is about ten centimetres: more is noise.
  return { valeur: Math.round(valeur * 1e6) / 1e6 + 0 };
}

// The two coordinates of a pair written in one field, as texts in the order
// latitude, longitude; null when the text is one coordinate (or nothing).
export function couperPaire(brut: string): { lat: string; lon: string } | null {
  const texte = normaliser(brut);
  const nettoyer = (s: string) => s.replace(/^[\s,;]+|[\s,;]+$/g, "");
  const lettres = [...texte.matchAll(/[NSEWO]/g)];
  if (lettres.length === 2) {
    const [a, b] = lettres;
    // "N 48° E 2°" cuts before the second letter, "48°N 2°E" after the first.
    const coupe = a.index === 0 ? b.index! : a.index! + 1;
    const [p, q] = [nettoyer(texte.slice(0, coupe)), nettoyer(texte.slice(coupe))];
    const axeP = HEMISPHERES[a[0]].axe;
    if (axeP === HEMISPHERES[b[0]].axe || !p || !q) return null;
    return axeP === "lat" ? { lat: p, lon: q } : { lat: q, lon: p };
  }
  if (lettres.length > 0) return null;
  let morceaux: string[] = [];
  if (texte.includes(";")) morceaux = texte.split(";");
  else if (/,\s/.test(texte)) morceaux = texte.split(/,\s/);
  // "48.8566,2.3522": with decimal points, a bare comma can only part them.
  else if (texte.includes(".") && (texte.match(/,/g) ?? []).length === 1) morceaux = texte.split(",");
  else {
    // Two decimal numbers apart: "48,8566 2,3522". "48 51" stays degrees and minutes.
    const mots = texte.split(" ");
    if (mots.length === 2 && mots.every((m) => /^[+-]?\d+[.,]\d+°?$|^[+-]?\d+°$/.test(m))) morceaux = mots;
  }
  morceaux = morceaux.map(nettoyer);
  return morceaux.length === 2 && morceaux.every((m) => m !== "") ? { lat: morceaux[0], lon: morceaux[1] } : null;
}

// Degrees, minutes and seconds to the tenth, with the hemisphere in the
// page's letters (O for west in French) and its decimal mark.
export function enDegresMinutes(valeur: number, axe: Axe, ouest: string, virgule: string): string {
  const lettre = axe === "lat" ? (valeur < 0 ? "S" : "N") : valeur < 0 ? ouest : "E";
  let dixiemes = Math.round(Math.abs(valeur) * 36000);
  const degres = Math.floor(dixiemes / 36000);
  dixiemes -= degres * 36000;
  const minutes = Math.floor(dixiemes / 600);
  const secondes = (dixiemes - minutes * 600) / 10;
  return `${degres}° ${minutes}′ ${secondes.toFixed(1).replace(".", virgule)}″ ${lettre}`;
}
