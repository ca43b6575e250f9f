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
