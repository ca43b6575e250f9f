// The small part of Markdown a model's answer uses: paragraphs with their
// line breaks, bulleted and numbered lists, bold and italic (a heading line
// reads as a bold line). The result is a tree of plain texts the page draws
// with its own elements: no HTML is ever built from the answer, so markup
// in it shows as the text it is.
export type Enligne = { texte: string; gras?: true; italique?: true };
export type Ligne = Enligne[];
export type BlocMarkdown =
  | { genre: "p"; lignes: Ligne[] }
  | { genre: "ul"; elements: Ligne[][] }
  | { genre: "ol"; debut: number; elements: Ligne[][] };

// Bold (** or __), then italic (* or _, the underscore only between
// non-word characters so that snake_case stays as it is).
const EMPHASE = /(\*\*|__)(?=\S)([\s\S]*?\S)\1|\*(?=[^\s*])([^*]*?[^\s*])\*|(?<![\p{L}\p{N}_])_(?=[^\s_])([^_]*?[^\s_])_(?![\p{L}\p{N}_])/gu;

export function enlignes(texte: string): Ligne {
  const sortie: Ligne = [];
  let fin = 0;
  for (const m of texte.matchAll(EMPHASE)) {
    if (m.index > fin) sortie.push({ texte: texte.slice(fin, m.index) });
    if (m[2] !== undefined) sortie.push({ texte: m[2], gras: true });
    else sortie.push({ texte: m[3] ?? m[4], italique: true });
    fin = m.index + m[0].length;
  }
  if (fin < texte.length) sortie.push({ texte: texte.slice(fin) });
  return sortie;
}

const PUCE = /^\s{0,3}[-*+•]\s+(.*)$/;
const NUMERO = /^\s{0,3}(\d{1,9})[.)]\s+(.*)$/;
const TITRE = /^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$/;
// A line indented under a list item continues it.
const SUITE = /^\s{2,}\S/;

export function blocsMarkdown(texte: string): BlocMarkdown[] {
  const blocs: BlocMarkdown[] = [];
  let courant = null as BlocMarkdown | null;
  for (const brute of texte.replace(/\r\n?/g, "\n").split("\n")) {
    if (brute.trim() === "") {
      courant = null;
      continue;
    }
    const puce = PUCE.exec(brute);
    const numero = puce ? null : NUMERO.exec(brute);
    if (puce || numero) {
      const genre = puce ? "ul" : "ol";
      let liste: BlocMarkdown | null = courant as BlocMarkdown | null;
      if (liste === null || liste.genre !== genre) {
        liste = genre === "ul" ? { genre, elements: [] } : { genre, debut: Number(numero![1]), elements: [] };
        blocs.push(liste);
        courant = liste;
      }
      liste.elements.push([enlignes(puce ? puce[1] : numero![2])]);
      continue;
    }
    if (courant && courant.genre !== "p" && SUITE.test(brute)) {
      courant.elements[courant.elements.length - 1].push(enlignes(brute.trim()));
      continue;
    }
    const titre = TITRE.exec(brute);
    const ligne: Ligne = titre ? [{ texte: titre[1], gras: true }] : enlignes(brute.trim());
    if (courant?.genre !== "p") {
      courant = { genre: "p", lignes: [] };
      blocs.push(courant);
    }
    courant.lignes.push(ligne);
  }
  return blocs;
}
