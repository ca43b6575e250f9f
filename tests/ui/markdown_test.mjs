// The assistant's answers drawn from their Markdown: the small subset read
// into plain texts (ui/src/lib/markdown.ts, compiled with the interface's
// own TypeScript), markup never taken for anything but text.
//
//   node --test tests/ui/markdown_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const racine = join(ici, "..", "..");
const ts = createRequire(join(racine, "ui", "package.json"))("typescript");
const { outputText } = ts.transpileModule(readFileSync(join(racine, "ui", "src", "lib", "markdown.ts"), "utf8"), {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
});
const { blocsMarkdown, enlignes } = await import("data:text/javascript;base64," + Buffer.from(outputText).toString("base64"));

test("bold and italic, and what only looks like them", () => {
  const cas = [
    ["Prévoir **6 L** par personne [1].", [{ texte: "Prévoir " }, { texte: "6 L", gras: true }, { texte: " par personne [1]." }]],
    ["__gras__ et *penché* et _aussi_", [{ texte: "gras", gras: true }, { texte: " et " }, { texte: "penché", italique: true }, { texte: " et " }, { texte: "aussi", italique: true }]],
    ["nom_de_fichier et 2 * 3 * 4", [{ texte: "nom_de_fichier et 2 * 3 * 4" }]],
    ["**pas fermé", [{ texte: "**pas fermé" }]],
    ["<b>x</b> **<script>**", [{ texte: "<b>x</b> " }, { texte: "<script>", gras: true }]],
  ];
  for (const [entree, attendu] of cas) assert.deepEqual(enlignes(entree), attendu, entree);
});

test("paragraphs, line breaks, lists and headings", () => {
  const texte = "## À faire\nCouper le gaz.\nSortir.\n\n- une **lampe**\n- un sifflet\n  à garder sur soi\n3. troisième\n4) quatrième\n\nFin.";
  assert.deepEqual(blocsMarkdown(texte), [
    { genre: "p", lignes: [[{ texte: "À faire", gras: true }], [{ texte: "Couper le gaz." }], [{ texte: "Sortir." }]] },
    { genre: "ul", elements: [[[{ texte: "une " }, { texte: "lampe", gras: true }]], [[{ texte: "un sifflet" }], [{ texte: "à garder sur soi" }]]] },
    { genre: "ol", debut: 3, elements: [[[{ texte: "troisième" }]], [[{ texte: "quatrième" }]]] },
    { genre: "p", lignes: [[{ texte: "Fin." }]] },
  ]);
  assert.deepEqual(blocsMarkdown("\r\n\r\n"), []);
});
