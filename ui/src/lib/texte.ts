// What is typed and what is searched, folded as the core folds them for
// matching (moteur/commun/texte, `replier_accents`): lower case, the French
// letters and á ã í ó ú ÿ without their accent, æ and œ spelled out, every
// other character that is neither a letter nor a digit a space, the words
// joined by single spaces. tests/donnees/texte/plis.json holds the cases
// both sides must fold alike.
const PLIS: Record<string, string> = {
  à: "a", â: "a", ä: "a", á: "a", ã: "a", æ: "ae", ç: "c", è: "e", é: "e", ê: "e", ë: "e",
  î: "i", ï: "i", í: "i", ô: "o", ö: "o", ó: "o", ù: "u", û: "u", ü: "u", ú: "u", ÿ: "y", œ: "oe",
};
const ALPHANUMERIQUE = /^[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]$/u;

export function replierAccents(texte: string): string {
  let sortie = "";
  for (const c of texte.toLowerCase()) sortie += PLIS[c] ?? (ALPHANUMERIQUE.test(c) ? c : " ");
  return sortie.split(" ").filter((m) => m !== "").join(" ");
}

// A found text cut into runs, the words that start with a word of the
// query (both folded, as the core's search matches them) marked found.
export interface Morceau {
  texte: string;
  trouve: boolean;
}
export function morceauxTrouves(texte: string, requete: string): Morceau[] {
  const cherches = replierAccents(requete).split(" ").filter((m) => m.length >= 2);
  const morceaux: Morceau[] = [];
  for (const m of texte.match(/[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]+|[^\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]+/gu) ?? []) {
    const plie = replierAccents(m);
    const trouve = plie !== "" && cherches.some((c) => plie.startsWith(c));
    const dernier = morceaux.at(-1);
    if (dernier && dernier.trouve === trouve && !trouve) dernier.texte += m;
    else morceaux.push({ texte: m, trouve });
  }
  return morceaux;
}
