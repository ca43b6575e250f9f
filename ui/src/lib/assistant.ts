// An answer's text cut into plain text and citation markers, as the core
// reads them: "[2]", "[1, 3]", "[2-4]" (both ends cited, as the core counts
// a range), or a marker cut off at the end of an answer that stopped.
export type MorceauReponse = { texte: string } | { brut: string; numeros: number[] };

const MARQUE = /\[(\d+(?:\s*[,;-]\s*\d+)*)(?:\]|\s*$)/g;

export function morceauxReponse(texte: string): MorceauReponse[] {
  const morceaux: MorceauReponse[] = [];
  let fin = 0;
  for (const m of texte.matchAll(MARQUE)) {
    if (m.index > fin) morceaux.push({ texte: texte.slice(fin, m.index) });
    morceaux.push({ brut: m[0], numeros: [...m[1].matchAll(/\d+/g)].map((n) => Number(n[0])) });
    fin = m.index + m[0].length;
  }
  if (fin < texte.length) morceaux.push({ texte: texte.slice(fin) });
  return morceaux;
}

// The preview once the next piece is in, or null when a piece went missing
// (the text then waits for the whole answer). `recus`: the pieces applied.
export function avecMorceau(
  apercu: string,
  recus: number,
  m: { numero: number; debut: number; ajout: string },
): string | null {
  if (m.numero !== recus + 1 || m.debut > apercu.length) return null;
  return apercu.slice(0, m.debut) + m.ajout;
}

// The household sheet travels as the excerpt of this document.
export const DOCUMENT_FOYER = "foyer";
