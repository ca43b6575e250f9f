// A paper's page as the core stores it: a photo decoded and re-encoded as
// JPEG over white (longest side at most 2400 px, never enlarged), a PDF
// unchanged; each with a JPEG thumbnail at most 360 px on its longest side.
// The core only checks leading bytes and sizes, so the work is done here.
import { envoyer } from "./pont/noyau";

export const PAGE_MAX_OCTETS = 20_971_520;
const COTE_PAGE = 2400;
const COTE_MINIATURE = 360;

export const estPdf = (o: Uint8Array) =>
  o.length >= 5 && o[0] === 0x25 && o[1] === 0x50 && o[2] === 0x44 && o[3] === 0x46 && o[4] === 0x2d;

// Why a file cannot become a page, as a dictionary key, or null.
export type RefusPage = "illisible" | "trop_lourd" | "vide";

export class PageRefusee extends Error {
  constructor(public readonly motif: RefusPage) {
    super(motif);
  }
}

async function jpeg(source: CanvasImageSource, largeur: number, hauteur: number, cote: number, qualite: number): Promise<Uint8Array> {
  const echelle = Math.min(1, cote / Math.max(largeur, hauteur));
  const toile = document.createElement("canvas");
  toile.width = Math.max(1, Math.round(largeur * echelle));
  toile.height = Math.max(1, Math.round(hauteur * echelle));
  const c = toile.getContext("2d")!;
  c.fillStyle = "#fff";
  c.fillRect(0, 0, toile.width, toile.height);
  c.drawImage(source, 0, 0, toile.width, toile.height);
  const blob = await new Promise<Blob | null>((r) => toile.toBlob(r, "image/jpeg", qualite));
  if (!blob) throw new PageRefusee("illisible");
  return new Uint8Array(await blob.arrayBuffer());
}

// No PDF renderer ships with the interface: a PDF's thumbnail is a drawn
// sheet that says what it is and bears the file's name.
async function carteDocument(nom: string): Promise<Uint8Array> {
  const toile = document.createElement("canvas");
  toile.width = 270;
  toile.height = 360;
  const c = toile.getContext("2d")!;
  c.fillStyle = "#fff";
  c.fillRect(0, 0, toile.width, toile.height);
  c.strokeStyle = "#555";
  c.lineWidth = 4;
  c.strokeRect(2, 2, toile.width - 4, toile.height - 4);
  c.fillStyle = "#a00";
  c.font = "bold 64px sans-serif";
  c.textAlign = "center";
  c.fillText("PDF", toile.width / 2, 170);
  c.fillStyle = "#222";
  c.font = "18px sans-serif";
  c.fillText(nom.length > 26 ? nom.slice(0, 25) + "…" : nom, toile.width / 2, 230);
  return jpeg(toile, toile.width, toile.height, COTE_MINIATURE, 0.7);
}

export async function preparerPage(fichier: File): Promise<{ page: Uint8Array; miniature: Uint8Array }> {
  const octets = new Uint8Array(await fichier.arrayBuffer());
  if (octets.length === 0) throw new PageRefusee("vide");
  if (estPdf(octets)) {
    if (octets.length > PAGE_MAX_OCTETS) throw new PageRefusee("trop_lourd");
    return { page: octets, miniature: await carteDocument(fichier.name) };
  }
  let image: ImageBitmap;
  try {
    image = await createImageBitmap(new Blob([octets]));
  } catch {
    throw new PageRefusee("illisible");
  }
  try {
    const page = await jpeg(image, image.width, image.height, COTE_PAGE, 0.85);
    if (page.length > PAGE_MAX_OCTETS) throw new PageRefusee("trop_lourd");
    return { page, miniature: await jpeg(image, image.width, image.height, COTE_MINIATURE, 0.7) };
  } finally {
    image.close();
  }
}

// One upload: the header names the paper and the page's length; the
// thumbnail follows the page.
export async function ajouterPage(papierId: number, fichier: File): Promise<number> {
  const { page, miniature } = await preparerPage(fichier);
  const contenu = new Uint8Array(page.length + miniature.length);
  contenu.set(page, 0);
  contenu.set(miniature, page.length);
  return envoyer("ajouter_fichier_papier", { papier_id: papierId, contenu: page.length }, contenu);
}
