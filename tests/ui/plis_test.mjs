// The search boxes fold what is typed as the core folds it: the page's
// folding (ui/src/lib/texte.ts, compiled here with the interface's own
// TypeScript) against the cases the core's test reads too.
//
//   node --test tests/ui/plis_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const racine = join(ici, "..", "..");
const ts = createRequire(join(racine, "ui", "package.json"))("typescript");

// A module of the interface compiled alone; its relative imports of other
// modules (named in `dependances`) are compiled and linked the same way.
async function moduleTs(chemin, dependances = []) {
  let source = readFileSync(chemin, "utf8");
  for (const d of dependances) {
    const lien = await adresseTs(join(dirname(chemin), d + ".ts"));
    source = source.replaceAll(`from "${d}"`, `from "${lien}"`);
  }
  return import(adresseDe(source));
}
const adresseDe = (source) => {
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  });
  return "data:text/javascript;base64," + Buffer.from(outputText).toString("base64");
};
const adresseTs = async (chemin) => adresseDe(readFileSync(chemin, "utf8"));

test("the page folds every case as the core does", async () => {
  const { replierAccents } = await moduleTs(join(racine, "ui", "src", "lib", "texte.ts"));
  const cas = JSON.parse(readFileSync(join(racine, "tests", "donnees", "texte", "plis.json"), "utf8"));
  assert.ok(cas.length > 10);
  for (const [entree, attendu] of cas) assert.equal(replierAccents(entree), attendu, JSON.stringify(entree));
});

test("suggestions put a whole-word match first", async () => {
  const { classerSuggestions } = await moduleTs(join(racine, "ui", "src", "lib", "suggestions.ts"), ["./texte"]);
  const noms = ["Antenne radio", "Radio CB", "Radiophonie", "Radio", "Parapluie", "Éclairage radiocommandé"];
  assert.deepEqual(classerSuggestions("radio", noms, (n) => n), ["Radio", "Radio CB", "Antenne radio", "Radiophonie", "Éclairage radiocommandé"]);
  assert.deepEqual(classerSuggestions("ECLAIR", noms, (n) => n), ["Éclairage radiocommandé"]);
  assert.deepEqual(classerSuggestions("  ", noms, (n) => n), []);
});
