// The pages' imports of the interface's own modules name what those modules
// export. The type checker reads only the .ts files: in a .svelte page a
// type taken from the wrong bridge file is stripped by the build without a
// word, and the page's types silently become `any`.
//
//   node --test tests/ui/imports_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const racine = join(ici, "..", "..");
const ts = createRequire(join(racine, "ui", "package.json"))("typescript");

function fichiers(dossier, fin) {
  return readdirSync(dossier, { withFileTypes: true, recursive: true })
    .filter((e) => e.isFile() && e.name.endsWith(fin))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

// Each named import of a .svelte file under `src` from a .ts module under
// `src` that the module does not export, as "page: name (specifier)".
function importsManquants(src) {
  const modules = fichiers(src, ".ts");
  const programme = ts.createProgram(modules, {
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    target: ts.ScriptTarget.ES2022,
    resolveJsonModule: true,
    noEmit: true,
  });
  const verificateur = programme.getTypeChecker();
  const exportsDe = new Map();
  const exportes = (chemin) => {
    if (!exportsDe.has(chemin)) {
      const symbole = verificateur.getSymbolAtLocation(programme.getSourceFile(chemin));
      exportsDe.set(chemin, new Set(symbole ? verificateur.getExportsOfModule(symbole).map((s) => s.name) : []));
    }
    return exportsDe.get(chemin);
  };
  const manquants = [];
  for (const page of fichiers(src, ".svelte")) {
    for (const [, script] of readFileSync(page, "utf8").matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)) {
      const source = ts.createSourceFile(page + ".ts", script, ts.ScriptTarget.ES2022);
      for (const instruction of source.statements) {
        if (!ts.isImportDeclaration(instruction)) continue;
        const specificateur = instruction.moduleSpecifier.text;
        const liaisons = instruction.importClause?.namedBindings;
        if (!specificateur.startsWith(".") || !liaisons || !ts.isNamedImports(liaisons)) continue;
        const module = join(dirname(page), specificateur + ".ts");
        if (!existsSync(module)) continue;
        for (const e of liaisons.elements) {
          const nom = (e.propertyName ?? e.name).text;
          if (!exportes(module).has(nom)) manquants.push(`${relative(src, page)}: ${nom} (${specificateur})`);
        }
      }
    }
  }
  return manquants;
}

test("every name a page imports from the interface's modules is exported there", () => {
  const src = join(racine, "ui", "src");
  assert.ok(fichiers(src, ".svelte").length > 20);
  assert.deepEqual(importsManquants(src), []);
});

test("a type imported from a module that does not declare it is found, alias or not", () => {
  const src = mkdtempSync(join(tmpdir(), "imports-"));
  try {
    mkdirSync(join(src, "lib", "pont"), { recursive: true });
    writeFileSync(join(src, "lib", "pont", "foyer.ts"), "export interface Membre { id: number }\n");
    writeFileSync(join(src, "lib", "pont", "noyau.ts"),
      'export function invoke(): void {}\nexport type { Membre } from "./foyer";\n');
    writeFileSync(join(src, "lib", "pont", "objets.ts"), "export interface Objet { id: number }\n");
    writeFileSync(join(src, "Page.svelte"), [
      '<script module lang="ts">',
      '  import type { Objet as Chose } from "./lib/pont/foyer";',
      "</script>",
      '<script lang="ts">',
      '  import { invoke, type Membre } from "./lib/pont/noyau";',
      '  import { type Membre as M, type Habitation } from "./lib/pont/foyer";',
      '  import Autre from "./Autre.svelte";',
      "</script>",
      "<p>{invoke}</p>",
    ].join("\n"));
    assert.deepEqual(importsManquants(src), [
      "Page.svelte: Objet (./lib/pont/foyer)",
      "Page.svelte: Habitation (./lib/pont/foyer)",
    ]);
  } finally {
    rmSync(src, { recursive: true, force: true });
  }
});
