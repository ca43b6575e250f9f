// What the browser tests share: Debian's Chromium with the test bridge,
// axe-core over a page, the port a server announces, the fake
// language-model server's vector of a text, and the Python the build found.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const requis = createRequire(join(ici, "..", "..", "ui", "package.json"));
const { chromium } = requis("playwright-core");
const sourceAxe = readFileSync(requis.resolve("axe-core/axe.min.js"), "utf8");

// Debian's Chromium only: no browser is ever downloaded. The test bridge
// (pont_essai.js) is in every page before its own script. `executable`, a
// script that starts that Chromium another way (inside a network
// namespace), replaces its path.
export async function ouvrirChromium(profil, viewport, executable = "/usr/bin/chromium") {
  const contexte = await chromium.launchPersistentContext(profil, {
    executablePath: executable,
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
    viewport,
    locale: "fr-FR",
  });
  await contexte.addInitScript({ content: readFileSync(join(ici, "pont_essai.js"), "utf8") });
  return contexte;
}

// axe-core runs through the debugging protocol, which the page's script
// policy does not cover; the page itself loads nothing. Any serious or
// critical violation fails.
export async function verifierAccessibilite(page, nom) {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(sourceAxe);
  const resultat = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  const graves = resultat.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  assert.deepEqual(graves, [], "accessibility of " + nom);
}

// A console error that is an answer, not a fault: a refused command (400),
// the event polling while the core restarts, and a 404 of the program's
// schemes (a relief tile outside the installed relief, a base map's glyphs
// or icons not installed) that the map draws without.
export function erreurAttendue(message) {
  const texte = message.text();
  if (/^Failed to load resource: (the server responded with a status of 400|net::ERR_CONNECTION_REFUSED)/.test(texte)) return true;
  if (!/^Failed to load resource: the server responded with a status of 404/.test(texte)) return false;
  try {
    return new URL(message.location().url).pathname.startsWith("/schemas/");
  } catch {
    return false;
  }
}

// The port a server started here prints as "port N" once it listens.
export function portAnnonce(processus, nom) {
  return new Promise((resolve, reject) => {
    let lu = "";
    processus.stdout.on("data", (d) => {
      lu += d;
      const m = /port (\d+)/.exec(lu);
      if (m) resolve(m[1]);
    });
    processus.on("exit", (code) => reject(new Error(nom + " stopped: " + code)));
    setTimeout(() => reject(new Error(nom + " did not start")), 60_000);
  });
}

// The python3 that imports Debian's modules, found by the build
// (cmake/Python.cmake) and given by ctest; the first on PATH may lack them.
export function programmePython() {
  const python = process.env.TARVIK_PYTHON;
  if (!python) throw new Error("TARVIK_PYTHON is not set: run this test through ctest, or set it to Debian's /usr/bin/python3");
  return python;
}

// Opens a page from the menu, unfolding it in a narrow window, and waits
// for the page's heading to take the focus.
export async function allerA(page, nom) {
  const entree = page.locator(`nav button[data-page="${nom}"]`);
  if (!(await entree.isVisible())) await page.locator("header.barre button[aria-controls='menu-principal']").click();
  await entree.click();
  await page.waitForFunction(() => document.activeElement?.matches("main h1"));
}

// A command of the core, called through the page's bridge.
export const invoquerCoeur = (page, nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a), [nom, args]);

// Ends a test server through its standard input, as the window's closing
// does, and waits for it.
export async function arreterServeurEssai(serveur) {
  if (!serveur || serveur.exitCode !== null) return;
  const fini = new Promise((r) => serveur.on("exit", r));
  serveur.stdin.end();
  await fini;
}

// The fake server's vector of a text: its words hashed into 16 counts.
export function vecteurFactice(texte, dimension = 16) {
  const v = new Float32Array(dimension);
  let mot = [];
  const finir = () => {
    if (!mot.length) return;
    let h = 2166136261;
    for (const c of mot) h = Math.imul(h ^ c, 16777619) >>> 0;
    v[h % dimension] += 1;
    mot = [];
  };
  // Byte by byte, ASCII letters lower-cased, as the fake reads a text.
  for (const c of Buffer.from(texte + " ", "utf8")) {
    if ((c >= 48 && c <= 57) || (c >= 97 && c <= 122) || c >= 0x80) mot.push(c);
    else if (c >= 65 && c <= 90) mot.push(c + 32);
    else finir();
  }
  return Buffer.from(v.buffer).toString("hex");
}
