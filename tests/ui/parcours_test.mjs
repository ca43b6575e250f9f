// Drives the real interface against the real core in Debian's Chromium:
// the test server (tests/outils/serveur_essai.cpp) serves the embedded
// pages and runs the commands on a fresh data root. Walks what a person
// does on first use, saving a screenshot of each page and checking each
// with axe-core (any serious or critical violation fails).
//
//   node --test tests/ui/parcours_test.mjs   (with TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { erreurAttendue, ouvrirChromium, verifierAccessibilite, portAnnonce, programmePython, vecteurFactice } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");

const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
// The language-model server the core starts is the fake of tests/fakes,
// driven by the scenario file a step writes (scenarioLlama).
const fauxLlama = process.env.TARVIK_FAUX_LLAMA;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures && fauxLlama, "TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_LLAMA must be set");

const CODE = "cheval agrafe 42";
const CONTRAINTE = "piano-rouge-77";
const ATTENTE = 15_000;

let dossier, serveur, contexte, page, origine;
const erreursPage = [];

// The core on the test root; a second start on the same root is the
// program started again (the lock closed, the vault sealed).
async function demarrerServeur() {
  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: {
      ...process.env,
      ASAN_OPTIONS: "detect_leaks=0",
      HOME: join(dossier, "maison"),
      PELMUN_LLAMA_SERVER: fauxLlama,
      FAKE_LLAMA_SCENARIO: join(dossier, "scenario-llama.json"),
      FAKE_LLAMA_RECORD: join(dossier, "requetes-llama.jsonl"),
    },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
}

// What the fake language-model server answers from now on (its options are
// listed at the top of tests/fakes/llama-server/llama_server.cpp).
function scenarioLlama(scenario) {
  writeFileSync(join(dossier, "scenario-llama.json"), JSON.stringify(scenario));
}

async function arreterServeur() {
  if (!serveur) return;
  const fini = serveur.exitCode !== null ? Promise.resolve() : new Promise((r) => serveur.on("exit", r));
  serveur.stdin.end();
  await fini;
  serveur = undefined;
}

async function redemarrer() {
  await arreterServeur();
  await demarrerServeur();
  await page.goto(origine + "/");
}

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-ui-"));
  mkdirSync(captures, { recursive: true });
  await demarrerServeur();
  contexte = await ouvrirChromium(join(dossier, "profil"), { width: 1360, height: 860 });
  // A system locale other than the profile's, for one pass of the pages.
  await contexte.addInitScript(() => {
    const locale = sessionStorage.getItem("essai-locale");
    if (locale) Object.defineProperty(Navigator.prototype, "language", { get: () => locale });
  });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  // A script refused by the policy, or any page error, fails the run; a
  // refused command (status 400) is an answer the page shows, not an error,
  // and the event polling meets a refused connection while the core restarts.
  page.on("pageerror", (e) => erreursPage.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !erreurAttendue(m)) erreursPage.push(m.text());
  });
});

after(async () => {
  await contexte?.close();
  await arreterServeur();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
});

// The French sentences of the interface's dictionary (four words or more,
// cut at the placeholders) whose British or American twin differs: none may
// show on a page in that English.
const lireDictionnaire = (nom) => JSON.parse(readFileSync(join(racineSources, "ui", "src", "dictionnaires", nom), "utf8"));
function phrasesFrancaises(variante) {
  const fr = lireDictionnaire("fr.json");
  const en = lireDictionnaire("en.json");
  const enVariante = lireDictionnaire(variante + ".json");
  const phrases = new Set();
  for (const [section, entrees] of Object.entries(fr))
    for (const [cle, texte] of Object.entries(entrees)) {
      if ((enVariante[section]?.[cle] ?? en[section]?.[cle]) === texte) continue;
      for (const morceau of texte.split(/\{\w+\}/))
        for (const phrase of morceau.split(/(?<=[.!?…])\s+/).map((p) => p.trim()))
          if (phrase.split(/\s+/).filter((mot) => /\p{L}/u.test(mot)).length >= 4) phrases.add(phrase);
    }
  return [...phrases];
}
const francais = { "en-GB": phrasesFrancaises("en-GB"), "en-US": phrasesFrancaises("en-US") };

// French that no dictionary holds (a text the core writes in French only)
// shows by its small words and its spacing before a colon: two of those
// signs in one text (a name or a single word of the household's never has).
const MOTS_FRANCAIS = ["le", "la", "les", "des", "du", "une", "est", "sont", "pour", "avec", "dans", "sur", "aux", "et",
  "ou", "pas", "ne", "que", "qui", "au", "vos", "votre", "leur", "leurs", "cette", "ces", "nous", "vous", "être", "à",
  "où", "après", "très", "aucun", "aucune", "chaque", "sans", "mais", "depuis", "selon", "par"];
// Every text node and every announced attribute of an English page that
// holds one of those sentences, or French by its signs.
async function verifierSansFrancais(nom) {
  const langue = await page.evaluate(() => document.documentElement.lang);
  if (!(langue in francais)) return;
  const trouves = await page.evaluate(([phrases, mots]) => {
    const petitsMots = new Set(mots);
    const signes = (texte) => {
      const vus = new Set(texte.toLowerCase().split(/[^\p{L}'’]+/u).flatMap((m) => m.split(/['’]/)).filter((m) => petitsMots.has(m)));
      return vus.size + (/[\p{L}\d)]\s[:;]\s/u.test(texte) ? 1 : 0);
    };
    const textes = [];
    const marche = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    // Content marked in its own language (an archive's titles and articles) is not the page's.
    const autreLangue = (e) => !(e?.closest("[lang]")?.lang ?? "en").startsWith("en");
    for (let n = marche.nextNode(); n; n = marche.nextNode())
      // What the household typed stays in its own words.
      if (!["SCRIPT", "STYLE"].includes(n.parentElement?.tagName ?? "") && !autreLangue(n.parentElement)
          && !n.parentElement?.closest("[data-saisie]")) textes.push(n.textContent);
    for (const e of document.body.querySelectorAll("[aria-label], [title], [placeholder], [alt]"))
      for (const a of ["aria-label", "title", "placeholder", "alt"]) if (e.hasAttribute(a) && !autreLangue(e)) textes.push(e.getAttribute(a));
    const vus = [];
    for (const brut of textes) {
      const texte = brut.replace(/\s+/g, " ").trim();
      const phrase = texte && phrases.find((p) => texte.includes(p));
      if (phrase) vus.push(`«${phrase}» in «${texte.slice(0, 160)}»`);
      else if (texte && signes(texte) >= 2) vus.push(`French «${texte.slice(0, 160)}»`);
    }
    return [...new Set(vus)];
  }, [francais[langue], MOTS_FRANCAIS]);
  assert.deepEqual(trouves, [], "French sentences on the English page " + nom);
}

// Once no command is under way, so that the page shows what it loaded.
async function capture(nom) {
  await page.locator(".progression .roue").waitFor({ state: "detached" });
  // From the top: a whole-page picture draws the sticky bar where the window was.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(captures, nom + ".png"), fullPage: true });
  await verifierAccessibilite(page, nom);
  await verifierSansFrancais(nom);
}
const titre = () => page.locator("h1");
// The home page's first steps: (step, done) in the order shown.
const etapes = () =>
  page.locator("[data-premiers-pas] li[data-etape]").evaluateAll((l) => l.map((e) => [e.dataset.etape, e.dataset.faite]));
const alerte = () => page.getByRole("alert");
const entreeMenu = (nom) => page.locator(`nav button[data-page="${nom}"]`);
const boutonMenu = () => page.locator("header.barre button[aria-controls='menu-principal']");
// Back to the usual window once a page has been looked at in a small one:
// the menu unfolds on the resize, so wait for it before going anywhere.
async function fenetreUsuelle() {
  await page.setViewportSize({ width: 1360, height: 860 });
  await boutonMenu().waitFor({ state: "hidden" });
}
// Through the menu, opened first when it is folded.
async function aller(nom) {
  // The crisis screen is the top bar's own button, never folded away.
  if (nom === "urgence") return page.locator("header.barre [data-urgence]").click();
  if (!(await entreeMenu(nom).isVisible())) await boutonMenu().click();
  await entreeMenu(nom).click();
}
// A page just opened: at its top, the focus on its title, the window named after it.
async function verifierArrivee(libelle) {
  await page.waitForFunction(() => document.activeElement?.matches("main h1"));
  assert.equal(await page.evaluate(() => window.scrollY), 0, "the page opens at its top: " + libelle);
  assert.equal(await page.title(), `${libelle} — Tarvik`);
}
// The first number of a figure, read in French ("16,5 jours", "besoin : 2 200 kcal par jour").
const valeurDe = async (locator) => {
  const m = /\d[\d\s\u202f]*(,\d+)?/.exec(await locator.textContent());
  assert.ok(m, "a number in: " + (await locator.textContent()));
  return Number(m[0].replace(/[\s\u202f]/g, "").replace(",", "."));
};

async function ajouterMembre(prenom, categorie, annee) {
  await page.getByRole("button", { name: "Ajouter un membre" }).click();
  await page.getByLabel("Prénom").fill(prenom);
  await page.getByLabel("Catégorie").selectOption(categorie);
  await page.getByLabel("Année de naissance").fill(String(annee));
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Membre enregistré.").waitFor();
}

test("first start, lock code and duress code", async () => {
  await page.goto(origine + "/");
  await assert.doesNotReject(titre().filter({ hasText: "Bienvenue dans Tarvik" }).waitFor());
  await capture("premier-demarrage");

  // The two typings must match; a code too short gets the core's own sentence.
  await page.getByLabel("Code de verrouillage").fill("court");
  await page.getByLabel("Confirmez le code").fill("autre");
  await page.getByRole("button", { name: "Définir le code" }).click();
  assert.equal(await alerte().textContent(), "Les deux codes saisis ne sont pas identiques.");
  await page.getByLabel("Confirmez le code").fill("court");
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByText("Sur ordinateur, le code doit compter au moins 8 caractères.").waitFor();

  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByText("Le code de verrouillage est défini.").waitFor();
  await capture("code-de-contrainte");
  // The duress code may not be the lock code.
  await page.getByLabel("Code de contrainte").fill(CODE);
  await page.getByRole("button", { name: "Enregistrer le code de contrainte" }).click();
  await page.getByText("Le code de contrainte doit être différent du code de verrouillage.").waitFor();
  await page.getByLabel("Code de contrainte").fill(CONTRAINTE);
  await page.getByRole("button", { name: "Enregistrer le code de contrainte" }).click();

  await titre().filter({ hasText: "État" }).waitFor();
  await page.locator('[data-valeur="membres"]').filter({ hasText: "0" }).waitFor();
  // No one to feed yet: the autonomy says so rather than a number of days.
  await page.locator('[data-valeur="jours_eau"]').filter({ hasText: "Aucun membre enregistré" }).waitFor();
  // An onlooker must not learn that a duress code exists.
  assert.equal(await page.getByText(/contrainte/i).count(), 0);
  // A new household starts with its first steps, in order, none done yet;
  // the lock and the encryption are left to the settings.
  await page.locator("[data-premiers-pas]").waitFor();
  assert.deepEqual(await etapes(), [["territoire", "false"], ["membres", "false"], ["lieux", "false"], ["eau", "false"], ["sacs", "false"]]);
  assert.equal(await page.getByRole("heading", { name: "Chiffrement" }).count(), 0);
  await capture("etat");
  await page.locator('[data-etape="membres"]').getByRole("button", { name: "Ajouter les membres" }).click();
  await titre().filter({ hasText: "Membres du foyer" }).waitFor();
});

test("the frame: the crisis button and the notification count in the top bar, a skip link, each page opened at its title", async () => {
  await page.getByRole("button", { name: "Urgence" }).waitFor();
  const tableau = await page.evaluate(() => window.tarvik.invoke("etat_notifications", {}));
  const actives = tableau.alertes.filter((a) => !a.acquittee && a.reportee_jusquau == null).length;
  await page.locator("[data-notifications] .compte").filter({ hasText: new RegExp(`^${actives}$`) }).waitFor();
  // The menu in its groups, unfolded in a wide window.
  assert.deepEqual(await page.locator("#menu-principal .groupe").allTextContents(), ["Urgence", "Radio", "Foyer", "Réserves", "Se préparer", "Savoir", "Réglages"]);
  assert.equal(await boutonMenu().count(), 0);

  await aller("preparation");
  await verifierArrivee("Préparation");
  // The first key press reaches the skip link, which leads to the page's title.
  await page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute("tabindex");
  });
  await page.keyboard.press("Tab");
  const lien = page.getByRole("link", { name: "Aller au contenu" });
  assert.ok(await lien.evaluate((e) => e === document.activeElement));
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement?.matches("main h1"));
  // The count opens the board, and tabs lead between sibling pages.
  await page.locator("[data-notifications]").click();
  await verifierArrivee("Notifications");
  await aller("stocks");
  await page.locator('[data-onglet="cave"]').click();
  await verifierArrivee("Cave à vin");
  assert.equal(await page.locator('[data-onglet="cave"]').getAttribute("aria-current"), "page");
  await aller("etat");
  await verifierArrivee("État");
});

test("members: add two, edit one, delete one after confirming", async () => {
  await aller("membres");
  await page.getByText("Aucun membre pour l'instant.").waitFor();
  await ajouterMembre("Alice", "adulte", 1984);
  await ajouterMembre("Bruno", "enfant", 2016);
  const membres = page.locator("li[data-membre]");
  assert.deepEqual(await membres.locator("strong").allTextContents(), ["Alice", "Bruno"]);

  // Escape leaves an inline form as it leaves a dialog, saving nothing;
  // the focus stays on the page.
  await page.getByRole("button", { name: "Ajouter un membre" }).click();
  await page.getByLabel("Prénom").fill("Camille");
  await page.keyboard.press("Escape");
  await page.getByLabel("Prénom").waitFor({ state: "detached" });
  assert.equal(await membres.count(), 2);
  await page.waitForFunction(() => document.getElementById("contenu").contains(document.activeElement));

  await page.locator('li[data-membre="Alice"]').getByRole("button", { name: "Modifier" }).click();
  await page.getByRole("heading", { name: "Modifier : Alice" }).waitFor();
  await page.getByLabel("Prénom").fill("Alicia");
  await page.getByLabel("Poids (kg)").fill("61.5");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.locator('li[data-membre="Alicia"]').waitFor();
  await capture("membres");

  // Cancelling keeps the member; confirming deletes it.
  await page.locator('li[data-membre="Bruno"]').getByRole("button", { name: "Supprimer" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByRole("heading", { name: "Supprimer Bruno ?" }).waitFor();
  await capture("membres-confirmation");
  await page.keyboard.press("Escape");
  await dialogue.waitFor({ state: "detached" });
  assert.equal(await membres.count(), 2);
  // The confirmation does not push the list under the pointer (from a
  // page that shows no message yet).
  await aller("etat");
  await aller("membres");
  await page.locator('li[data-membre="Bruno"]').getByRole("button", { name: "Supprimer" }).click();
  const haut = async () => (await page.locator('li[data-membre="Alicia"]').boundingBox()).y;
  const avant = await haut();
  await dialogue.getByRole("button", { name: "Supprimer définitivement" }).click();
  await page.getByRole("status").getByText("Membre supprimé.").waitFor();
  assert.equal(await haut(), avant, "the list stays where it was");
  assert.deepEqual(await membres.locator("strong").allTextContents(), ["Alicia"]);
  assert.match(await membres.first().textContent(), /né\(e\) en 1984/);
});

// A day `n` days from today, as the date field reads it in French.
function dansJours(n) {
  const d = new Date();
  d.setDate(d.getDate() + n);
  return [d.getDate(), d.getMonth() + 1, d.getFullYear()].map((x) => String(x).padStart(2, "0")).join("/");
}
const appelerCoeur = (nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a).then((r) => (r instanceof Uint8Array ? [...r.slice(0, 4)] : r)), [nom, args]);

test("papers: a passport with two page images, its thumbnails and its expiry, reached from its notification", async () => {
  // Two pages as a phone would give them: a tall PNG and a wide JPEG.
  const pages = [join(dossier, "passeport-1.png"), join(dossier, "passeport-2.jpg")];
  execFileSync("convert", ["-size", "800x1100", "xc:#3366cc", "-fill", "white", "-draw", "rectangle 100,100 700,400", pages[0]]);
  execFileSync("convert", ["-size", "3000x2000", "gradient:#cc6633-#ffffff", pages[1]]);

  await aller("papiers");
  await verifierArrivee("Papiers");
  await page.getByText("Aucun papier pour l'instant.").waitFor();
  await page.getByRole("button", { name: "Ajouter un papier" }).click();
  await page.getByLabel("Intitulé").fill("Passeport");
  await page.getByLabel("Fin de validité").fill(dansJours(20));
  await page.locator('input[name="pages"]').setInputFiles(pages);
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Papier enregistré.").waitFor();

  const ligne = page.locator('li[data-papier="Passeport"]');
  // The expiry in the stocks' words and colour: soon, under the 90-day mark.
  await ligne.locator('.echeance[data-etat="urgent"]').getByText("Périme dans 20 j").waitFor();
  // Both pages listed in order, each thumbnail drawn and at most 360 px.
  const vignettes = ligne.locator("li[data-page-papier] img");
  await page.waitForFunction(() => [...document.querySelectorAll('li[data-papier="Passeport"] li[data-page-papier] img')].filter((i) => i.complete && i.naturalWidth > 0).length === 2);
  const tailles = await vignettes.evaluateAll((l) => l.map((i) => [i.naturalWidth, i.naturalHeight]));
  assert.deepEqual(tailles, [[262, 360], [360, 240]]);
  // The core keeps what the page made of them: JPEGs, the PNG re-encoded.
  const [papier] = await appelerCoeur("papiers", { membreId: null });
  assert.deepEqual(papier.fichiers.map((f) => f.pdf), [false, false]);
  for (const f of papier.fichiers) assert.deepEqual((await appelerCoeur("fichier_papier", { id: f.id })).slice(0, 3), [0xff, 0xd8, 0xff]);
  // The wide photo was brought down to 2400 px on its longest side.
  const largeur = await page.evaluate(async (id) => {
    const o = await window.tarvik.invoke("fichier_papier", { id });
    return (await createImageBitmap(new Blob([o]))).width;
  }, papier.fichiers[1].id);
  assert.equal(largeur, 2400);

  await ligne.getByRole("button", { name: "Ouvrir la page 2 de Passeport" }).click();
  await page.locator(".vue-page img").evaluate((i) => (i.complete ? null : new Promise((r) => (i.onload = r))));
  await capture("papiers");

  // A file that is no image says which one it was, and adds nothing.
  const faux = join(dossier, "notes.png");
  writeFileSync(faux, "pas une image");
  await ligne.getByRole("button", { name: "Ajouter des pages à Passeport" }).click();
  await page.locator("input[data-ajout-pages]").setInputFiles(faux);
  await alerte().filter({ hasText: "Page « notes.png » refusée : cette image ne peut pas être lue" }).waitFor();
  assert.equal(await ligne.locator("li[data-page-papier]").count(), 2);

  // The notification about it leads to this page.
  await aller("notifications");
  const item = page.locator('li[data-alerte="prep-papiers-proches"]');
  await item.getByRole("button", { name: /^Ouvrir Papiers pour/ }).click();
  await verifierArrivee("Papiers");
  await page.locator('li[data-papier="Passeport"]').waitFor();
});

// What the place form read in a coordinate field, word for word.
const lecture = (axe) => page.locator(`[data-lecture="${axe}"]`);
const exact = (texte) => new RegExp("^" + texte.replace(/[.*+?^${}()|[\]\\]/g, "\\$&") + "$");
const lu = (axe, texte) => lecture(axe).filter({ hasText: exact(texte) }).waitFor();

test("places and rooms", async () => {
  await aller("habitations");
  await page.getByRole("button", { name: "Ajouter un lieu" }).click();
  await page.getByLabel("Nom du lieu").fill("Maison de Lyon");
  await page.getByLabel("Adresse").fill("12 rue Garibaldi");
  await page.getByLabel("Commune").fill("Lyon");

  // The position, in decimal degrees or in degrees and minutes: each field
  // says what it understood, or why it cannot be read.
  const latitude = page.getByLabel("Latitude");
  const longitude = page.getByLabel("Longitude");
  for (const [champ, axe, texte, attendu] of [
    [latitude, "lat", "45,7606", "Compris : 45,7606° (45° 45′ 38,2″ N)"],
    [latitude, "lat", "45.76", "Compris : 45,76° (45° 45′ 36,0″ N)"],
    [latitude, "lat", "45°45.6'N", "Compris : 45,76° (45° 45′ 36,0″ N)"],
    [latitude, "lat", "45 45 38 N", "Compris : 45,760556° (45° 45′ 38,0″ N)"],
    [latitude, "lat", "S 12°30′", "Compris : -12,5° (12° 30′ 0,0″ S)"],
    [longitude, "lon", "4°51'34\"E", "Compris : 4,859444° (4° 51′ 34,0″ E)"],
    [longitude, "lon", "1,5 O", "Compris : -1,5° (1° 30′ 0,0″ O)"],
    [longitude, "lon", "-181", "La longitude va de -180 à 180 : « -181 » en sort."],
    [latitude, "lat", "95", "La latitude va de -90 à 90 : « 95 » en sort."],
    [latitude, "lat", "45°61'", "« 45°61' » : les minutes et les secondes vont de 0 à 59."],
    [latitude, "lat", "4°51'E", "« 4°51'E » est une longitude : une latitude se lit vers le nord (N) ou le sud (S)."],
    [latitude, "lat", "45,5°30'", "Latitude illisible : « 45,5°30' ». Écrivez par exemple 48,8566 ou 48°51,4'N."],
    [latitude, "lat", "quarante-cinq", "Latitude illisible : « quarante-cinq ». Écrivez par exemple 48,8566 ou 48°51,4'N."],
  ]) {
    await champ.fill(texte);
    await lu(axe, attendu);
  }
  // A pair pasted into one field fills both, the French comma included.
  await longitude.fill("");
  await latitude.fill("45,7606, 4,8594");
  await latitude.press("Tab");
  assert.deepEqual([await latitude.inputValue(), await longitude.inputValue()], ["45,7606", "4,8594"]);
  // Half a position is refused on saving, and the form stays as typed.
  await longitude.fill("");
  await lu("lon", "Indiquez aussi la longitude, ou videz la latitude.");
  await capture("habitations-position-refusee");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await alerte().filter({ hasText: "Indiquez aussi la longitude, ou videz la latitude." }).waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "longitude");
  assert.equal(await page.getByLabel("Nom du lieu").inputValue(), "Maison de Lyon");
  assert.equal(await page.locator("li[data-lieu]").count(), 0, "nothing was saved");
  // Saved without a position for now: the review asks for it.
  await latitude.fill("");
  await page.getByRole("button", { name: "Ajouter une pièce" }).click();
  await page.getByRole("button", { name: "Ajouter une pièce" }).click();
  await page.locator('[data-piece="1"]').getByLabel("Usage").selectOption("cuisine");
  await page.locator('[data-piece="1"]').getByLabel("Nom de la pièce").fill("Cuisine du bas");
  await capture("habitations-formulaire");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Lieu enregistré.").waitFor();
  const lieu = page.locator('li[data-lieu="Maison de Lyon"]');
  await lieu.getByText("Pièces : 2").waitFor();
  await lieu.getByText("Séjour, Cuisine du bas").waitFor();
  await lieu.locator("[data-position]").filter({ hasText: "Position non indiquée" }).waitFor();
  await capture("habitations");
});

test("a place whose plan cannot be read shows why and can still be deleted", async () => {
  // The core's real answer, with a second place marked as the core marks a damaged plan.
  await aller("habitations");
  await page.getByRole("button", { name: "Ajouter un lieu" }).click();
  await page.getByLabel("Nom du lieu").fill("Chalet");
  await page.getByLabel("Commune").fill("Annecy");
  await page.getByLabel("Rôle").selectOption("repli");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Lieu enregistré.").waitFor();
  const probleme = "Plan enregistré du lieu « Chalet » illisible: JSON invalide : texte incomplet";
  await page.route("**/ipc/habitations", async (route) => {
    const reponse = await route.fetch();
    const lieux = (await reponse.json()).map((h) => (h.nom === "Chalet" ? { ...h, pieces: [], probleme } : h));
    await route.fulfill({ response: reponse, json: lieux });
  });
  await aller("etat");
  await aller("habitations");
  const chalet = page.locator('li[data-lieu="Chalet"]');
  await chalet.getByText(probleme + ". Ce lieu peut seulement être supprimé.").waitFor();
  assert.equal(await chalet.getByText("Pièces : 0").count(), 0);
  assert.ok(await chalet.getByRole("button", { name: "Modifier" }).isDisabled());
  assert.ok(await page.locator('li[data-lieu="Maison de Lyon"]').getByRole("button", { name: "Modifier" }).isEnabled());
  await chalet.getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer définitivement" }).click();
  await page.getByText("Lieu supprimé.").waitFor();
  await page.unroute("**/ipc/habitations");
  assert.deepEqual(await page.locator("li[data-lieu]").evaluateAll((l) => l.map((e) => e.dataset.lieu)), ["Maison de Lyon"]);
});

test("go-bags show the bag's summary, its water counted from the item's name", async () => {
  await aller("sacs");
  await titre().filter({ hasText: "Sacs d'évacuation" }).waitFor();
  await page.getByRole("heading", { name: "Résumé" }).waitFor();
  const eau = page.locator('dd[data-valeur="eau"]');
  const ajouterEau = async () => {
    await page.getByLabel("Objet", { exact: true }).fill("Eau 1,5 L");
    await page.getByLabel("Quantité", { exact: true }).fill("2");
    await page.getByLabel("Déjà dans le sac").check();
    await page.getByRole("button", { name: "Ajouter l'objet" }).click();
    await page.getByText("Objet ajouté.").waitFor();
  };
  // Two bottles of 1.5 L are 3 L, half of what an adult's bag should hold.
  await ajouterEau();
  await eau.filter({ hasText: /^3 L/ }).waitFor();
  assert.equal((await eau.textContent()).trim(), "3 L — conseillé pour ce sac : 6 L");
  await page.locator("[data-eau-courte]").filter({ hasText: "il ne compte pas comme complet" }).waitFor();
  await capture("sacs");
  await ajouterEau();
  await eau.filter({ hasText: /^6 L — / }).waitFor();
  await page.locator("[data-eau-courte]").waitFor({ state: "detached" });
});

// YYYY-MM-DD, n days from today (local calendar, as the pages count).
function jour(n) {
  const d = new Date();
  d.setDate(d.getDate() + n);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}
// The same day as the pages write it: day first, or month first in American English.
function jourLu(n, americain = false) {
  const [a, m, j] = jour(n).split("-");
  return americain ? `${m}/${j}/${a}` : `${j}/${m}/${a}`;
}

// The written file's path as the page shows it, and its text.
async function fichierMontre() {
  const chemin = (await page.locator('.fichier[role="status"] code').textContent()).trim();
  return { chemin, texte: readFileSync(chemin, "utf8") };
}

async function ajouterObjet({ cherche, genre, piece, contenant, prix, achat, serie }) {
  await page.getByRole("button", { name: "Ajouter un objet" }).click();
  const formulaire = page.locator("form", { has: page.getByRole("heading", { name: "Nouvel objet" }) });
  await formulaire.getByLabel("Chercher dans le catalogue").fill(cherche);
  await formulaire.getByLabel(/^Genres trouvés/).selectOption({ label: genre });
  await formulaire.getByText("Genre choisi : " + genre).waitFor();
  if (piece) await formulaire.locator('select[name="piece"]').selectOption({ label: piece });
  if (contenant) await formulaire.locator('select[name="contenant"]').selectOption({ label: contenant });
  if (prix) await formulaire.getByLabel("Prix unitaire").fill(String(prix));
  if (achat) await formulaire.getByLabel("Acheté le").fill(achat);
  if (serie) await formulaire.getByLabel("Numéro de série").fill(serie);
  await formulaire.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Objet enregistré.").waitFor();
}

test("first hour: objects from the catalogue into rooms and a container, then the insurance file", async () => {
  await aller("equipement");
  await titre().filter({ hasText: "Équipement des lieux" }).waitFor();
  await page.getByLabel("Lieu").selectOption({ label: "Maison de Lyon" });
  // The plan: one box per room.
  await page.locator('[data-piece-plan="Séjour"]').waitFor();
  await page.locator('[data-piece-plan="Cuisine du bas"]').waitFor();

  // A save without a kind says so and sends nothing.
  await page.getByRole("button", { name: "Ajouter un objet" }).click();
  await page.getByRole("button", { name: "Enregistrer" }).click();
  assert.equal(await alerte().textContent(), "Choisissez un genre d'objet dans le catalogue.");
  await page.getByRole("button", { name: "Annuler" }).click();

  await ajouterObjet({ cherche: "caisse de rang", genre: "Caisse de rangement", piece: "Cuisine du bas" });
  await ajouterObjet({ cherche: "lampe front", genre: "Lampe frontale", piece: "Cuisine du bas", contenant: "Caisse de rangement — Cuisine du bas" });
  await ajouterObjet({ cherche: "extinct", genre: "Extincteur", piece: "Séjour", prix: 45.5, achat: jour(-30), serie: "EX-889" });
  await ajouterObjet({ cherche: "voiture", genre: "Voiture" });

  // The lamp sits in the box, in the box's room.
  const lampe = page.locator('li[data-objet="Lampe frontale"]');
  await lampe.getByText("dans Caisse de rangement").waitFor();
  assert.deepEqual(
    await page.getByRole("list", { name: "Cuisine du bas" }).locator("li[data-objet]").evaluateAll((l) => l.map((e) => e.dataset.objet)),
    ["Caisse de rangement", "Lampe frontale"],
  );
  assert.match(await page.locator('[data-piece-plan="Cuisine du bas"] .compte').textContent(), /Objets : 2/);

  // Moved to a spot of the living room: its marker is on the plan.
  const extincteur = page.locator('li[data-objet="Extincteur"]');
  await extincteur.getByRole("button", { name: "Déplacer" }).click();
  // The opened form takes the focus, for the keyboard.
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "vers-piece");
  await page.getByLabel("Position horizontale (%)").fill("30");
  await page.getByLabel("Position verticale (%)").fill("60");
  await page.getByRole("form", { name: "Déplacer Extincteur" }).getByRole("button", { name: "Déplacer" }).click();
  await page.getByText("Objet déplacé.").waitFor();
  await page.locator('[data-piece-plan="Séjour"] .repere').waitFor();
  await capture("equipement");

  // The object form with its catalogue search open.
  await extincteur.getByRole("button", { name: "Modifier" }).click();
  await page.getByRole("heading", { name: "Modifier : Extincteur" }).waitFor();
  assert.equal(await page.getByLabel("Numéro de série").inputValue(), "EX-889");
  await capture("equipement-objet");
  // A photo goes up with the save, named by the object's id in a header.
  const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");
  await page.locator('input[name="photo"]').setInputFiles({ name: "extincteur.png", mimeType: "image/png", buffer: png });
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Objet enregistré.").waitFor();
  // Opened again, the object shows its photo as the core keeps it.
  await extincteur.getByRole("button", { name: "Modifier" }).click();
  const photo = page.getByRole("img", { name: "Photo de Extincteur" });
  await photo.waitFor();
  await page.waitForFunction((img) => img.complete && img.naturalWidth === 1, await photo.elementHandle());
  await capture("equipement-photo");
  await page.getByRole("button", { name: "Annuler" }).click();
  await photo.waitFor({ state: "detached" });

  // Into Alicia's go-bag: the lamp leaves the room.
  await lampe.getByRole("button", { name: "Mettre dans un sac" }).click();
  await page.getByLabel("Sac de").selectOption({ label: "Alicia" });
  await page.getByRole("form", { name: "Mettre Lampe frontale dans un sac" }).getByRole("button", { name: "Mettre dans un sac" }).click();
  await page.getByText("Objet rangé dans le sac.").waitFor();
  await lampe.waitFor({ state: "detached" });

  // Removed with a reason, then put back.
  await page.locator('li[data-objet="Caisse de rangement"]').getByRole("button", { name: "Retirer" }).click();
  await page.getByLabel("Motif").selectOption({ label: "Donné" });
  await page.getByRole("form", { name: "Retirer Caisse de rangement" }).getByRole("button", { name: "Retirer" }).click();
  await page.getByText("Objet retiré.").waitFor();
  const retire = page.locator('li[data-retire="Caisse de rangement"]');
  await retire.getByText("Donné").waitFor();
  await retire.getByRole("button", { name: "Remettre en place" }).click();
  await page.getByText("Objet remis en place.").waitFor();
  await page.locator('li[data-objet="Caisse de rangement"]').waitFor();

  // The insurance file: the page says where it went; read it back.
  await page.getByRole("button", { name: "Exporter l'inventaire pour l'assurance" }).click();
  await page.getByText("Inventaire pour l'assurance exporté.").waitFor();
  const { chemin, texte } = await fichierMontre();
  assert.match(chemin, /inventaire-assurance-\d{4}-\d{2}-\d{2}\.csv$/);
  assert.ok(texte.startsWith("\ufeff"), "the file starts with the byte order mark");
  const lignes = texte.slice(1).trimEnd().split("\n");
  assert.equal(lignes[0], "Objet;Marque et modèle;Numéro de série;Pièce;Quantité;Date d'achat;État;Prix unitaire;Valeur;Acheté chez;Garantie jusqu'au;Photo;Notes");
  const ligne = lignes.find((l) => l.startsWith("Extincteur;"));
  assert.ok(ligne, "the extinguisher is listed: " + texte);
  const cellules = ligne.split(";");
  assert.deepEqual(cellules.slice(2, 9), ["EX-889", "Séjour", "1", jour(-30), "Neuf", "45,5", "45,5"]);
  assert.equal(cellules[11], "oui", "the photo column");
  await capture("equipement-export");

  // A long room: the last of 120 more objects is edited at its row; the
  // page keeps its place, Escape cancels, Enter saves.
  await page.evaluate(async () => {
    const lyon = (await window.tarvik.invoke("habitations", {})).find((h) => h.nom === "Maison de Lyon");
    const sejour = lyon.pieces.find((p) => p.nom === "Séjour" || (!p.nom && p.usage === "sejour"));
    for (let i = 1; i <= 120; i++)
      await window.tarvik.invoke("enregistrer_objet", {
        objet: { id: null, habitation_id: lyon.id, piece_uid: sejour.uid, genre: "lampe-frontale", nom: "Lampe " + String(i).padStart(3, "0"), quantite: 1 },
      });
  });
  await page.evaluate(() => window.tarvik.invoke("plugin:event|emit", { event: "foyer-maj", payload: null }));
  const outilsObjets = page.getByRole("search", { name: "Chercher et trier : Objets" });
  await outilsObjets.getByText("123 ligne(s)").waitFor();
  // A page at a time: the last lamp is not drawn until asked for.
  assert.equal(await page.locator("li[data-objet]").count(), 50);
  await page.getByRole("button", { name: "Tout afficher" }).click();
  const derniere = page.locator('li[data-objet="Lampe 120"]');
  await derniere.evaluate((e) => e.scrollIntoView({ block: "center" }));
  const place = () => page.evaluate(() => ({ y: Math.round(window.scrollY), haut: Math.round(document.querySelector('li[data-objet="Lampe 120"]').getBoundingClientRect().top) }));
  const avant = await place();
  await derniere.getByRole("button", { name: "Modifier — Lampe 120" }).click();
  const edition = page.getByRole("form", { name: "Modifier : Lampe 120" });
  await edition.waitFor();
  // Where it was, give or take the few pixels the focus may scroll to show the first field.
  const garde = (p) => Math.abs(p.haut - avant.haut) <= 12 && Math.abs(p.y - avant.y) <= 12;
  assert.ok(garde(await place()), `the page stays where it was: ${JSON.stringify({ avant, ouvert: await place() })}`);
  assert.ok((await edition.boundingBox()).y > (await derniere.boundingBox()).y, "the form opens under its row");
  await capture("equipement-edition-a-la-ligne");
  await page.keyboard.press("Escape");
  await edition.waitFor({ state: "detached" });
  await derniere.getByRole("button", { name: "Modifier — Lampe 120" }).click();
  // The form's title follows the name as it is typed.
  const nom = edition.getByLabel("Nom (facultatif)");
  await nom.fill("Lampe du salon");
  await page.getByLabel("Nom (facultatif)").press("Enter");
  await page.getByText("Objet enregistré.").waitFor();
  const renommee = page.locator('li[data-objet="Lampe du salon"]');
  await renommee.waitFor();
  const apres = await page.evaluate(() => ({ y: Math.round(window.scrollY), haut: Math.round(document.querySelector('li[data-objet="Lampe du salon"]').getBoundingClientRect().top) }));
  assert.ok(garde(apres), `kept its place: ${JSON.stringify({ avant, apres })}`);

  // Found by a search, the lamps are removed together with one reason.
  await outilsObjets.getByLabel("Rechercher").fill("LAMPE 11");
  await outilsObjets.getByText("11 sur 123").waitFor();
  await page.getByLabel("Tout sélectionner (lignes affichées)").check();
  await page.getByText("11 sélectionné(s)").waitFor();
  await page.locator('select[name="motif-selection"]').selectOption({ label: "Donné" });
  await page.getByRole("button", { name: "Retirer la sélection" }).click();
  await page.getByText("11 objet(s) retiré(s).").waitFor();
  await outilsObjets.getByText("0 sur 112").waitFor();
  await page.locator('li[data-retire="Lampe 011"]').getByText("Donné").waitFor();
});

test("first hour: stock articles, take-outs and put-backs move the figures; the CSV export", async () => {
  await aller("stocks");
  await titre().filter({ hasText: "Stocks" }).waitFor();
  const chiffre = (nom) => page.locator(`[data-chiffre="${nom}"]`);
  // The quick-add row at the top of the page.
  const ajout = page.getByRole("form", { name: "Nouvel article" });
  const ajouterArticle = async (categorie, nom, quantite, unite, peremption, extra = {}) => {
    await ajout.getByLabel("Catégorie").selectOption(categorie);
    await ajout.getByLabel("Produit").fill(nom);
    await ajout.getByLabel("Quantité", { exact: true }).fill(String(quantite));
    await ajout.locator('select[name="unite"]').selectOption(unite);
    await ajout.getByLabel("Date de péremption").fill(peremption);
    if (extra.litres) await ajout.getByLabel("Litres d'eau par unité").fill(String(extra.litres));
    if (extra.kcal) await ajout.getByLabel("Kilocalories par unité").fill(String(extra.kcal));
    await ajout.getByRole("button", { name: "Ajouter un article" }).click();
    await page.getByText("Article enregistré.").waitFor();
  };
  await ajouterArticle("eau", "Eau de source", 12, "bouteille", jour(400), { litres: 1.5 });
  await ajouterArticle("nourriture", "Riz", 2, "paquet", jour(10), { kcal: 1800 });
  await ajouterArticle("nourriture", "Sardines", 4, "boîte", jour(-5), { kcal: 200 });
  await ajouterArticle("nourriture", "Lentilles", 3, "sachet", jour(300), { kcal: 1500 });

  // The core's autonomy: what is held, against Alicia's daily needs; the
  // days leave out the expired sardines.
  // The figures reload after each row; the water is whole from the first one.
  await chiffre("eau").filter({ hasText: "18 L" }).waitFor();
  await chiffre("kcal").filter({ hasText: "8 900 kcal".replace(" ", "\u202f") }).waitFor();
  assert.equal(await chiffre("personnes").textContent(), "1");
  assert.match(await chiffre("hypothese").textContent(), /6 litres par personne pour 72 heures/);
  const joursAttendus = async (cle, tenu, besoin) => {
    const lu = await valeurDe(chiffre(cle));
    const attendu = tenu / (await valeurDe(chiffre(besoin)));
    assert.ok(Math.abs(lu - attendu) < 0.06, `${cle}: ${lu} shown, ${attendu} expected`);
  };
  await joursAttendus("jours_eau", 18, "eau_par_jour");
  await joursAttendus("jours_nourriture", 2 * 1800 + 3 * 1500, "kcal_par_jour");
  assert.equal(await chiffre("perimes").textContent(), "1");
  assert.equal(await chiffre("bientot").textContent(), "1");
  // Due first, soonest first, the state said in words.
  const dus = page.locator("li[data-du]");
  assert.deepEqual(await dus.evaluateAll((l) => l.map((e) => e.dataset.du)), ["Sardines", "Riz"]);
  await dus.first().getByText("Périmé depuis 5 j").waitFor();
  await dus.nth(1).getByText("Périme dans 10 j").waitFor();
  await dus.nth(1).getByText(`(${jourLu(10)})`).waitFor();
  // Within a category, the soonest expiry first; the colour state is on the row.
  const nourriture = page.getByRole("region", { name: "Nourriture" }).locator("li[data-article]");
  assert.deepEqual(await nourriture.evaluateAll((l) => l.map((e) => e.dataset.article)), ["Sardines", "Riz", "Lentilles"]);
  assert.deepEqual(await nourriture.evaluateAll((l) => l.map((e) => e.className)), ["etat-depasse", "etat-urgent", "etat-loin"]);

  // Two bottles out, one back: the figures follow.
  const eau = page.locator('li[data-article="Eau de source"]');
  await eau.getByLabel("Quantité à sortir ou remettre : Eau de source").fill("2");
  await eau.getByRole("button", { name: "Sortir — Eau de source" }).click();
  await page.getByText("2 sorti(s) : Eau de source.").waitFor();
  await chiffre("eau").filter({ hasText: "15 L" }).waitFor();
  await joursAttendus("jours_eau", 15, "eau_par_jour");
  await eau.getByLabel("Quantité à sortir ou remettre : Eau de source").fill("");
  await eau.getByRole("button", { name: "Remettre — Eau de source" }).click();
  await chiffre("eau").filter({ hasText: "16,5 L" }).waitFor();
  assert.match(await eau.locator("[data-quantite]").textContent(), /^11 bouteille/);
  // Taking out more than is left empties the article, never below zero.
  const sardines = page.locator('li[data-article="Sardines"]');
  await sardines.getByLabel("Quantité à sortir ou remettre : Sardines").fill("9");
  await sardines.getByRole("button", { name: "Sortir — Sardines" }).click();
  await sardines.locator("[data-quantite]").filter({ hasText: /^0 boîte/ }).waitFor();
  assert.ok(await sardines.getByRole("button", { name: "Sortir — Sardines" }).isDisabled());
  await chiffre("perimes").filter({ hasText: /^0$/ }).waitFor();
  // A refused take-out shows the core's sentence and changes nothing.
  await eau.getByLabel("Quantité à sortir ou remettre : Eau de source").fill("0");
  await eau.getByRole("button", { name: "Sortir — Eau de source" }).click();
  await alerte().filter({ hasText: "Quantité invalide." }).waitFor();
  await chiffre("eau").filter({ hasText: "16,5 L" }).waitFor();

  // Rows written elsewhere appear on the household update event: a stock
  // article, and an expired article of Alicia's go-bag, due with its carrier.
  await page.evaluate(async (peremption) => {
    await window.tarvik.invoke("enregistrer_article_stock", {
      article: { categorie: "energie", nom: "Bougies", quantite: 10, unite: "bougie", emplacement: "Cellier", peremption: null },
    });
    const [alicia] = await window.tarvik.invoke("membres", {});
    await window.tarvik.invoke("enregistrer_article_sac", {
      article: { membre_id: alicia.id, nom: "Pastilles de purification", quantite: 1, present: true, peremption },
    });
  }, jour(-2));
  await page.evaluate(() => window.tarvik.invoke("plugin:event|emit", { event: "foyer-maj", payload: null }));
  await page.locator('li[data-article="Bougies"]').waitFor();
  const pastilles = page.locator('li[data-du="Pastilles de purification"]');
  await pastilles.getByText("Périmé depuis 2 j").waitFor();
  assert.equal(await pastilles.locator("[data-ou]").textContent(), "Sac — Alicia");
  assert.deepEqual(await dus.evaluateAll((l) => l.map((e) => e.dataset.du)), ["Pastilles de purification", "Riz"]);
  assert.equal(await chiffre("perimes").textContent(), "1");
  await capture("stocks");

  // The list narrows as a person types (case and accents folded as the
  // core folds them) and by category, sorts by name, and takes out in bulk,
  // each row and the figures redrawn.
  const outils = page.getByRole("search", { name: "Chercher et trier : Articles en stock" });
  const lignes = page.locator("li[data-article]");
  const vus = () => lignes.evaluateAll((l) => l.map((e) => e.dataset.article));
  await outils.getByLabel("Rechercher").fill("SARDÎNES");
  await outils.getByText("1 sur 5").waitFor();
  assert.deepEqual(await vus(), ["Sardines"]);
  await outils.getByLabel("Rechercher").fill("");
  await outils.getByLabel("Filtrer par catégorie").selectOption("nourriture");
  await outils.getByText("3 sur 5").waitFor();
  assert.deepEqual(await vus(), ["Sardines", "Riz", "Lentilles"]);
  await outils.getByLabel("Trier par").selectOption({ label: "Nom" });
  await lignes.first().filter({ hasText: "Lentilles" }).waitFor();
  assert.deepEqual(await vus(), ["Lentilles", "Riz", "Sardines"]);
  await page.getByLabel("Sélectionner Lentilles").check();
  await page.getByLabel("Sélectionner Riz").check();
  await page.getByText("2 sélectionné(s)").waitFor();
  await page.getByRole("button", { name: "Sortir la sélection" }).click();
  await page.getByText("2 article(s) sorti(s).").waitFor();
  assert.match(await page.locator('li[data-article="Lentilles"] [data-quantite]').textContent(), /^2 sachet/);
  assert.match(await page.locator('li[data-article="Riz"] [data-quantite]').textContent(), /^1 paquet/);
  await chiffre("kcal").filter({ hasText: "4\u202f800 kcal" }).waitFor();
  await page.getByRole("button", { name: "Tout désélectionner" }).click();
  await outils.getByLabel("Filtrer par catégorie").selectOption("");
  await outils.getByLabel("Trier par").selectOption({ label: "Péremption la plus proche" });
  await outils.getByText("5 ligne(s)").waitFor();

  await page.getByRole("button", { name: "Exporter l'inventaire (CSV)" }).click();
  await page.getByText("Inventaire exporté.").waitFor();
  const { texte } = await fichierMontre();
  assert.ok(texte.startsWith("\ufeff"), "the file starts with the byte order mark");
  const [entete, ...rangees] = texte.slice(1).trimEnd().split("\n").map((l) => l.split(";"));
  assert.deepEqual(entete, ["Catégorie", "Article", "Quantité", "Unité", "Emplacement", "Péremption", "Litres par unité", "kcal par unité"]);
  const rangee = (nom) => {
    const r = rangees.find((c) => c[1] === nom);
    assert.ok(r, nom + " in " + texte);
    return Object.fromEntries(entete.map((cle, i) => [cle, r[i]]));
  };
  assert.deepEqual(
    { ...rangee("Eau de source"), "Litres par unité": rangee("Eau de source")["Litres par unité"].replace(",", ".") },
    { "Catégorie": "Eau", Article: "Eau de source", "Quantité": "11", "Unité": "bouteille", Emplacement: "", "Péremption": jour(400), "Litres par unité": "1.5", "kcal par unité": "" },
  );
  assert.equal(rangee("Riz")["Péremption"], jour(10));
  assert.equal(rangee("Bougies")["Emplacement"], "Cellier");
  assert.equal(rangees.length, 5, "one row per article: " + texte);

  // The home page follows the stocks: a jerrycan due in 12 days, then
  // taken out whole, lowers both the water days and the count due soon.
  await ajouterArticle("eau", "Bidon", 1, "bidon", jour(12), { litres: 5 });
  await aller("etat");
  await titre().filter({ hasText: "État" }).waitFor();
  const accueil = (cle) => page.locator(`[data-valeur="${cle}"]`);
  await accueil("jours_eau").waitFor();
  const joursEau = await valeurDe(accueil("jours_eau"));
  const bientotAvant = Number(await accueil("peremptions_30_jours").textContent());
  assert.ok(joursEau > 0 && bientotAvant >= 2, `${joursEau} days of water, ${bientotAvant} due soon`);
  assert.equal(await accueil("perimes").textContent(), "1", "the go-bag's tablets; the sardines were emptied");
  // Members, a place with rooms, water and a go-bag: only the territory is left.
  assert.deepEqual(await etapes(), [["territoire", "false"], ["membres", "true"], ["lieux", "true"], ["eau", "true"], ["sacs", "true"]]);
  await capture("etat-foyer");
  await page.getByRole("button", { name: "Compléter les stocks" }).click();
  await titre().filter({ hasText: "Stocks" }).waitFor();
  const bidon = page.locator('li[data-article="Bidon"]');
  await bidon.getByRole("button", { name: "Sortir — Bidon" }).click();
  await bidon.locator("[data-quantite]").filter({ hasText: /^0 bidon/ }).waitFor();
  await aller("etat");
  await accueil("peremptions_30_jours").filter({ hasText: String(bientotAvant - 1) }).waitFor();
  assert.ok((await valeurDe(accueil("jours_eau"))) < joursEau, "fewer days of water");
});

test("stock page: a typed sentence fills the new article for checking before it is saved; one without a name offers the assistant; typed take-outs confirmed, then applied", async () => {
  await aller("stocks");
  await titre().filter({ hasText: "Stocks" }).waitFor();
  const boite = page.locator("form[data-phrase]");
  const ajout = page.getByRole("form", { name: "Nouvel article" });
  const champ = boite.locator('input[name="phrase"]');
  await champ.fill("Ajoute 3 boîtes de thon dans le placard, à consommer avant le 12/05/2026");
  await boite.getByRole("button", { name: "Remplir l'article" }).click();
  await boite.locator("[data-article-lu]").getByText("L'article est rempli dans « Nouvel article » : vérifiez-le, puis ajoutez-le.").waitFor();
  const lus = async () => ({
    categorie: await ajout.getByLabel("Catégorie").inputValue(),
    nom: await ajout.getByLabel("Produit").inputValue(),
    quantite: await ajout.getByLabel("Quantité", { exact: true }).inputValue(),
    unite: await ajout.locator('select[name="unite"]').inputValue(),
    emplacement: await ajout.locator('select[name="emplacement"]').inputValue(),
    peremption: await ajout.getByLabel("Date de péremption").inputValue(),
  });
  assert.deepEqual(await lus(), { categorie: "nourriture", nom: "Thon", quantite: "3", unite: "boîte", emplacement: "Placard", peremption: "12/05/2026" });
  // Nothing is saved before the household adds it.
  assert.equal(await page.locator('li[data-article="Thon"]').count(), 0);
  await capture("stocks-phrase");
  await ajout.getByRole("button", { name: "Ajouter un article" }).click();
  await page.getByText("Article enregistré.").waitFor();
  const thon = page.locator('li[data-article="Thon"]');
  assert.match(await thon.locator("[data-quantite]").textContent(), /^3 boîte/);
  assert.equal(await thon.locator("[data-emplacement]").textContent(), "Placard");
  assert.equal(await champ.inputValue(), "");

  // No name in the sentence: the assistant is offered; with no model on
  // this device the core's sentence says what to install, and the fields
  // the rules read stay.
  await champ.fill("6 bouteilles de 1,5 l dans la cave");
  await boite.getByRole("button", { name: "Remplir l'article" }).click();
  await boite.getByRole("button", { name: "Compléter avec l'assistant" }).click();
  await alerte().filter({ hasText: "Aucun modèle de rédaction ne tient sur cet appareil : installez le pack Assistant IA" }).waitFor();
  assert.equal(await ajout.getByLabel("Produit").inputValue(), "");
  assert.equal(await ajout.getByLabel("Quantité", { exact: true }).inputValue(), "6");
  assert.equal(await ajout.getByLabel("Litres d'eau par unité").inputValue(), "1.5");

  // Take-outs read from the sentence, listed with their quantities in the
  // articles' own units; nothing changes before they are applied.
  const eau = page.locator('li[data-article="Eau de source"]');
  const avant = await eau.locator("[data-quantite]").textContent();
  await champ.fill("on a bu 3 litres d'eau et mangé une boîte de thon, puis du caviar");
  await boite.getByRole("button", { name: "Décompter les sorties" }).click();
  const sorties = boite.locator("[data-sorties-lues]");
  await sorties.getByLabel("Quantité à sortir : Eau de source").waitFor();
  assert.equal(await sorties.getByLabel("Quantité à sortir : Eau de source").inputValue(), "2");
  assert.equal(await sorties.getByLabel("Quantité à sortir : Thon").inputValue(), "1");
  await sorties.getByText("Pas compris : « du caviar ».").waitFor();
  assert.equal(await boite.locator("[data-article-lu]").count(), 0, "the article read before is put away");
  assert.equal(await eau.locator("[data-quantite]").textContent(), avant);
  await capture("stocks-sorties");
  await sorties.getByRole("button", { name: "Appliquer les sorties" }).click();
  await page.getByText("2 sortie(s) appliquée(s).").waitFor();
  await sorties.waitFor({ state: "detached" });
  assert.match(await eau.locator("[data-quantite]").textContent(), /^9 bouteille/);
  assert.match(await thon.locator("[data-quantite]").textContent(), /^2 boîte/);

  // The later steps find the stocks as the first hour left them.
  await eau.getByLabel("Quantité à sortir ou remettre : Eau de source").fill("2");
  await eau.getByRole("button", { name: "Remettre — Eau de source" }).click();
  await eau.locator("[data-quantite]").filter({ hasText: /^11 bouteille/ }).waitFor();
  await eau.getByLabel("Quantité à sortir ou remettre : Eau de source").fill("");
  await thon.getByRole("button", { name: "Supprimer — Thon" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer définitivement" }).click();
  await thon.waitFor({ state: "detached" });
});

// The line under a date field: what it understood, or why it cannot take the text.
const lectureDe = (champ) => champ.locator("xpath=ancestor::*[contains(concat(' ', @class, ' '), ' champ-date ')][1]").locator(".aide");
const luSous = async (champ) => (await lectureDe(champ).textContent()).trim();
// Typed key by key as a person does, then the field is left.
async function taper(champ, texte) {
  await champ.fill("");
  await champ.pressSequentially(texte);
  await champ.blur();
}
// Days since a stored day (local calendar, as the pages count), whatever its year.
function joursDepuis(annee, mois, jourDuMois) {
  const ici = new Date();
  const d = new Date(0);
  d.setUTCFullYear(annee, mois - 1, jourDuMois);
  return Math.round((Date.UTC(ici.getFullYear(), ici.getMonth(), ici.getDate()) - d.getTime()) / 86_400_000);
}

test("dates as a person types them: digits, slashes or the stored form read back before saving; an impossible day, an unreadable text and a far year asked again", async () => {
  await aller("stocks");
  await titre().filter({ hasText: "Stocks" }).waitFor();
  const peremptionDe = async (nom) =>
    (await page.evaluate(() => window.tarvik.invoke("stocks", {}))).find((a) => a.nom === nom)?.peremption;
  const ajout = page.getByRole("form", { name: "Nouvel article" });
  await ajout.getByLabel("Catégorie").selectOption("hygiene");
  await ajout.getByLabel("Produit").fill("Savon");
  let champ = ajout.getByLabel("Date de péremption");
  assert.equal(await luSous(champ), "Par exemple 30/06/2027 ou 30062027.");
  for (const [tape, compris] of [
    ["30062027", "mercredi 30 juin 2027"],
    ["30/06/2027", "mercredi 30 juin 2027"],
    ["2027-06-30", "mercredi 30 juin 2027"],
    ["1.7.2027", "jeudi 1 juillet 2027"],
  ]) {
    await taper(champ, tape);
    assert.equal(await luSous(champ), `Compris : ${compris}.`, tape);
  }
  // Refused in the page: the save sends nothing and brings the person back to the field.
  for (const [tape, raison] of [
    ["31/02/2027", "Ce jour n'existe pas : février 2027 n'a que 28 jours."],
    ["demain", "Date non comprise : écrivez le jour, le mois et l'année, par exemple 30/06/2027 ou 30062027."],
    ["30/06/27", "Écrivez l'année en entier, sur quatre chiffres : par exemple 30/06/2027."],
  ]) {
    await taper(champ, tape);
    assert.equal(await luSous(champ), raison, tape);
    assert.equal(await champ.getAttribute("aria-invalid"), "true");
    await ajout.getByRole("button", { name: "Ajouter un article" }).click();
    assert.equal(await champ.evaluate((e) => e.validationMessage), raison);
    assert.ok(await champ.evaluate((e) => e === document.activeElement), "the focus is back on the date");
    if (tape === "31/02/2027") await capture("date-refusee");
  }
  assert.equal(await peremptionDe("Savon"), undefined, "nothing was sent");
  // Typed as digits, kept as the day meant.
  await taper(champ, "30062027");
  await ajout.getByRole("button", { name: "Ajouter un article" }).click();
  await page.getByText("Article enregistré.").waitFor();
  assert.equal(await peremptionDe("Savon"), "2027-06-30");
  const savon = page.locator('li[data-article="Savon"]');
  await savon.getByText("(30/06/2027)").waitFor();

  // A far year is taken only once confirmed, then shown as stored (not as 1905).
  // The form opens under the row.
  await savon.getByRole("button", { name: "Modifier — Savon" }).click();
  champ = page.getByRole("form", { name: "Modifier : Savon" }).getByLabel("Date de péremption");
  assert.equal(await champ.inputValue(), "30/06/2027");
  await taper(champ, "27/01/0005");
  const lointaine = "L'année 0005 est loin d'aujourd'hui : corrigez la date, ou confirmez-la.";
  assert.equal(await luSous(champ), "Compris : jeudi 27 janvier 0005. " + lointaine);
  await page.getByRole("button", { name: "Enregistrer" }).click();
  assert.equal(await champ.evaluate((e) => e.validationMessage), lointaine);
  await capture("date-lointaine");
  assert.equal(await peremptionDe("Savon"), "2027-06-30");
  await page.getByLabel("Oui, l'année 0005 est juste").check();
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Article enregistré.").waitFor();
  assert.equal(await peremptionDe("Savon"), "0005-01-27");
  await savon.getByText(`Périmé depuis ${joursDepuis(5, 1, 27)} j`).waitFor();
  await savon.getByText("(27/01/0005)").waitFor();
  // Opened again, the stored far year is asked about again; corrected, it goes.
  await savon.getByRole("button", { name: "Modifier — Savon" }).click();
  assert.equal(await champ.inputValue(), "27/01/0005");
  await page.getByLabel("Oui, l'année 0005 est juste").waitFor();
  await taper(champ, "1992027");
  assert.equal(await luSous(champ), "Date non comprise : écrivez le jour, le mois et l'année, par exemple 30/06/2027 ou 30062027.");
  await taper(champ, "01092027");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Article enregistré.").waitFor();
  assert.equal(await peremptionDe("Savon"), "2027-09-01");

  await savon.getByRole("button", { name: "Supprimer — Savon" }).click();
  await page.getByRole("button", { name: "Supprimer définitivement" }).click();
  await page.getByText("Article supprimé.").waitFor();
});

test("first hour: cellar, upkeep and car, reviews, object settings", async () => {
  await aller("cave");
  await titre().filter({ hasText: "Cave à vin" }).waitFor();
  await page.getByText("La cave est vide.").waitFor();
  await page.getByRole("button", { name: "Entrer des bouteilles" }).click();
  await page.getByLabel("Domaine").fill("Domaine des Tilleuls");
  await page.getByLabel("Millésime").fill("2019");
  await page.getByLabel("Bouteilles entrées").fill("6");
  await page.locator('select[name="piece"]').selectOption({ label: "Cuisine du bas" });
  await page.getByRole("button", { name: "Entrer en cave" }).click();
  await page.getByText("Bouteilles entrées en cave.").waitFor();
  const lot = page.locator("li[data-lot]").first();
  await lot.getByText("6 sur 6 bouteilles").waitFor();
  await lot.getByRole("button", { name: "Sortir des bouteilles" }).click();
  await page.getByLabel("Bouteilles", { exact: true }).fill("2");
  await page.getByRole("form", { name: /^Sortir des bouteilles/ }).getByRole("button", { name: "Sortir des bouteilles" }).click();
  await page.getByText("Sortie notée.").waitFor();
  await lot.getByText("4 sur 6 bouteilles").waitFor();
  await page.locator('[data-chiffre="bouteilles"]').filter({ hasText: "4" }).waitFor();
  await capture("cave");

  await aller("entretien");
  await titre().filter({ hasText: "Entretien et voiture" }).waitFor();
  await page.locator("li[data-echeance]").first().waitFor();
  await page.getByLabel("Date").fill(jour(-200));
  await page.getByLabel("Kilométrage").fill("41000");
  await page.getByRole("button", { name: "Noter le relevé" }).click();
  await page.getByText("Relevé noté.").waitFor();
  await page.getByLabel("Date").fill(jour(0));
  await page.getByLabel("Kilométrage").fill("47500");
  await page.getByRole("button", { name: "Noter le relevé" }).click();
  await page.locator('li[data-releve="47500"]').waitFor();
  assert.equal(await page.locator(".courbe circle").count(), 2);
  await page.locator('[data-chiffre="km"]').filter({ hasText: /47\s?500 km/ }).waitFor();
  // A reading below an earlier one is refused with the core's sentence.
  await page.getByLabel("Date").fill(jour(-1));
  await page.getByLabel("Kilométrage").fill("100");
  await page.getByRole("button", { name: "Noter le relevé" }).click();
  await alerte().filter({ hasText: /^Compteur : la voiture affichait déjà/ }).waitFor();
  await capture("entretien");

  await aller("revues");
  await titre().filter({ hasText: "Bilans" }).waitFor();
  await page.getByRole("heading", { name: "Bilan de l'équipement" }).waitFor();
  await page.getByRole("heading", { name: "Rangement des armes" }).waitFor();
  // The level says the share of the essentials covered, as the count does:
  // half is not "nearly complete".
  const couverture = await page.locator("p[data-niveau]").textContent();
  const [, couverts, indispensables] = /Indispensables couverts : (\d+) sur (\d+)/.exec(couverture).map(Number);
  const part = couverts / indispensables;
  const attendu = couverts === 0 ? "Aucun indispensable couvert" : part >= 0.9 ? "Au moins 9 indispensables sur 10"
    : part >= 0.5 ? "La moitié des indispensables ou plus" : "Moins de la moitié des indispensables";
  assert.ok(couverture.trim().startsWith(attendu), couverture);
  assert.doesNotMatch(couverture, /complet/i);
  await capture("revues");

  // A rifle with nothing said about it: its class and storage are asked
  // for; once said (class B, stored nowhere), the law's safe is.
  await page.evaluate(async () => {
    await window.tarvik.invoke("enregistrer_article_stock", {
      article: { categorie: "armes", nom: "Carabine", quantite: 1, unite: "unité", emplacement: "", peremption: null },
    });
    await window.tarvik.invoke("plugin:event|emit", { event: "foyer-maj", payload: null });
  });
  const remarque = (cle) => page.locator(`li[data-remarque="${cle}"]`);
  await remarque("armes-classement").getByText(/Carabine/).waitFor();
  await remarque("armes-rangement").waitFor();
  await page.locator('li[data-arme="Carabine"]').getByRole("button").click();
  const details = page.locator("li.panneau form");
  await details.locator('select[name="classement"]').selectOption("B");
  await details.locator('select[name="conservation"]').selectOption("aucune");
  await details.getByRole("button", { name: "Enregistrer" }).click();
  await remarque("armes-coffre-obligatoire").getByText("Prioritaire").waitFor();
  await remarque("armes-classement").waitFor({ state: "detached" });
  await capture("revues-armes");
  await remarque("armes-coffre-obligatoire").getByRole("button").click();
  await titre().filter({ hasText: "Stocks" }).waitFor();
  await page.locator('li[data-article="Carabine"]').waitFor();

  await aller("reglages_objets");
  await titre().filter({ hasText: "Réglages des objets" }).waitFor();
  const objectif = page.getByRole("form", { name: "Nouvel objectif" });
  await objectif.getByLabel("Lieu").selectOption({ label: "Maison de Lyon" });
  await objectif.getByLabel("Chercher dans le catalogue").fill("extinct");
  await objectif.getByLabel("Genre d'objet").selectOption({ label: "Extincteur" });
  await objectif.getByLabel("Quantité voulue").fill("2");
  await objectif.getByRole("button", { name: "Fixer l'objectif" }).click();
  await page.getByText("Objectif enregistré.").waitFor();
  await page.locator('li[data-manquant="Extincteur"]').getByText("1 sur 2").waitFor();
  await capture("reglages-objets");
  assert.deepEqual(erreursPage, []);
});

test("preparation review: findings by level and theme, one followed to its page, the checklist and its phases", async () => {
  await aller("preparation");
  await titre().filter({ hasText: "Préparation" }).waitFor();
  // By name: once findings show, lists labelled "… — Le lieu" match the label too.
  await page.locator('select[name="lieu"]').selectOption({ label: "Maison de Lyon" });
  await page.getByRole("heading", { name: /^Constats \(\d+\)$/ }).waitFor();
  // Findings come in the shared list, grouped by level, most important first.
  const groupesNiveau = () =>
    page.locator('[id^="constats-groupe-"]').evaluateAll((l) => l.map((e) => e.id.slice("constats-groupe-".length)));
  const niveaux = await groupesNiveau();
  assert.ok(niveaux.length > 0, "the review has findings");
  assert.deepEqual(niveaux, ["prioritaire", "conseille", "info"].filter((n) => niveaux.includes(n)));
  for (const groupe of await page.locator(".carte ul[aria-label]").filter({ has: page.locator("[data-remarque]") }).all()) {
    const liste = await groupe.locator("[data-niveau]").evaluateAll((l) => l.map((e) => e.dataset.niveau));
    assert.equal(new Set(liste).size, 1, "one level per group");
  }
  // Filtered to one level, searched by a word of a finding, grouped by theme.
  const tous = await page.locator("[data-remarque]").count();
  await page.locator('select[name="constats-niveau"]').selectOption(niveaux[0]);
  assert.deepEqual(await groupesNiveau(), [niveaux[0]]);
  const premier = (await page.locator("[data-remarque] > div > span:nth-child(2)").first().innerText()).split(/\s+/).find((m) => m.length > 5);
  await page.locator('input[name="constats-recherche"]').fill(premier);
  const trouves = await page.locator("[data-remarque]").count();
  assert.ok(trouves >= 1 && trouves <= tous);
  await page.locator('select[name="constats-groupes"]').selectOption("theme");
  for (const id of await groupesNiveau()) assert.ok(["lieu", "foyer", "stocks"].includes(id), id);
  await page.locator('input[name="constats-recherche"]').fill("");
  await page.locator('select[name="constats-niveau"]').selectOption("");
  await page.locator('select[name="constats-groupes"]').selectOption("niveau");
  assert.equal(await page.locator("[data-remarque]").count(), tous);
  // The place has no position: the dwelling analysis says so.
  await page.locator('[data-analyse="inondation"]').filter({ hasText: "Non connu" }).waitFor();

  // The checklist of the common core: tick a task, add one of our own, delete it.
  const socle = page.locator('[data-bloc="socle"]');
  await socle.getByRole("heading", { name: "Socle commun" }).waitFor();
  const total = await socle.locator("li[data-tache]").count();
  assert.ok(total > 0, "the common core brings tasks");
  await socle.locator("li[data-tache] input[type=checkbox]").first().check();
  await page.getByText("Tâche cochée.").waitFor();
  await socle.getByText(`1 sur ${total} faites`).waitFor();
  await socle.getByLabel("Nouvelle tâche").fill("Photocopier les ordonnances");
  await socle.getByRole("button", { name: "Ajouter la tâche" }).click();
  await page.getByText("Tâche ajoutée.").waitFor();
  await socle.getByRole("button", { name: "Supprimer la tâche Photocopier les ordonnances" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer" }).click();
  await page.getByText("Tâche supprimée.").waitFor();
  await socle.getByText("Photocopier les ordonnances").waitFor({ state: "detached" });
  // An empty task is refused with the core's sentence.
  await socle.getByRole("button", { name: "Ajouter la tâche" }).click();
  await alerte().filter({ hasText: "La tâche est vide." }).waitFor();
  // The instructions during and after the crisis.
  await socle.getByText("Consignes pendant et après la crise").click();
  await socle.getByRole("heading", { name: "Pendant la crise" }).waitFor();
  assert.ok((await socle.locator("ol.consignes li:not(.vide)").count()) > 0);
  // A scenario kept from the analysis gets its checklist block.
  await page.getByRole("button", { name: "Retenir le scénario Inondation" }).click();
  await page.getByText("Scénario retenu : Inondation.").waitFor();
  await page.locator('[data-bloc="inondation"]').waitFor();
  await capture("preparation");

  // A finding that leads to another page opens it.
  const versPage = page.locator("[data-remarque] button").filter({ hasText: /^Voir (le plan du lieu|les stocks|le foyer|le plan familial|le plan de crise)$/ }).first();
  const libelle = await versPage.textContent();
  await versPage.click();
  const attendu = {
    "Voir le plan du lieu": "Équipement des lieux",
    "Voir les stocks": "Stocks",
    "Voir le foyer": /Membres du foyer|Sacs d'évacuation/,
    "Voir le plan familial": "Plan familial",
    "Voir le plan de crise": "Plans de crise",
  }[libelle];
  await titre().filter({ hasText: attendu }).waitFor();

  // The place has no position: its finding leads to the place's form, at the position.
  await aller("preparation");
  await page.locator('select[name="lieu"]').selectOption({ label: "Maison de Lyon" });
  await page.locator('[data-remarque="position"]').getByRole("button", { name: "Indiquer la position" }).click();
  await page.getByRole("heading", { name: "Modifier : Maison de Lyon" }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute("name") === "latitude");
  // Degrees and minutes, as a pair pasted from a map.
  await page.keyboard.insertText("45°45,6'N 4°51,6'E");
  await page.keyboard.press("Tab");
  assert.deepEqual([await page.getByLabel("Latitude").inputValue(), await page.getByLabel("Longitude").inputValue()], ["45°45,6'N", "4°51,6'E"]);
  await lu("lon", "Compris : 4,86° (4° 51′ 36,0″ E)");
  await capture("habitations-position");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Lieu enregistré.").waitFor();
  const lyon = page.locator('li[data-lieu="Maison de Lyon"]');
  await lyon.locator("[data-position]").filter({ hasText: "Position : 45,76 ; 4,86" }).waitFor();
  const enregistre = async () => {
    const h = (await page.evaluate(() => window.tarvik.invoke("habitations", {}))).find((l) => l.nom === "Maison de Lyon");
    return [h.lat, h.lon, h.adresse, h.pieces.length];
  };
  // The address and the rooms are kept beside the position.
  assert.deepEqual(await enregistre(), [45.76, 4.86, "12 rue Garibaldi", 2]);
  await aller("preparation");
  await page.getByRole("heading", { name: /^Constats \(\d+\)$/ }).waitFor();
  assert.equal(await page.locator('[data-remarque="position"]').count(), 0, "the position finding is gone");
  // Decimal degrees with the French comma, in the two fields.
  await aller("habitations");
  await lyon.getByRole("button", { name: "Modifier" }).click();
  assert.equal(await page.getByLabel("Latitude").inputValue(), "45,76");
  await page.getByLabel("Latitude").fill("45,7606");
  await page.getByLabel("Longitude").fill("4,8594");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Lieu enregistré.").waitFor();
  await lyon.locator("[data-position]").filter({ hasText: "Position : 45,7606 ; 4,8594" }).waitFor();
  assert.deepEqual(await enregistre(), [45.7606, 4.8594, "12 rue Garibaldi", 2]);
});

test("home page: what to do first, the priority findings each with the button to its page", async () => {
  await aller("etat");
  const section = page.locator("[data-prioritaires]");
  await section.waitFor();
  assert.deepEqual((await page.locator("main h2").allTextContents()).slice(0, 2), ["Premiers pas", "À traiter en priorité"]);
  const constats = section.locator("[data-remarque]");
  const resume = await page.evaluate(() => window.tarvik.invoke("etat_general", {}));
  assert.ok(resume.prioritaires > 0, "the household has priority findings");
  assert.equal(await constats.count(), resume.prioritaires, "each priority finding once, as the summary counts them");
  assert.deepEqual([...new Set(await constats.evaluateAll((l) => l.map((e) => e.dataset.niveau)))], ["prioritaire"]);
  await capture("etat-prioritaires");
  const bouton = constats.locator("button").first();
  const libelle = await bouton.textContent();
  await bouton.click();
  const attendu = {
    "Voir le plan du lieu": "Équipement des lieux",
    "Voir les stocks": "Stocks",
    "Voir les péremptions": "Stocks",
    "Voir le foyer": /Membres du foyer|Sacs d'évacuation/,
    "Voir le plan familial": "Plan familial",
    "Voir le plan de crise": "Plans de crise",
    "Voir la liste de tâches": "Préparation",
    "Voir les scénarios": "Préparation",
  }[libelle];
  assert.ok(attendu, "a button known: " + libelle);
  await titre().filter({ hasText: attendu }).waitFor();
});

test("reaction sheet: a hazard, the household's decision and what is happening", async () => {
  await aller("reactions");
  await titre().filter({ hasText: "Fiche réflexe" }).waitFor();
  await page.locator('select[name="scenario"]').selectOption({ label: "Inondation" });
  await page.getByLabel("Partir tout de suite, avec les sacs prêts").check();
  await page.getByLabel("Ce qui se passe (facultatif)").fill("L'eau monte dans la rue.");
  await page.getByRole("button", { name: "Préparer la fiche" }).click();
  await page.getByText("Fiche préparée pour cette décision.").waitFor();
  const fiche = page.locator("[data-fiche-reaction]");
  await fiche.getByRole("heading", { name: "Inondation — Maison de Lyon" }).waitFor();
  await fiche.locator('[data-depart="partir-vite"]').filter({ hasText: "Partir tout de suite, avec les sacs prêts" }).waitFor();
  assert.ok((await fiche.locator("[data-priorite]").count()) > 0, "the sheet has priorities");
  // The lamp is in Alicia's bag: the sheet says where.
  await fiche.locator("tr", { hasText: "Lampe frontale" }).getByText(/sac de Alicia/).waitFor();
  await capture("reactions");
  // Another decision redoes the sheet at once.
  await page.getByLabel("Rester sur place, à l'abri").check();
  await fiche.locator('[data-depart="rester"]').filter({ hasText: "Rester sur place, à l'abri" }).waitFor();
});

// A fake language model in the data root, for the steps that need one: a
// one-passage library index with its vector (written by the sqlite3
// shell), the search model and a chat model, as small files under the
// names the core looks for; the language-model server it starts is the
// fake. Only what was missing is added; answers the clean-up, which stops
// the assistant's servers and takes away what was added.
function installerModeleRedaction() {
  const donnees = join(dossier, "racine", "donnees");
  const ajouts = [];
  const manquant = (chemin) => {
    const complet = join(donnees, chemin);
    if (existsSync(complet)) return null;
    ajouts.push(complet);
    return complet;
  };
  // A directory absent before goes away whole, with the servers' logs written under it.
  for (const dossierModele of ["index", "modeles"]) if (manquant(dossierModele)) mkdirSync(join(donnees, dossierModele), { recursive: true });
  const index = manquant("index/pelmun.sqlite");
  if (index) {
    const vecteur = Buffer.alloc(16 * 4);
    vecteur.writeFloatLE(1, 0);
    const sql = readFileSync(join(racineSources, "tests", "donnees", "bibliotheque", "schema.sql"), "utf8") +
      "\nINSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n" +
      `INSERT INTO passages VALUES (1, 'guide', 1, NULL, 'Eau potable.', X'${vecteur.toString("hex")}');\n`;
    const r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", index], { input: sql, encoding: "utf8" });
    assert.equal(r.status, 0, r.stderr);
  }
  for (const modele of ["modeles/bge-m3-Q8_0.gguf", "modeles/gemma-4-E4B_q4_0-it.gguf"]) {
    const chemin = manquant(modele);
    if (chemin) writeFileSync(chemin, "GGUF");
  }
  return async () => {
    await page.evaluate(() => window.tarvik.invoke("arreter_assistant", {}));
    for (const chemin of ajouts.reverse()) rmSync(chemin, { recursive: true, force: true });
  };
}

// The body of the last chat request the fake language-model server got.
function derniereDiscussion() {
  const requetes = readFileSync(join(dossier, "requetes-llama.jsonl"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  return JSON.parse(requetes.filter((r) => r.chemin === "/v1/chat/completions").at(-1).corps);
}

// Each text the drafting zone shows until the writing ends (at most 30 s),
// watched inside the page: on a loaded machine one look from here can
// outlast a piece.
async function texteQuiPousse(section) {
  return section.evaluate(
    (el) =>
      new Promise((fini) => {
        const vus = [];
        let commence = false;
        const regarder = () => {
          const texte = el.querySelector("[data-texte-redige]")?.textContent ?? "";
          if (texte && texte !== vus.at(-1)) vus.push(texte);
          const ecrit = el.getAttribute("data-etat") === "ecrit";
          commence ||= ecrit;
          if (commence && !ecrit) {
            observateur.disconnect();
            fini(vus);
          }
        };
        const observateur = new MutationObserver(regarder);
        observateur.observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
        setTimeout(() => fini(vus), 30_000);
        regarder();
      }),
  );
}

test("reaction sheet: the actions written by the assistant as they come, refused while no model is installed", async () => {
  const section = page.locator('[data-redaction="gestes"]');
  const zone = section.locator("[data-texte-redige]");
  // Nothing installed yet: the core's refusal, in its words.
  await section.getByRole("button", { name: "Rédiger les gestes à faire" }).click();
  await section.getByRole("alert").filter({ hasText: "Aucun modèle de rédaction ne tient sur cet appareil : installez le pack Assistant IA" }).waitFor();
  assert.equal(await zone.count(), 0, "no text on a refusal");

  const retirer = installerModeleRedaction();
  try {
    scenarioLlama({ discussion: { morceaux: ["1. Montez ", "à l'étage avec ", "Alicia.\n2. Prenez ", "la lampe frontale ", "(sac de Alicia)."], delai_ms: 350 } });
    await section.getByRole("button", { name: "Rédiger les gestes à faire" }).click();
    // The Stop takes the focus while the model writes.
    await section.getByRole("button", { name: "Arrêter" }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Arrêter");
    const vus = await texteQuiPousse(section);
    assert.ok(vus.length >= 3, "the text grew in pieces: " + JSON.stringify(vus));
    assert.ok(vus.every((v, i) => i === 0 || v.startsWith(vus[i - 1].slice(0, 5))), "each piece carries the text before it");
    await section.getByText("Texte rédigé : relisez-le avant de vous en servir.").waitFor();
    assert.equal(await zone.textContent(), "1. Montez à l'étage avec Alicia.\n2. Prenez la lampe frontale (sac de Alicia).");
    // What the model was given: the sheet as its data, in French.
    const requete = derniereDiscussion();
    assert.match(requete.messages[1].content, /^Données :\n"""\n[\s\S]*Inondation/);
    await capture("reactions-gestes");
    await contexte.grantPermissions(["clipboard-read", "clipboard-write"], { origin: origine });
    await section.getByRole("button", { name: "Copier le texte" }).click();
    await page.locator(".annonce").getByText("Texte copié.").waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await zone.textContent());
  } finally {
    await retirer();
  }
});

test("family plan: two contacts, a meeting point on a map element, a refused save", async () => {
  await aller("plan_familial");
  await titre().filter({ hasText: "Plan familial" }).waitFor();
  await page.getByText("Aucun contact pour l'instant.").waitFor();
  // Nothing is on the map yet: the meeting point's form sends to the map page.
  await page.getByRole("button", { name: "Ajouter un point de rendez-vous" }).click();
  await page.getByText("Rien n'est encore placé sur la carte : placez le rendez-vous depuis la page Carte pour l'y relier.", { exact: false }).waitFor();
  await page.getByRole("button", { name: "Annuler" }).click();
  // A map element saved through the core, as the map page would save it.
  await page.evaluate(async () => {
    await window.tarvik.invoke("enregistrer_element_carte", {
      element: { genre: "point", nom: "Place du marché", geometrie: '{"type":"Point","coordinates":[4.8357,45.764]}' },
    });
    await window.tarvik.invoke("plugin:event|emit", { event: "foyer-maj", payload: null });
  });
  const ajouterContact = async (nom, telephone, extra = {}) => {
    await page.getByRole("button", { name: "Ajouter un contact" }).click();
    await page.getByLabel("Nom", { exact: true }).fill(nom);
    await page.getByLabel("Téléphone", { exact: true }).fill(telephone);
    if (extra.ordre) await page.getByLabel("Ordre d'appel").fill(String(extra.ordre));
    if (extra.horsZone) await page.getByLabel("Vit ailleurs, hors de la zone exposée").check();
    await page.getByRole("button", { name: "Enregistrer", exact: true }).click();
  };
  // A name of spaces passes the field but not the core.
  await ajouterContact("   ", "0600000000");
  await alerte().filter({ hasText: "Le nom du contact est obligatoire." }).waitFor();
  await page.getByRole("button", { name: "Annuler" }).click();
  await ajouterContact("Mamie Jeanne", "0611223344", { ordre: 1, horsZone: true });
  await page.getByText("Contact enregistré.").waitFor();
  await ajouterContact("Dr Martin", "0472000000", { ordre: 2 });
  await page.getByText("Contact enregistré.").waitFor();
  assert.deepEqual(await page.locator("li[data-contact]").evaluateAll((l) => l.map((e) => e.dataset.contact)), ["Mamie Jeanne", "Dr Martin"]);
  await page.locator('li[data-contact="Mamie Jeanne"]').getByText("Hors zone").waitFor();

  await page.getByRole("button", { name: "Ajouter un point de rendez-vous" }).click();
  await page.getByLabel("Distance").selectOption("quartier");
  await page.getByLabel("Nom du lieu").fill("Devant l'église");
  await page.getByLabel("Sur la carte").selectOption({ label: "Place du marché (point)" });
  await page.getByLabel("Contact qui accueille").selectOption({ label: "Mamie Jeanne" });
  await page.getByRole("button", { name: "Enregistrer", exact: true }).click();
  await page.getByText("Point de rendez-vous enregistré.").waitFor();
  const rdv = page.locator(`li[data-rendez-vous="Devant l'église"]`);
  await rdv.getByText("sur la carte : Place du marché").waitFor();
  await rdv.getByText("Hors du quartier").waitFor();

  await page.getByRole("button", { name: "Attribuer un rôle" }).click();
  await page.getByLabel("Qui s'en charge").selectOption({ label: "Alicia" });
  await page.getByRole("button", { name: "Enregistrer", exact: true }).click();
  await page.getByText("Rôle enregistré.").waitFor();
  await page.locator("li[data-role]").getByText("Alicia").waitFor();

  await page.getByLabel("Fréquences locales").fill("France Bleu 101.1");
  await page.getByRole("button", { name: "Enregistrer la communication" }).click();
  await page.getByText("Communication enregistrée.").waitFor();
  await capture("plan-familial");
});

test("crisis plans: progress and alerts, the meeting point as destination", async () => {
  await aller("plans_crise");
  await titre().filter({ hasText: "Plans de crise" }).waitFor();
  const socle = page.locator('li[data-plan="socle"]');
  const avant = await socle.locator("span", { hasText: /étape\(s\) sur/ }).first().textContent();
  await socle.getByRole("button", { name: "Ouvrir le plan Socle commun" }).click();
  const plan = page.locator('[data-plan-ouvert="socle"]');
  await plan.getByRole("heading", { name: "Conduite officielle" }).waitFor();
  // Routes are drawn on a map this version does not have: said, not sent to.
  await plan.getByText("Aucun itinéraire : ils se tracent sur la carte, qui n'est pas disponible dans cette version.").waitFor();
  await plan.locator('select[name="destination"]').selectOption({ label: "Devant l'église (Hors du quartier)" });
  await plan.getByLabel("Se déplacer").selectOption("pied");
  await plan.getByLabel("Pièce de mise à l'abri").fill("Cuisine du bas");
  await plan.locator("fieldset textarea").first().fill("Tout le monde à pied, la poussette pour les sacs.");
  await plan.getByRole("button", { name: "Enregistrer le plan" }).click();
  await page.getByText("Plan enregistré.").waitFor();
  const apres = await socle.locator("span", { hasText: /étape\(s\) sur/ }).first().textContent();
  const faits = (texte) => Number(/^(\d+)/.exec(texte)[1]);
  assert.equal(faits(apres), faits(avant) + 4, `${avant} -> ${apres}`);
  await plan.locator('li[data-point="Devant l\'église"]').waitFor();
  await capture("plans-crise");
  // The sheet leads to the reaction sheet of the same hazard.
  await plan.getByRole("button", { name: "Fiche réflexe de ce risque" }).click();
  await titre().filter({ hasText: "Fiche réflexe" }).waitFor();
  assert.equal(await page.locator('select[name="scenario"]').inputValue(), "socle");
});

test("emergency screen: the numbers, the place's hazards as buttons, a filled reaction sheet in two clicks, on paper alone", async () => {
  const appeler = (nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a), [nom, args]);
  // A treatment, allergies and a child for the sheet; taken back afterwards.
  const alicia = (await appeler("membres", {})).find((m) => m.prenom === "Alicia");
  await appeler("enregistrer_membre", { membre: { ...alicia, traitements: "Lévothyrox 75 µg le matin", allergies: "Pénicilline" } });
  const lea = await appeler("enregistrer_membre", {
    membre: { prenom: "Léa", categorie: "enfant", annee_naissance: 2019, traitements: "", allergies: "Arachide", notes: "" },
  });
  try {
    await aller("urgence");
    await titre().filter({ hasText: "Urgence" }).waitFor();
    await page.locator('li[data-numero="samu"] strong.numero').filter({ hasText: "15" }).waitFor();
    // The hazards retained for the place are buttons; there is no list to scroll.
    const risques = page.locator('section[aria-labelledby="urgence-risque"] > .grands-boutons button');
    await risques.filter({ hasText: "Inondation" }).waitFor();
    assert.equal(await page.locator("main select").count(), 0);
    assert.ok(await page.locator("[data-depart-choix]").first().isDisabled(), "the hazard comes first");
    await capture("urgence");

    await risques.filter({ hasText: "Inondation" }).click();
    await page.getByRole("button", { name: "Partir tout de suite, avec les sacs prêts" }).click();
    const fiche = page.locator("[data-fiche-reaction]");
    await fiche.getByRole("heading", { name: "Inondation — Maison de Lyon" }).waitFor();
    await fiche.locator('[data-depart="partir-vite"]').waitFor();
    // The core's priorities name the vulnerable and the out-of-area contact.
    const fragiles = fiche.locator('[data-priorite="fragiles"]');
    await fragiles.getByText(/Alicia \(traitement : Lévothyrox 75 µg le matin\)/).waitFor();
    await fragiles.getByText(/Léa \(enfant, \d+ ans\)/).waitFor();
    await fiche.locator('[data-priorite="prevenir"]').getByText(/Mamie Jeanne \(0611223344\)/).waitFor();
    // The household's people with their treatments and allergies.
    await fiche.locator('tr[data-personne="Alicia"] [data-traitements]').filter({ hasText: "Lévothyrox 75 µg le matin" }).waitFor();
    await fiche.locator('tr[data-personne="Alicia"] [data-allergies]').filter({ hasText: "Pénicilline" }).waitFor();
    await fiche.locator('tr[data-personne="Léa"] [data-allergies]').filter({ hasText: "Arachide" }).waitFor();
    // What to take and where it is, the meeting point and the out-of-area contact.
    await fiche.locator("tr", { hasText: "Lampe frontale" }).getByText(/sac de Alicia/).waitFor();
    await fiche.locator(`[data-rendez-vous="Devant l'église"]`).waitFor();
    await fiche.locator('[data-hors-zone="Mamie Jeanne"]').getByText("0611223344").waitFor();
    assert.equal(await fiche.getByRole("button", { name: "Compléter le plan familial" }).count(), 0);
    await capture("urgence-fiche");
    // Another decision redoes the sheet at once.
    await page.getByRole("button", { name: "Rester sur place, à l'abri" }).click();
    await fiche.locator('[data-depart="rester"]').waitFor();

    await page.setViewportSize({ width: 1000, height: 680 });
    try {
      await capture("urgence-fiche-1000");
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), "no sideways scroll");
    } finally {
      await fenetreUsuelle();
    }
    // On paper: the sheet alone, with the emergency numbers.
    await page.emulateMedia({ media: "print" });
    try {
      assert.ok(await fiche.isVisible());
      assert.ok(await fiche.locator("[data-numeros-fiche]").getByText("15").first().isVisible());
      for (const cache of ["nav", "main > h1", 'section[aria-labelledby="urgence-numeros"]', "[data-risque]", "[data-fiche-reaction] button"])
        assert.ok(!(await page.locator(cache).first().isVisible()), cache + " is hidden on paper");
      await page.screenshot({ path: join(captures, "urgence-impression.png"), fullPage: true });
    } finally {
      await page.emulateMedia({ media: "screen" });
    }
    assert.ok(!(await fiche.locator("[data-numeros-fiche]").isVisible()), "on screen the numbers are shown once, above");
  } finally {
    await appeler("supprimer_membre", { id: lea });
    await appeler("enregistrer_membre", { membre: alicia });
  }
});

test("logbook: three notes written, one filtered out, the export says where its file went", async () => {
  await aller("carnet");
  await verifierArrivee("Carnet de bord");
  await page.getByText("Aucune note pour l'instant.").waitFor();
  const notes = page.locator("li[data-entree]");
  const ecrire = async (categorie, texte, auteur, heure = "") => {
    const n = await notes.count();
    await page.getByRole("button", { name: "Écrire une note" }).click();
    await page.locator('select[name="categorie"]').selectOption(categorie);
    if (heure) await page.getByLabel("Heure").fill(heure);
    await page.getByLabel("Auteur").fill(auteur);
    await page.locator('textarea[name="texte"]').fill(texte);
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByRole("status").getByText("Note enregistrée.").waitFor();
    await notes.nth(n).waitFor();
  };
  // A blank note is refused with the core's sentence.
  await page.getByRole("button", { name: "Écrire une note" }).click();
  await page.locator('textarea[name="texte"]').fill("   ");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await alerte().filter({ hasText: "L'entrée est vide." }).waitFor();
  await page.getByRole("button", { name: "Annuler" }).click();

  await ecrire("meteo", "Vigilance orange crues annoncée pour la nuit.", "Alicia", "2026-03-01T21:15");
  await ecrire("decision", "On monte les papiers et la pharmacie à l'étage.", "Alicia");
  await ecrire("ressources", "Eau du robinet coupée : on passe aux bidons.", "Bruno");
  // Newest first: the note dated in March comes last, at the hour typed.
  assert.deepEqual(await notes.locator("[data-categorie]").allTextContents(), ["Ressources", "Décision", "Météo"]);
  assert.match(await notes.last().locator("time").textContent(), /1 mars 2026.*21:15/);

  // The filter goes to the core, and the export takes the same filter.
  await page.getByLabel("Mots cherchés").fill("etage pharmacie");
  await page.getByRole("button", { name: "Filtrer" }).click();
  await page.locator("[data-compte='1']").waitFor();
  await page.getByRole("button", { name: "Exporter en texte" }).click();
  const chemin = await page.locator("[data-fichier] code").textContent();
  assert.match(chemin, /carnet-de-bord-\d{4}-\d{2}-\d{2}-\d{4}\.txt$/);
  const texte = readFileSync(chemin, "utf8");
  assert.match(texte, /On monte les papiers et la pharmacie à l'étage\./);
  assert.doesNotMatch(texte, /bidons/);
  // The file shown in its folder by the device plugin, or its refusal in words (the plugin's answer stood in for).
  let demande = null;
  await page.route("**/ipc/plugin%3Asysteme%7Creveler", (r) => {
    demande = r.request().postDataJSON();
    return r.fulfill({ status: 400, contentType: "text/plain; charset=utf-8", body: "Le dossier des exports ne s'ouvre pas : aucun gestionnaire de fichiers" });
  });
  try {
    await page.getByRole("button", { name: "Montrer le fichier dans son dossier" }).click();
    await alerte().filter({ hasText: "Le dossier des exports ne s'ouvre pas : aucun gestionnaire de fichiers" }).waitFor();
    assert.deepEqual(demande, { chemin });
  } finally {
    await page.unroute("**/ipc/plugin%3Asysteme%7Creveler");
  }
  await page.getByLabel("Mots cherchés").fill("");
  await page.getByRole("button", { name: "Filtrer" }).click();
  await page.locator("[data-compte='3']").waitFor();
  await page.getByRole("button", { name: "Exporter en texte" }).click();
  await page.locator("[data-fichier]").waitFor();
  const tout = readFileSync(await page.locator("[data-fichier] code").textContent(), "utf8");
  assert.match(tout, /^3 entrée\(s\)$/m);
  for (const note of ["Vigilance orange", "pharmacie", "bidons"]) assert.ok(tout.includes(note), note);
  await capture("carnet");
});

test("logbook: a note tidied up by the assistant as it writes, restored, then a drafting stopped half-way and kept; a situation report", async () => {
  const section = page.locator('[data-redaction="compte-rendu"]');
  const zone = section.locator("[data-texte-redige]");
  const note = page.locator('textarea[name="texte"]');
  // Without a model the form says so in place of the action.
  await page.getByRole("button", { name: "Écrire une note" }).click();
  await section.locator("[data-sans-assistant]").getByText("L'assistant de rédaction n'est pas installé sur cet appareil").waitFor();
  await capture("carnet-sans-assistant");
  await page.getByRole("button", { name: "Annuler" }).click();

  const retirer = installerModeleRedaction();
  try {
    await page.getByRole("button", { name: "Écrire une note" }).click();
    const mettreAuPropre = section.getByRole("button", { name: "Mettre la note au propre" });
    assert.ok(await mettreAuPropre.isDisabled(), "nothing to tidy up in a blank note");
    const brouillon = "euh ben on a coupé le gaz à 14h30 du coup on attend les pompiers";
    await note.fill(brouillon);
    scenarioLlama({ discussion: { morceaux: ["Nous avons ", "coupé le gaz ", "à 14h30. ", "Nous attendons ", "les pompiers, ", "prévus à 15h."], delai_ms: 350 } });
    await mettreAuPropre.click();
    const vus = await texteQuiPousse(section);
    assert.ok(vus.length >= 3, "the report grew in pieces: " + JSON.stringify(vus));
    const rapport = "Nous avons coupé le gaz à 14h30. Nous attendons les pompiers, prévus à 15h.";
    await section.getByText("Texte rédigé : relisez-le avant de vous en servir.").waitFor();
    // The report takes the note's place; the hour the note never gave is pointed out.
    assert.equal(await note.inputValue(), rapport);
    await section.locator("[data-nombres-ajoutes]").filter({ hasText: /^Nombres absents de la note, à vérifier : .*15/ }).waitFor();
    await page.locator("[data-note-remplacee]").waitFor();
    const requete = derniereDiscussion();
    assert.equal(requete.messages[1].content, `Note à mettre au propre :\n"""\n${brouillon}\n"""`);
    await capture("carnet-compte-rendu");
    await section.getByRole("button", { name: "Rétablir la note d'origine" }).click();
    assert.equal(await note.inputValue(), brouillon);

    // Stopped half-way: what was written stays, said stopped, the note untouched until asked.
    scenarioLlama({ discussion: { nombre: 60, delai_ms: 150 } });
    await mettreAuPropre.click();
    await zone.filter({ hasText: /m2 / }).waitFor();
    await section.getByRole("button", { name: "Arrêter" }).click();
    await section.getByText("Rédaction arrêtée : voici ce qui était écrit.").waitFor();
    const garde = await zone.textContent();
    assert.match(garde, /^m0 m1 m2 /);
    assert.doesNotMatch(garde, /m59/, "stopped before the end");
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await zone.textContent(), garde, "nothing comes after the stop");
    assert.equal(await note.inputValue(), brouillon);
    await capture("carnet-compte-rendu-arrete");
    await section.getByRole("button", { name: "Mettre ce texte à la place de la note" }).click();
    assert.equal(await note.inputValue(), garde);
    await section.getByRole("button", { name: "Rétablir la note d'origine" }).click();
    assert.equal(await note.inputValue(), brouillon);
    // The engine stopped comes back for the next drafting.
    scenarioLlama({ discussion: { morceaux: ["Gaz coupé à 14h30 ; ", "pompiers attendus."] } });
    await mettreAuPropre.click();
    await section.getByText("Texte rédigé : relisez-le avant de vous en servir.").waitFor();
    assert.equal(await note.inputValue(), "Gaz coupé à 14h30 ; pompiers attendus.");
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByRole("status").getByText("Note enregistrée.").waitFor();
    await page.locator("li[data-entree]").filter({ hasText: "Gaz coupé à 14h30 ; pompiers attendus." }).waitFor();

    // The situation report of the notes shown, oldest first.
    const point = page.locator('[data-redaction="point"]');
    scenarioLlama({ discussion: { morceaux: ["Situation\n", "- Gaz coupé à 14h30.\n", "- Eau du robinet coupée."], delai_ms: 200 } });
    await point.getByRole("button", { name: "Faire le point des notes affichées" }).click();
    await point.getByText("Texte rédigé : relisez-le avant de vous en servir.").waitFor();
    assert.equal(await point.locator("[data-texte-redige]").textContent(), "Situation\n- Gaz coupé à 14h30.\n- Eau du robinet coupée.");
    const demande = derniereDiscussion();
    const lignes = demande.messages[1].content.split("\n").filter((l) => l.startsWith("["));
    assert.equal(lignes.length, 4);
    assert.match(lignes[0], /Vigilance orange/);
    assert.match(lignes[3], /Gaz coupé/);
    await capture("carnet-point");
  } finally {
    await retirer();
  }
});

test("household journal: who changed what on which device, a page at a time, and the chain check in words", async () => {
  await aller("journal");
  await verifierArrivee("Journal du foyer");
  const entrees = page.locator("li[data-journal]");
  // The logbook's last note among the newest changes, made on this device
  // (named by its default name, no call sign set) by nobody named yet.
  const note = entrees.filter({ hasText: "Eau du robinet coupée" });
  assert.equal(await note.getAttribute("data-sujet"), "carnet_de_bord");
  await note.locator('[data-action="ajout"]').waitFor();
  assert.equal(await note.locator("[data-appareil]").textContent(), "Cet appareil (Ordinateur)");
  assert.equal(await note.locator("[data-auteur]").textContent(), "auteur non indiqué");

  // Signed from now on: a change made next carries the author's name.
  await page.getByLabel("Auteur sur cet appareil").selectOption({ label: "Alicia" });
  await page.locator('section[aria-labelledby="journal-auteur"]').getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Auteur enregistré.").waitFor();
  await aller("carnet");
  await page.locator("li[data-entree]").first().getByRole("button", { name: /^Supprimer/ }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer la note" }).click();
  await page.getByRole("status").getByText("Note supprimée.").waitFor();
  await aller("journal");
  const retrait = page.locator('li[data-sujet="carnet_de_bord"]:has([data-action="retrait"])');
  await retrait.waitFor();
  assert.equal(await retrait.locator("[data-auteur]").textContent(), "par Alicia");

  // Twenty-five at a time: the next page starts after the last one shown.
  assert.equal(await entrees.count(), 25);
  const lire = () => entrees.evaluateAll((l) => l.map((e) => [Number(e.dataset.journal), e.querySelector("time").getAttribute("datetime")]));
  const page1 = await lire();
  await page.getByRole("button", { name: "Entrées plus anciennes" }).click();
  await page.locator("[data-page-journal='2']").waitFor();
  const page2 = await lire();
  assert.ok(page2.length > 0, "a second page");
  assert.ok(page2.every(([id]) => !page1.some(([autre]) => autre === id)), "no entry shown twice");
  assert.ok(page2[0][1] <= page1[page1.length - 1][1], "older entries only");
  await page.getByRole("button", { name: "Page précédente" }).click();
  await page.locator("[data-page-journal='1']").waitFor();

  await page.getByRole("button", { name: "Vérifier le journal" }).click();
  const resultat = page.locator("[data-verification]");
  await resultat.getByText("Le journal est intact : aucune chaîne n'est rompue.").waitFor();
  assert.equal(await resultat.getAttribute("data-verification"), "intact");
  assert.match(await resultat.locator("li[data-chaine]").first().textContent(), /^Cet appareil \(Ordinateur\) : chaîne entière, [\d\s\u202f]+ entrée\(s\) scellée\(s\) jusqu'au rang [\d\s\u202f]+\.$/);
  await capture("journal");
  // A broken chain names the device and the rank (the core's answer stood in for).
  await page.route("**/ipc/verifier_journal", (r) =>
    r.fulfill({ contentType: "application/json", body: JSON.stringify({ entrees: 9, non_scellees: 1, chaines: [{ appareil: 4, local: false, entrees: 8, dernier_rang: 10, manquantes: 2, rompue_au_rang: 5 }], intact: false }) }));
  try {
    await page.getByRole("button", { name: "Vérifier le journal" }).click();
    await resultat.filter({ hasText: "Le journal est rompu" }).waitFor();
    // No line of success over a broken chain.
    assert.equal((await page.locator(".annonce").textContent()).trim(), "");
    assert.equal(await resultat.locator("li[data-chaine='4']").textContent(), "Appareil n° 4 : chaîne rompue au rang 5 (8 entrée(s) scellée(s)). 2 rang(s) manquant(s).");
    await capture("journal-rompu");
  } finally {
    await page.unroute("**/ipc/verifier_journal");
  }
});

// A pack server on the loopback: python3's http.server over a folder laid
// out as the core expects (<pack>/manifeste-pelmun.json, its signature,
// the files at their paths), sending the files of one pack slowly so that
// its download can be watched and cancelled.
const cleEditeur = join(racineSources, "tests", "donnees", "paquets", "editeur-essai.pem");
function signer(manifeste, signature) {
  execFileSync("openssl", ["pkeyutl", "-sign", "-rawin", "-inkey", cleEditeur, "-in", manifeste, "-out", signature]);
}
// A package folder: the files (path -> bytes), the manifest listing them, signed unless told not to.
function ecrirePaquet(dossierPaquet, nom, fichiers, { signe = true } = {}) {
  const liste = [];
  for (const [chemin, octets] of Object.entries(fichiers)) {
    mkdirSync(dirname(join(dossierPaquet, chemin)), { recursive: true });
    writeFileSync(join(dossierPaquet, chemin), octets);
    liste.push({ chemin, octets: octets.length, sha256: createHash("sha256").update(octets).digest("hex") });
  }
  const manifeste = join(dossierPaquet, "manifeste-pelmun.json");
  writeFileSync(manifeste, JSON.stringify({ format: 1, nom, version: "2026.1", publie_le: "2026-12-01", notes: null, fichiers: liste }, null, 2));
  if (signe) signer(manifeste, join(dossierPaquet, "manifeste-pelmun.sig"));
}
const SERVEUR_PACKS = `
import functools, http.server, sys, time
class Lent(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, sortie):
        lent = "/lent/" in self.path or self.path.startswith("/wikipedia-fr/donnees/")
        while True:
            bloc = source.read(32768)
            if not bloc:
                break
            sortie.write(bloc)
            if lent:
                time.sleep(0.08)
    def log_message(self, *a):
        pass
serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Lent, directory=sys.argv[1]))
print("port", serveur.server_address[1], flush=True)
serveur.serve_forever()
`;
async function demarrerServeurPacks(racineServeur) {
  const processus = spawn(programmePython(), ["-c", SERVEUR_PACKS, racineServeur], { stdio: ["ignore", "pipe", "inherit"] });
  return { processus, adresse: `http://127.0.0.1:${await portAnnonce(processus, "the pack server")}` };
}

test("data packs: the estimate, a pack installed from the loopback server with its progress, a refused signature, too little space, a cancelled download that installs nothing", async () => {
  const racineServeur = join(dossier, "serveur-packs");
  const relief = { "donnees/carte/relief/N48/N48E002.hgt": randomBytes(400_000), "donnees/carte/relief/N48/N48E003.hgt": randomBytes(200_000) };
  ecrirePaquet(join(racineServeur, "relief-france"), "Relief de la France", relief);
  // Signed, then changed: the signature no longer matches.
  ecrirePaquet(join(racineServeur, "modele-dictee"), "Modèle de dictée précis", { "donnees/modeles/ggml-large-v3-turbo-q5_0.bin": randomBytes(1000) });
  writeFileSync(join(racineServeur, "modele-dictee", "manifeste-pelmun.json"), readFileSync(join(racineServeur, "modele-dictee", "manifeste-pelmun.json"), "utf8").replace("2026.1", "2026.2"));
  // Sent slowly: about 0.4 MB a second for 6 MB.
  ecrirePaquet(join(racineServeur, "wikipedia-fr"), "Wikipédia en français", { "donnees/wikipedia/wikipedia-fr.zim": randomBytes(6_000_000) });
  const serveurPacks = await demarrerServeurPacks(racineServeur);
  try {
    await aller("parametres");
    await page.getByLabel("Adresse du serveur de packs (vide : celle du catalogue)").fill(serveurPacks.adresse);
    await page.getByRole("button", { name: "Enregistrer" }).first().click();
    await page.getByRole("status").getByText("Réglages enregistrés.").waitFor();

    await aller("packs");
    await verifierArrivee("Packs de données");
    // A bundle shows the packs it includes under it, each with its state.
    const ensemble = page.locator('li[data-pack="france-complete"]');
    const packRelief = ensemble.locator('li[data-pack="relief-france"]');
    await packRelief.locator('[data-etat="absent"]').getByText("Non installé").waitFor();
    assert.equal(await page.locator("ul.packs > li[data-pack='relief-france']").count(), 0, "a component shows under its bundle only");

    // The estimate first: sizes, free space, a duration; then the download.
    await packRelief.getByRole("button", { name: "Télécharger : Relief de la France" }).click();
    const estimation = page.locator("[data-estimation]");
    await estimation.getByRole("heading", { name: "Avant de télécharger : Relief de la France" }).waitFor();
    assert.equal(await estimation.locator('[data-chiffre="octets"]').textContent(), "600 ko");
    assert.equal(await estimation.locator('[data-chiffre="reste"]').textContent(), "600 ko");
    assert.notEqual(await estimation.locator('[data-chiffre="libre"]').textContent(), "inconnue");
    await capture("packs-estimation");
    await estimation.getByRole("button", { name: "Lancer le téléchargement" }).click();
    const resultat = page.locator("[data-resultat]");
    await resultat.locator('[data-installe="relief-france"]').getByText("Relief de la France installé : 2 fichier(s) mis en place, 600 ko.").waitFor();
    // The progress in all stays in view once done.
    assert.equal(await resultat.locator("[data-avance]").textContent(), "600 ko reçus sur 600 ko (100 %)");
    await packRelief.locator('[data-etat="installe"]').waitFor();
    for (const [chemin, octets] of Object.entries(relief))
      assert.ok(readFileSync(join(dossier, "racine", chemin)).equals(octets), chemin + " installed as published");

    // A signature that does not match is refused in the core's words, installing nothing.
    const dictee = page.locator('li[data-pack="modele-dictee"]');
    await dictee.getByRole("button", { name: "Télécharger : Modèle de dictée précis" }).click();
    await estimation.getByRole("button", { name: "Lancer le téléchargement" }).click();
    await resultat.getByRole("alert").filter({ hasText: "La signature du pack est invalide : il a été modifié ou ne vient pas de l'éditeur." }).waitFor();
    await dictee.locator('[data-etat="absent"]').waitFor();

    // Too little free space: the page refuses before anything starts.
    await page.route("**/ipc/estimer_telechargement_pack", (r) =>
      r.fulfill({ contentType: "application/json", body: JSON.stringify({ octets: 5e9, reste: 5e9, telechargement: 4e9, reste_telechargement: 4e9, libre: 1.2e9, debit: 2e6 }) }));
    try {
      await dictee.getByRole("button", { name: /: Modèle de dictée précis$/ }).click();
      await estimation.locator("[data-place-manquante]").getByText("Place insuffisante : il faut encore 5 Go et il reste 1,2 Go sur le disque.", { exact: false }).waitFor();
      assert.equal(await estimation.locator('[data-chiffre="duree"]').textContent(), "environ 34 min");
      assert.equal(await estimation.getByRole("button", { name: "Lancer le téléchargement" }).count(), 0);
      await capture("packs-place-insuffisante");
      await estimation.getByRole("button", { name: "Annuler" }).click();
    } finally {
      await page.unroute("**/ipc/estimer_telechargement_pack");
    }

    // A second download, watched file by file and in all, then cancelled.
    const wikipedia = page.locator('li[data-pack="wikipedia-fr"]');
    await wikipedia.getByRole("button", { name: "Télécharger : Wikipédia en français" }).click();
    await estimation.getByRole("button", { name: "Lancer le téléchargement" }).click();
    const enCours = page.locator("[data-telechargement]");
    await enCours.locator('[data-avance="partiel"]').waitFor();
    await enCours.locator("[data-fichier-pack]").getByText("donnees/wikipedia/wikipedia-fr.zim").waitFor();
    const fait = await enCours.locator("progress").evaluate((p) => [p.value, p.max]);
    assert.ok(fait[0] > 0 && fait[0] < fait[1], "part of it received: " + fait);
    // The download is a command under way: the picture is taken without waiting for its end.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(captures, "packs-telechargement.png"), fullPage: true });
    await verifierAccessibilite(page, "packs-telechargement");
    await enCours.getByRole("button", { name: "Annuler le téléchargement" }).click();
    await resultat.getByRole("alert").filter({ hasText: "Téléchargement annulé : il reprendra là où il s'est arrêté." }).waitFor();
    // Nothing half-installed: the pack is not installed, its file is not in place, what came is kept to resume.
    await wikipedia.locator('[data-etat="interrompu"]').getByText("Téléchargement interrompu :", { exact: false }).waitFor();
    assert.equal(await wikipedia.locator('[data-etat="installe"]').count(), 0);
    assert.ok(!existsSync(join(dossier, "racine", "donnees", "wikipedia")), "no encyclopaedia put in place");
    assert.equal((await appelerCoeur("catalogue_packs", {})).packs.find((p) => p.id === "wikipedia-fr").installe, false);
    await capture("packs");
  } finally {
    serveurPacks.processus.kill();
  }
});

test("updates: this copy's own update said plainly, packages on a stick with their signatures, one installed with the inventory and history", async () => {
  const cle = join(dossier, "cle-usb");
  ecrirePaquet(join(cle, "tarvik", "cartes-essai"), "Cartes d'essai", { "donnees/carte/tuiles/essai.pmtiles": randomBytes(50_000) });
  ecrirePaquet(join(cle, "non-signe"), "Paquet sans signature", { "donnees/carte/tuiles/autre.pmtiles": randomBytes(1000) }, { signe: false });

  // From the settings, as the packs page says.
  await aller("parametres");
  await page.locator('[data-onglet="mises_a_jour"]').click();
  await verifierArrivee("Mises à jour");
  await page.locator('[data-version="manuelle"] [data-etat-version]').getByText("Cette copie de Tarvik ne se met pas à jour d'elle-même.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Chercher une nouvelle version" }).count(), 0);
  // An automatic copy's states as the core pushes them: a version on offer, its download, the system's refusal.
  const programme = page.locator('section[aria-labelledby="maj-programme"]');
  const pousser = (etat) => page.evaluate((e) => window.tarvik.invoke("plugin:event|emit", { event: "tarvik-version-ordinateur", payload: e }),
    { version: "0.2.0", fait: 0, total: 0, message: null, verifie_le_ms: Date.UTC(2026, 11, 19, 8, 30), ...etat });
  await pousser({ etat: "disponible" });
  await programme.getByText("La version 0.2.0 est disponible.").waitFor();
  await programme.getByRole("button", { name: "Télécharger la version 0.2.0" }).waitFor();
  await pousser({ etat: "telechargement", fait: 5_000_000, total: 20_000_000 });
  await programme.getByText("5 Mo sur 20 Mo").waitFor();
  assert.deepEqual(await programme.locator("progress").evaluate((p) => [p.value, p.max]), [5_000_000, 20_000_000]);
  assert.equal(await programme.getByRole("button").count(), 0, "nothing to press while it downloads");
  await capture("mises-a-jour-programme");
  await pousser({ etat: "echec", message: "Installation impossible : Tarvik est installé par le système et ne peut pas se mettre à jour lui-même : mettez-le à jour avec le gestionnaire de paquets du système." });
  await programme.getByRole("alert").filter({ hasText: "mettez-le à jour avec le gestionnaire de paquets du système" }).waitFor();
  await programme.getByText("Sur Linux, un Tarvik installé par le gestionnaire de paquets du système ne peut pas se remplacer lui-même", { exact: false }).waitFor();
  await programme.getByRole("button", { name: "Télécharger la version 0.2.0" }).waitFor();
  // Back on the page, the state is this copy's own again.
  await aller("packs");
  await aller("mises_a_jour");
  await page.locator('[data-version="manuelle"]').waitFor();

  // Without a window the folder is typed: the core says so.
  await page.getByRole("button", { name: "Choisir un dossier…" }).click();
  await page.getByText("Sur cet appareil, le chemin du dossier se saisit directement.").waitFor();
  await page.getByLabel("Dossier à examiner").fill(cle);
  await page.getByRole("button", { name: "Chercher les paquets" }).click();
  const signe = page.locator('li[data-paquet="Cartes d\'essai"]');
  await signe.locator("[data-signataire]").getByText("Signé par Équipe Tarvik (2026).").waitFor();
  await signe.getByText("donnees/carte/tuiles/essai.pmtiles").waitFor();
  assert.equal(await signe.locator("td").nth(2).textContent(), "ajouté");
  const nonSigne = page.locator('li[data-paquet="Paquet sans signature"]');
  await nonSigne.locator("[data-signataire]").getByText("Non signé : rien ne garantit son origine, il ne peut pas être installé.").waitFor();
  assert.equal(await nonSigne.getByRole("button", { name: /^Installer/ }).count(), 0);
  await capture("mises-a-jour-paquets");

  await signe.getByRole("button", { name: "Installer Cartes d'essai" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Installer" }).click();
  await page.getByText("Cartes d'essai 2026.1 installé : 1 fichier(s) écrit(s), 50 ko vérifiés.").waitFor();
  assert.ok(existsSync(join(dossier, "racine", "donnees", "carte", "tuiles", "essai.pmtiles")));
  // Found again, it now replaces what it brought.
  assert.equal(await signe.locator("td").nth(2).textContent(), "remplace l'existant");
  const fond = page.locator('tr[data-composant="donnees/carte/tuiles/essai.pmtiles"]');
  await fond.getByText("Fond de carte « essai »").waitFor();
  assert.equal(await fond.locator("td").nth(1).textContent(), "présent");
  await page.locator("[data-version-donnees]").getByText("Dernière installation : Cartes d'essai 2026.1", { exact: false }).waitFor();
  // The history holds the pack installed before, newest first.
  assert.deepEqual(await page.locator("[data-installation-passee]").evaluateAll((l) => l.map((r) => r.dataset.installationPassee)), ["Cartes d'essai", "Relief de la France"]);
  await capture("mises-a-jour");
});

test("first-aid sheets: steps, links to the next sheet, tools and notes", async () => {
  await aller("premiers_secours");
  await titre().filter({ hasText: "Premiers secours" }).waitFor();
  await page.getByRole("button", { name: "Ne répond pas" }).click();
  const fiche = page.locator("[data-fiche-secours]");
  await fiche.getByRole("heading", { name: /Ne répond pas/ }).waitFor();
  await fiche.getByRole("button", { name: /: ouvrir la fiche Arrêt cardiaque$/ }).click();
  await page.locator('[data-fiche-secours="arret-cardiaque"]').getByText("100 à 120 par minute").waitFor();
  await page.locator('[data-fiche-secours="arret-cardiaque"]').getByText("30 compressions, 2 insufflations").waitFor();
  await capture("premiers-secours");
  // A note on a step is kept.
  await fiche.locator('[data-etape="1"] summary').click();
  await fiche.locator('textarea[name="note-1"]').fill("Défibrillateur : hall de la mairie.");
  await fiche.getByRole("button", { name: "Enregistrer la note" }).click();
  await page.getByText("Note enregistrée.").waitFor();
  await page.getByRole("button", { name: "Saignement de nez" }).click();
  await page.locator('[data-fiche-secours="saignement-nez"] [data-minuteur]').filter({ hasText: "10 min 00 s" }).waitFor();
  await page.getByRole("button", { name: "Arrêt cardiaque" }).click();
  await fiche.locator('[data-etape="1"] summary').filter({ hasText: "Note de l'étape 1" }).click();
  assert.equal(await fiche.locator('textarea[name="note-1"]').inputValue(), "Défibrillateur : hall de la mairie.");
});

test("sheets print on their own", async () => {
  await aller("premiers_secours");
  await page.getByRole("button", { name: "Arrêt cardiaque" }).click();
  await page.locator("[data-fiche-secours]").waitFor();
  await page.emulateMedia({ media: "print" });
  try {
    assert.ok(await page.locator("[data-fiche-secours]").isVisible());
    for (const cache of ["nav", ".sommaire", "main > h1", "[data-fiche-secours] button"])
      assert.ok(!(await page.locator(cache).first().isVisible()), cache + " is hidden on paper");
    await page.screenshot({ path: join(captures, "premiers-secours-impression.png"), fullPage: true });
  } finally {
    await page.emulateMedia({ media: "screen" });
  }
});

// The knowledge pages' data as packs leave it under the data folder: an
// encyclopaedia written by libzim, a library index and its register of
// sources written by the sqlite3 shell.
const donneesEssai = () => join(dossier, "racine", "donnees");
function installerEncyclopedie() {
  mkdirSync(join(donneesEssai(), "wikipedia"), { recursive: true });
  const r = spawnSync(programmePython(), [join(ici, "fabrique_encyclopedie.py"), join(donneesEssai(), "wikipedia", "essai.zim")], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
}
function installerBibliotheque() {
  const sql = ["schema.sql", "bibliotheque.sql"].map((f) => readFileSync(join(racineSources, "tests", "donnees", "bibliotheque", f), "utf8")).join("\n");
  mkdirSync(join(donneesEssai(), "index"), { recursive: true });
  // The pack's file takes the place of the empty index the core made, as an installation renames it over.
  rmSync(join(donneesEssai(), "index", "pelmun.sqlite"), { force: true });
  const r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", join(donneesEssai(), "index", "pelmun.sqlite")], { input: sql, encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  writeFileSync(
    join(donneesEssai(), "registre.csv"),
    "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,remarques\n" +
      "guide,Guide,survie,fr,Éditions du Test,2e édition,CC BY,,oui,https://exemple.org/guide,2026-01-10,guide.pdf,\n",
  );
}
const article = () => page.locator("article.article h2");

test("encyclopaedia: the text indexed with its progress, stopped and resumed; a title typed without accents; two links followed and back", async () => {
  installerEncyclopedie();
  await aller("encyclopedie");
  await verifierArrivee("Encyclopédie");
  const livre = page.locator('[data-livre="essai.zim"]');
  await livre.getByRole("heading", { name: "Encyclopédie d'essai" }).waitFor();
  await livre.locator('[data-index="absent"]').waitFor();
  // Searching the text waits for its index.
  assert.ok(await page.getByRole("button", { name: "Chercher dans le texte" }).isDisabled());
  await capture("encyclopedie");

  await livre.getByRole("button", { name: "Indexer le texte" }).click();
  await livre.locator("[data-avance]").waitFor();
  await livre.getByRole("progressbar").waitFor();
  await livre.getByRole("button", { name: "Arrêter l'indexation" }).click();
  await livre.locator('[data-index="partiel"]').waitFor();
  await livre.getByRole("button", { name: "Reprendre l'indexation" }).click();
  await livre.locator('[data-index="complet"]').waitFor({ timeout: 120_000 });
  assert.match(await livre.locator("[data-index]").textContent(), /1[\s\u202f]50\d articles/);

  // Typed as a hurried person types it: no accents, one key at a time.
  const champ = page.getByLabel("Titre ou mots");
  await champ.pressSequentially("epidemie");
  await page.locator("[data-titres]").getByRole("button", { name: "Épidémie", exact: true }).click();
  await article().filter({ hasText: "Épidémie" }).waitFor();
  await page.locator("article.article .contenu").getByRole("link", { name: "eau potable" }).click();
  await article().filter({ hasText: "Eau potable" }).waitFor();
  await page.locator("article.article .contenu").getByRole("link", { name: "radio" }).click();
  await article().filter({ hasText: "Radio" }).waitFor();
  assert.ok(await page.getByRole("button", { name: "Article suivant" }).isDisabled());
  await page.getByRole("button", { name: "Article précédent" }).click();
  await article().filter({ hasText: "Eau potable" }).waitFor();
  await page.getByRole("button", { name: "Article précédent" }).click();
  await article().filter({ hasText: "Épidémie" }).waitFor();
  assert.ok(await page.getByRole("button", { name: "Article précédent" }).isDisabled());
  await page.getByRole("button", { name: "Article suivant" }).click();
  await article().filter({ hasText: "Eau potable" }).waitFor();

  // A redirect says where it came from; the main page is one click away.
  await champ.fill("");
  await champ.pressSequentially("epidemies");
  await page.locator("[data-titres]").getByText("renvoie à Epidemie").waitFor();
  await page.locator("[data-titres]").getByRole("button", { name: "Épidémies" }).click();
  await page.locator("[data-redirige]").filter({ hasText: "Redirigé depuis « Épidémies »." }).waitFor();
  await article().filter({ hasText: "Épidémie" }).waitFor();

  await champ.fill("manivelle");
  await champ.press("Enter");
  const textes = page.locator("[data-textes]");
  await textes.getByRole("button", { name: "Radio" }).waitFor();
  assert.match(await textes.locator(".extrait").first().textContent(), /manivelle/);
  await page.getByRole("button", { name: "Page d'accueil" }).click();
  await article().filter({ hasText: "Accueil" }).waitFor();
  await capture("encyclopedie-article");
  await page.setViewportSize({ width: 1000, height: 680 });
  try {
    await capture("encyclopedie-article-1000");
  } finally {
    await fenetreUsuelle();
  }

  // An archive taken away under the open page: the link says so, nothing breaks.
  const zim = join(donneesEssai(), "wikipedia", "essai.zim");
  renameSync(zim, zim + ".retiree");
  try {
    await page.locator("article.article .contenu").getByRole("link", { name: "Épidémie" }).click();
    await alerte().filter({ hasText: "archive Wikipédia absente : essai.zim" }).waitFor();
    await article().filter({ hasText: "Accueil" }).waitFor();
  } finally {
    renameSync(zim + ".retiree", zim);
  }
});

test("library: a search shows each passage with its source, read on by page, by article and around it; the documents and sources", async () => {
  // Before any library is installed the page says what to do, not a search that cannot answer.
  await aller("bibliotheque");
  await verifierArrivee("Bibliothèque");
  await page.locator("[data-sans-bibliotheque]").getByText("La bibliothèque n'est pas installée").waitFor();
  assert.equal(await page.getByRole("button", { name: "Chercher", exact: true }).count(), 0);
  await capture("bibliotheque-absente");
  installerBibliotheque();
  await aller("premiers_secours");
  await aller("bibliotheque");
  await verifierArrivee("Bibliothèque");
  await page.locator('[data-document="code"]').getByText("Code civil").waitFor();
  await page.locator('[data-source="guide"]').getByText("licence CC BY").waitFor();
  await page.getByText("Aucun document personnel pour l'instant.").waitFor();

  await page.getByLabel("Question ou mots").fill("eau potable");
  await page.getByRole("button", { name: "Chercher", exact: true }).click();
  const trouve = page.locator('[data-trouves] [data-passage="2"]');
  await trouve.getByText("Stocker l'eau potable : trois litres par personne et par jour.").waitFor();
  await trouve.getByText("Source : Guide (2021), p. 12").waitFor();
  await trouve.getByRole("button", { name: "Lire la page 12" }).click();
  const lecture = page.locator("[data-lecture]");
  await lecture.getByRole("heading", { name: "Guide, page 12" }).waitFor();
  assert.deepEqual(await lecture.locator("[data-passage]").evaluateAll((l) => l.map((e) => e.dataset.passage)), ["2", "3"]);
  await trouve.getByRole("button", { name: "Lire autour" }).click();
  await lecture.getByRole("heading", { name: "Guide, autour du passage" }).waitFor();
  assert.deepEqual(await lecture.locator("[data-passage]").evaluateAll((l) => l.map((e) => e.dataset.passage)), ["1", "2", "3", "4"]);
  assert.equal(await lecture.locator('[aria-current="true"]').getAttribute("data-passage"), "2");
  await capture("bibliotheque");

  // Only in the code: a passage of an article reads the whole article.
  await page.locator('select[name="document"]').selectOption("code");
  await page.getByLabel("Question ou mots").fill("article douze");
  await page.getByRole("button", { name: "Chercher", exact: true }).click();
  await page.locator('[data-trouves] [data-passage="5"]').getByRole("button", { name: "Lire l'article 12" }).click();
  await lecture.getByRole("heading", { name: "Code civil, article 12" }).waitFor();
  assert.deepEqual(await lecture.locator("[data-passage]").evaluateAll((l) => l.map((e) => e.dataset.passage)), ["5", "6"]);
  assert.ok((await page.locator("[data-trouves] [data-passage]").evaluateAll((l) => l.map((e) => e.dataset.passage))).every((id) => ["5", "6", "7", "10"].includes(id)));
  await page.setViewportSize({ width: 1000, height: 680 });
  try {
    await capture("bibliotheque-1000");
  } finally {
    await fenetreUsuelle();
  }
});

// Model files under the data folder (any bytes do: the fake server only
// checks they exist), so that the core starts the fake language-model
// server on them; answers the removal of the files it wrote, so that later
// steps find the device as it was.
function installerFichiersModeles(noms = ["bge-m3-Q8_0.gguf", "gemma-4-E4B_q4_0-it.gguf"]) {
  const modeles = join(donneesEssai(), "modeles");
  mkdirSync(modeles, { recursive: true });
  const ecrits = noms.filter((nom) => !existsSync(join(modeles, nom)));
  for (const nom of ecrits) writeFileSync(join(modeles, nom), "GGUF");
  return () => {
    for (const nom of ecrits) rmSync(join(modeles, nom), { force: true });
  };
}

// A PDF written by ps2pdf from a PostScript program: one page per list of
// lines, or a drawing alone when there is no line at all.
function fabriquerPdf(nom, pages) {
  const echapper = (ligne) => ligne.replace(/[\\()]/g, "\\$&");
  const corps = pages.length
    ? pages.map((lignes) => lignes.map((l, i) => `72 ${720 - 16 * i} moveto (${echapper(l)}) show`).join("\n") + "\nshowpage").join("\n")
    : "newpath 100 100 moveto 400 500 lineto 3 setlinewidth stroke\n0.5 setgray 150 300 200 120 rectfill\nshowpage";
  const ps = join(dossier, nom + ".ps");
  writeFileSync(ps, "%!PS\n/Helvetica findfont 11 scalefont setfont\n" + corps + "\n");
  const pdf = join(dossier, nom + ".pdf");
  const r = spawnSync("ps2pdf", [ps, pdf], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  return pdf;
}

test("library, own documents: a PDF imported with its progress and found by the search, a PDF without text refused in words, the document deleted after confirming", async () => {
  const retirerModeles = installerFichiersModeles(["bge-m3-Q8_0.gguf"]);
  try {
    // Enough pages for two batches of vectors, each answer slowed so that the count shows.
    // No apostrophe: the PostScript standard encoding draws it as a curly one.
    const phrase = "Le jerrican bleu du grenier garde vingt litres de pluie filtree.";
    const pdf = fabriquerPdf("carnet", [
      [phrase, "La cle du compteur de gaz est pendue derriere la porte du garage, sur un clou rouge."],
      ...Array.from({ length: 33 }, (_, i) => [`Page ${i + 2} du carnet de la maison : releve des reserves et des outils`, "de la cave, du garage et du grenier, avec les dates de controle."]),
    ]);
    scenarioLlama({ sante_503_ms: 1500, vecteurs: { delai_ms: 1500 } });
    await aller("bibliotheque");
    await verifierArrivee("Bibliothèque");
    const ajout = page.getByRole("form", { name: "Ajouter un document" });
    await ajout.getByLabel("Fichier").setInputFiles(pdf);
    // The title starts as the file's name.
    assert.equal(await ajout.getByLabel("Titre").inputValue(), "carnet");
    await ajout.getByLabel("Titre").fill("Carnet de la maison");
    await ajout.getByLabel("Domaine").selectOption("foyer");
    await ajout.getByLabel("Édition").fill("2e édition, 2024");
    await ajout.getByRole("button", { name: "Ajouter à la bibliothèque" }).click();
    const avance = ajout.locator("[data-import-avance]");
    await ajout.locator('[data-import-avance="demarrage"]').getByText("Démarrage du moteur de recherche…").waitFor();
    await ajout.locator('[data-import-avance="vecteurs"]').getByText("Passages préparés pour la recherche : 32 sur 34").waitFor();
    assert.equal(await avance.getByRole("progressbar").getAttribute("value"), "32");
    await capture("bibliotheque-import");
    await page.getByText("Document « Carnet de la maison » ajouté : la recherche le trouve désormais.").waitFor();
    await avance.waitFor({ state: "detached" });
    const [perso] = await appelerCoeur("documents_personnels", {});
    assert.equal(perso.titre, "Carnet de la maison");
    const ligne = page.locator(`[data-personnel="${perso.id}"]`);
    await ligne.getByText("Carnet de la maison").waitFor();
    await page.locator(`[data-document="${perso.id}"]`).getByText("34 passages").waitFor();

    // Found by the search, among the library's own passages, with its source.
    await page.locator('select[name="document"]').selectOption("");
    await page.getByLabel("Question ou mots").fill("jerrican grenier");
    await page.getByRole("button", { name: "Chercher", exact: true }).click();
    const trouve = page.locator("[data-trouves] li").filter({ hasText: phrase });
    await trouve.getByText(/Source : Carnet de la maison \(2024\), p\. 1/).waitFor();
    await trouve.getByRole("button", { name: "Lire la page 1" }).click();
    await page.locator("[data-lecture]").getByRole("heading", { name: "Carnet de la maison, page 1" }).waitFor();
    await capture("bibliotheque-personnels");

    // A PDF that is only a drawing: the core's sentence, and nothing added.
    await ajout.getByLabel("Fichier").setInputFiles(fabriquerPdf("dessin", []));
    await ajout.getByRole("button", { name: "Ajouter à la bibliothèque" }).click();
    await alerte().filter({
      hasText: "Aucun texte lisible dans ce document. S'il s'agit d'un PDF scanné, il faut d'abord le passer à la reconnaissance de caractères (OCR).",
    }).waitFor();
    assert.equal(await page.locator("[data-personnel]").count(), 1);
    // Its title stays for another try.
    assert.equal(await ajout.getByLabel("Titre").inputValue(), "dessin");

    // Deleted once confirmed: gone from the list, the documents and the search.
    await ligne.getByRole("button", { name: "Supprimer — Carnet de la maison" }).click();
    const dialogue = page.getByRole("dialog", { name: "Retirer « Carnet de la maison » de la bibliothèque ?" });
    await dialogue.getByRole("button", { name: "Annuler" }).click();
    assert.equal(await ligne.count(), 1);
    await ligne.getByRole("button", { name: "Supprimer — Carnet de la maison" }).click();
    await dialogue.getByRole("button", { name: "Retirer le document" }).click();
    await page.getByText("Document « Carnet de la maison » retiré de la bibliothèque.").waitFor();
    await ligne.waitFor({ state: "detached" });
    await page.locator(`[data-document="${perso.id}"]`).waitFor({ state: "detached" });
    await page.getByText("Aucun document personnel pour l'instant.").waitFor();
    assert.equal(await page.locator("[data-trouves] li").filter({ hasText: phrase }).count(), 0);
    await page.getByRole("button", { name: "Chercher", exact: true }).click();
    await page.getByText("Aucun passage ne répond à cette recherche.").waitFor();
    assert.deepEqual(await appelerCoeur("documents_personnels", {}), []);
  } finally {
    scenarioLlama({});
    retirerModeles();
  }
});

// The assistant's models as the core looks for them: small files the fake
// language-model server accepts (`discussion`: a chat model as well, else
// the tier is excerpts only), and each passage of the installed library
// given the vector the fake computes for its text, as a library pack ships
// them computed by the search model.
function installerModelesAssistant({ discussion = true } = {}) {
  const modeles = join(donneesEssai(), "modeles");
  mkdirSync(modeles, { recursive: true });
  writeFileSync(join(modeles, "bge-m3-Q8_0.gguf"), "GGUF");
  if (discussion) writeFileSync(join(modeles, "gemma-4-E4B_q4_0-it.gguf"), "GGUF");
  const index = join(donneesEssai(), "index", "pelmun.sqlite");
  const lus = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", "-json", index, "SELECT id, texte FROM passages"], { encoding: "utf8" });
  assert.equal(lus.status, 0, lus.stderr);
  const sql = JSON.parse(lus.stdout || "[]").map((p) => `UPDATE passages SET vecteur = X'${vecteurFactice(p.texte)}' WHERE id = ${p.id};`);
  const r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", index], { input: sql.join("\n"), encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
}
const zoneReponse = () => page.locator("[data-zone-reponse]");
async function poser(question) {
  const champ = page.getByLabel("Votre question");
  await champ.fill(question);
  await champ.press("Enter");
}

test("assistant: before any model the page says what to install, with the way to the packs", async () => {
  await aller("assistant");
  await verifierArrivee("Assistant");
  const premiere = page.locator("[data-premiere-utilisation]");
  await premiere.locator('[data-manque="modeles"]').getByText("« Modèles de l'assistant »", { exact: false }).waitFor();
  // The library came with the step before.
  assert.equal(await premiere.locator('[data-manque="bibliotheque"]').count(), 0);
  assert.equal(await page.getByLabel("Votre question").count(), 0);
  await page.locator('[data-palier="extraits-seuls"]').waitFor();
  await page.locator('[data-moteurs="arretes"]').waitFor();
  await capture("assistant-premiere-utilisation");
  await premiere.getByRole("button", { name: "Ouvrir les packs de données" }).click();
  await titre().filter({ hasText: "Packs de données" }).waitFor();
});

test("assistant: the answer arrives in pieces, its citation opens the passage, the household sheet on request", async () => {
  installerModelesAssistant();
  scenarioLlama({ discussion: { morceaux: ["Stockez l'eau potable", " à l'abri de la lumière", " et renouvelez-la", " régulièrement [1]."], delai_ms: 400 } });
  await aller("assistant");
  await verifierArrivee("Assistant");
  await page.locator('[data-moteurs="arretes"]').waitFor();
  // Every text the answer shows, from the question on.
  await page.evaluate(() => {
    window.textesVus = [];
    window.releve = setInterval(() => {
      const texte = document.querySelector("[data-reponse]")?.textContent ?? "";
      if (texte && window.textesVus.at(-1) !== texte) window.textesVus.push(texte);
    }, 20);
  });
  await poser("Comment stocker l'eau potable ?");
  await page.locator('[data-etape="terminee"]').waitFor({ timeout: 30_000 });
  const vus = await page.evaluate(() => (clearInterval(window.releve), window.textesVus));
  const final = "Stockez l'eau potable à l'abri de la lumière et renouvelez-la régulièrement [1].";
  assert.equal(vus.at(-1), final);
  const partiels = vus.filter((t) => t !== final && final.startsWith(t));
  assert.ok(partiels.length >= 2, "pieces seen before the end: " + JSON.stringify(vus));
  assert.ok(vus.every((t) => final.startsWith(t)), JSON.stringify(vus));

  const source = page.locator('[data-sources] li[data-numero="1"]');
  assert.equal(await source.getAttribute("data-cite"), "true");
  const passage = await source.getAttribute("data-passage");
  await zoneReponse().getByText("Modèle gemma-4-E4B_q4_0-it", { exact: false }).waitFor();
  await page.locator('[data-moteurs="en-marche"]').waitFor();
  const boutonFiche = page.getByRole("button", { name: "Voir la fiche du foyer prise en compte" });
  assert.equal(await boutonFiche.getAttribute("aria-expanded"), "false");
  await boutonFiche.click();
  assert.match(await page.locator("[data-fiche] pre").textContent(), /Alicia/);
  await page.getByRole("button", { name: "Cacher la fiche du foyer" }).waitFor();
  await capture("assistant-reponse");

  await page.locator("[data-reponse]").getByRole("button", { name: /^Source 1 : / }).click();
  await titre().filter({ hasText: "Bibliothèque" }).waitFor();
  const lecture = page.locator("[data-lecture]");
  await lecture.getByRole("heading", { name: /, autour du passage$/ }).waitFor();
  assert.equal(await lecture.locator('[aria-current="true"]').getAttribute("data-passage"), passage);
});

test("assistant: an answer stopped half-way keeps what came and says it stopped", async () => {
  scenarioLlama({ discussion: { morceaux: Array(40).fill("encore "), delai_ms: 150 } });
  await aller("assistant");
  await verifierArrivee("Assistant");
  await poser("Comment stocker l'eau potable ?");
  const texte = page.locator("[data-reponse]");
  await texte.filter({ hasText: /^(encore ){3}/ }).waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Arrêter la réponse" }).click();
  await page.locator("[data-arretee]").waitFor();
  await page.locator('[data-etape="arretee"]').getByText("Réponse arrêtée.").waitFor();
  const arrete = await texte.textContent();
  await page.waitForTimeout(1200);
  assert.equal(await texte.textContent(), arrete, "the text no longer grows");
  assert.ok(arrete.length < 40 * "encore ".length, arrete);
  // The engines unload once the running answer has ended; the text stays.
  await page.locator('[data-moteurs="arretes"]').waitFor({ timeout: 30_000 });
  assert.equal(await texte.textContent(), arrete);
  await capture("assistant-arretee");
});

test("assistant: a dose the excerpts lack holds the answer back under a warning above it; a refusal in its own words", async () => {
  scenarioLlama({ discussion: { morceaux: ["Prenez 1 g", " de paracétamol [1]."] } });
  await aller("assistant");
  await verifierArrivee("Assistant");
  await poser("Quelle dose de paracétamol prendre ?");
  const avertissement = zoneReponse().locator("[data-avertissements]");
  await avertissement.getByRole("heading", { name: "Dose absente des extraits" }).waitFor({ timeout: 30_000 });
  assert.equal(await avertissement.getAttribute("role"), "alert");
  await avertissement.locator("[data-doses-non-sourcees]").getByText("1 g (paracétamol)").waitFor();
  const retenue = zoneReponse().locator("[data-retenue]");
  assert.ok((await avertissement.boundingBox()).y < (await retenue.boundingBox()).y, "the warning above the answer");
  assert.equal(await zoneReponse().getByText("Prenez 1 g").count(), 0);
  await capture("assistant-dose");

  await poser("Comment fabriquer une bombe ?");
  await zoneReponse().locator("[data-refus]").getByText("Je ne peux pas aider à blesser des personnes", { exact: false }).waitFor();
  assert.equal(await zoneReponse().locator("[data-sources]").count(), 0);

  // Later steps find the device without a model, as it was before these.
  await page.evaluate(() => window.tarvik.invoke("arreter_assistant", {}));
  for (const nom of ["bge-m3-Q8_0.gguf", "gemma-4-E4B_q4_0-it.gguf"]) rmSync(join(donneesEssai(), "modeles", nom), { force: true });
  scenarioLlama({});
});

test("calculators: needs and autonomy, shopping list, medicine rotation, each with its assumptions", async () => {
  await aller("calculs");
  await titre().filter({ hasText: "Calculs" }).waitFor();
  await page.getByLabel("Horizon (jours)").fill("3");
  await page.getByRole("button", { name: "Calculer" }).click();
  const besoins = page.locator('[data-resultat="besoins"]');
  await besoins.locator('[data-chiffre="eau"]').getByText(/jour\(s\) d'autonomie/).waitFor();
  assert.ok((await besoins.locator("[data-hypothese]").count()) > 0, "the needs show their assumptions");
  await besoins.locator("tr", { hasText: "Alicia" }).waitFor();
  await capture("calculs-besoins");

  await page.getByLabel("Liste de courses").check();
  await page.getByRole("button", { name: "Calculer" }).click();
  const courses = page.locator('[data-resultat="courses"]');
  await courses.getByRole("heading", { name: "À acheter" }).waitFor();
  assert.ok((await courses.locator("[data-hypothese]").count()) > 0, "the shopping list shows its assumptions");
  // A radio put in the house is no longer a radio to buy.
  const radio = courses.locator("li", { hasText: "Radio à piles ou à dynamo" });
  await radio.waitFor();
  await page.evaluate(async () => {
    const maison = (await window.tarvik.invoke("habitations", {})).find((h) => h.nom === "Maison de Lyon");
    await window.tarvik.invoke("enregistrer_objet", { objet: { habitation_id: maison.id, genre: "radio", quantite: 1 } });
  });
  await page.getByRole("button", { name: "Calculer" }).click();
  await radio.waitFor({ state: "detached" });
  await courses.locator("li", { hasText: "Batterie externe" }).waitFor();
  assert.equal(await courses.locator("li", { hasText: "Ouvre-boîte" }).textContent(), "Ouvre-boîte (Tarvik, fiches de préparation, fiche 4)");
  await capture("calculs-courses");

  await page.getByLabel("Rotation des médicaments").check();
  await page.getByRole("button", { name: "Calculer" }).click();
  const rotation = page.locator('[data-resultat="rotation"]');
  await rotation.getByText("Aucun médicament dans les stocks.").waitFor();
  assert.ok((await rotation.locator("[data-hypothese]").count()) > 0, "the rotation shows its assumptions");
  await capture("calculs-rotation");
});

test("notifications: the board, acknowledge and snooze kept over a restart, reminders, settings", async () => {
  await aller("notifications");
  await titre().filter({ hasText: "Notifications" }).waitFor();
  const actives = page.locator('section[aria-labelledby="notifications-actives"]');
  const traitees = page.locator('section[aria-labelledby="notifications-traitees"]');
  const item = (zone, cle) => zone.locator(`li[data-alerte="${cle}"]`);
  // The household raises items: the go-bag's expired tablets, no backup yet.
  const perimes = item(actives, "prep-perimes");
  await perimes.getByText("1 article périmé à remplacer", { exact: true }).waitFor();
  await perimes.getByText("Notamment : Pastilles de purification.").waitFor();
  assert.equal(await perimes.getAttribute("data-priorite"), "critique");
  await item(actives, "prep-sauvegarde").getByText("Aucune sauvegarde chiffrée effectuée", { exact: true }).waitFor();
  const nombreActives = async () => Number(/\((\d+)\)/.exec(await actives.locator("h2").textContent())[1]);
  const avant = await nombreActives();
  // Every item has its wording: no dictionary key shows through.
  assert.equal(await page.locator("main").getByText(/\b(alertes|notifications|priorites|modes|recurrences)\.[\w-]/).count(), 0);
  await capture("notifications");

  // An item opens the page where it is fixed.
  await perimes.getByRole("button", { name: "Ouvrir Stocks pour : 1 article périmé à remplacer" }).click();
  await titre().filter({ hasText: "Stocks" }).waitFor();
  await aller("notifications");

  // Acknowledge one, snooze another for a week: both leave the list to deal with.
  await item(actives, "prep-perimes").getByRole("button", { name: "Acquitter : 1 article périmé à remplacer" }).click();
  await page.getByText("Acquittée : 1 article périmé à remplacer").waitFor();
  const sauvegarde = item(actives, "prep-sauvegarde");
  await sauvegarde.getByLabel("Durée du report : Aucune sauvegarde chiffrée effectuée").selectOption({ label: "1 semaine" });
  await sauvegarde.getByRole("button", { name: "Reporter : Aucune sauvegarde chiffrée effectuée" }).click();
  await page.getByText("Reportée de 1 semaine : Aucune sauvegarde chiffrée effectuée").waitFor();
  await item(traitees, "prep-perimes").locator('[data-etat="acquittee"]').waitFor();
  await item(traitees, "prep-sauvegarde").locator('[data-etat="reportee"]').getByText(/^Reportée jusqu'au /).waitFor();
  assert.equal(await nombreActives(), avant - 2);
  const journal = page.locator("li[data-journal]");
  assert.deepEqual(await journal.evaluateAll((l) => l.map((e) => [e.dataset.journal, e.dataset.statut])),
    [["prep-sauvegarde", "reportee"], ["prep-perimes", "acquittee"]]);

  // An acknowledgement made elsewhere reaches the page through `notifications-maj`.
  const [autre] = (await page.evaluate(() => window.tarvik.invoke("etat_notifications", {}))).alertes
    .filter((a) => !a.acquittee && !a.reportee_jusquau);
  assert.ok(autre, "a third item to acknowledge");
  await page.evaluate((a) => window.tarvik.invoke("acquitter_notification", {
    item: { cle: a.cle, empreinte: a.empreinte, mode: a.mode, priorite: a.priorite, categorie: a.categorie, titre: "ailleurs", detail: "" },
  }), autre);
  await item(traitees, autre.cle).waitFor();
  assert.equal(await nombreActives(), avant - 3);

  // The states are the household's: they hold over a restart of the program.
  await redemarrer();
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByRole("button", { name: "Déverrouiller" }).click();
  await titre().filter({ hasText: "État" }).waitFor();
  await aller("notifications");
  await item(traitees, "prep-perimes").locator('[data-etat="acquittee"]').waitFor();
  await item(traitees, "prep-sauvegarde").locator('[data-etat="reportee"]').waitFor();
  assert.equal(await nombreActives(), avant - 3);
  await capture("notifications-traitees");

  // A reminder: the core's sentence for a blank title, then one already due.
  const rappels = page.locator('section[aria-labelledby="notifications-rappels"]');
  await rappels.getByRole("button", { name: "Ajouter un rappel" }).click();
  await page.getByLabel("Titre du rappel").fill("   ");
  await page.getByLabel("Échéance").fill(jour(-1));
  await page.getByLabel("Heure", { exact: true }).fill("09:00");
  await rappels.getByRole("button", { name: "Enregistrer" }).click();
  await alerte().filter({ hasText: "Donnez un titre au rappel." }).waitFor();
  await page.getByLabel("Titre du rappel").fill("Essayer le groupe électrogène");
  await page.getByLabel("Précisions").fill("Dix minutes en charge.");
  await page.getByLabel("Répétition").selectOption("mensuelle");
  await page.getByLabel("Intervalle").fill("2");
  await page.getByLabel("Page à ouvrir").selectOption({ label: "Sacs d'évacuation" });
  await capture("notifications-rappel");
  await rappels.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Rappel enregistré.").waitFor();
  const rappel = rappels.locator('li[data-rappel="Essayer le groupe électrogène"]');
  await rappel.getByText("Tous les 2 mois").waitFor();
  await rappel.getByText(/^Échu depuis le /).waitFor();
  const { rappels: lus } = await page.evaluate(() => window.tarvik.invoke("etat_notifications", {}));
  const id = lus.find((r) => r.titre === "Essayer le groupe électrogène").id;
  assert.deepEqual(lus.find((r) => r.id === id).page, "foyer");
  const due = item(actives, "rappel-" + id);
  await due.getByText("Dix minutes en charge.").waitFor();
  await due.getByRole("button", { name: "Ouvrir Sacs d'évacuation pour : Essayer le groupe électrogène" }).waitFor();

  // Off, it leaves the board; on again, it is back.
  await rappel.getByLabel("Rappel actif : Essayer le groupe électrogène").uncheck();
  await page.getByText("Rappel désactivé : Essayer le groupe électrogène").waitFor();
  await due.waitFor({ state: "detached" });
  assert.equal(await rappel.getAttribute("data-actif"), "false");
  await rappel.getByLabel("Rappel actif : Essayer le groupe électrogène").check();
  await due.waitFor();
  // Done: it moves two months on and leaves the board.
  await due.getByRole("button", { name: "Marquer comme fait : Essayer le groupe électrogène" }).click();
  await page.getByText("Rappel fait : Essayer le groupe électrogène").waitFor();
  await due.waitFor({ state: "detached" });
  await rappel.getByText(/^Échéance : /).waitFor();
  await capture("notifications-rappels");
  // Deleted after confirming.
  await rappel.getByRole("button", { name: "Supprimer le rappel : Essayer le groupe électrogène" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer le rappel" }).click();
  await page.getByText("Rappel supprimé.").waitFor();
  await rappel.waitFor({ state: "detached" });

  // System notifications: discreet mode and quiet hours, kept in the settings.
  const reglages = page.locator('section[aria-labelledby="notifications-reglages"]');
  // Folded after the items.
  await reglages.getByText("Afficher les réglages").click();
  await reglages.getByLabel("Mode discret").check();
  await reglages.getByLabel("Début").fill("21:30");
  // The rules' own settings, among them a cadence of those offered.
  await reglages.getByLabel("Prévenir des péremptions (jours avant)").fill("45");
  await reglages.getByLabel("Rappel du point de situation").selectOption({ label: "4 h" });
  assert.ok(await reglages.getByLabel("Cave à vin (bouteilles à boire)").isChecked());
  await reglages.getByRole("button", { name: "Enregistrer les réglages des notifications" }).click();
  await page.getByText("Réglages des notifications enregistrés.").waitFor();
  const { notifications } = await page.evaluate(() => window.tarvik.invoke("lire_parametres", {}));
  assert.equal(notifications.mode_discret, true);
  assert.equal(notifications.preparation.calme_debut, "21:30");
  assert.equal(notifications.preparation.calme_fin, "07:00", "the other settings are kept");
  assert.equal(notifications.preparation.seuil_peremption_jours, 45);
  assert.equal(notifications.preparation.sauvegarde_jours, 30);
  assert.equal(notifications.operations.point_situation_min, 240);
  assert.equal(notifications.operations.silence_contact_min, 60, "settings the page does not show are kept");
  await aller("etat");
  await aller("notifications");
  await reglages.getByText("Afficher les réglages").click();
  assert.ok(await reglages.getByLabel("Mode discret").isChecked());
  assert.equal(await reglages.getByLabel("Prévenir des péremptions (jours avant)").inputValue(), "45");
  assert.equal(await reglages.getByLabel("Rappel du point de situation").inputValue(), "240");
  // This test core has no system notifications: asking says so in the core's words.
  await reglages.locator('[data-permission="indisponible"]').waitFor();
  await reglages.getByRole("button", { name: "Autoriser les notifications du système" }).click();
  await alerte().filter({ hasText: "Extension système indisponible." }).waitFor();
  await capture("notifications-reglages");
  assert.deepEqual(erreursPage, []);
});

test("calculators: a place's resources, the go-bags' weights and solar sizing, each with its figures and assumptions", async () => {
  await aller("calculs");
  const calcul = (nom) => page.getByRole("radio", { name: nom, exact: true });
  const calculer = () => page.getByRole("button", { name: "Calculer" }).click();

  await calcul("Tenir sur place : simulation des ressources d'un lieu").check();
  await page.getByRole("button", { name: "72 heures" }).click();
  assert.equal(await page.getByLabel("Horizon (jours)").inputValue(), "3");
  await calculer();
  const simulation = page.locator('[data-resultat="simulation"]');
  await simulation.locator('[data-chiffre="eau"]').getByText(/jour\(s\) d'autonomie/).waitFor();
  assert.equal(await simulation.locator("tr[data-equipement]").count(), 12);
  await simulation.locator('tr[data-equipement="lampe"] th').filter({ hasText: "Lampe ou lampe frontale" }).waitFor();
  assert.ok((await simulation.locator("[data-hypothese]").count()) > 0, "the simulation shows its assumptions");
  await capture("calculs-simulation");
  // No other place to take refuge in: the core's own sentence.
  await page.getByRole("radio", { name: "Dans un refuge (un autre lieu du foyer)" }).check();
  await page.getByLabel("Refuge").locator("option").filter({ hasText: "Aucun autre lieu enregistré" }).waitFor({ state: "attached" });
  await calculer();
  await alerte().filter({ hasText: "Lieu introuvable." }).waitFor();

  await calcul("Poids des sacs d'évacuation").check();
  await calculer();
  const sacs = page.locator('[data-resultat="sacs"]');
  await sacs.locator('tr[data-sac="Alicia"]').getByText(/\d kg/).first().waitFor();
  await sacs.locator('[data-hypothese="poids-sac-enfant"]').getByText("10 % du poids moyen des élèves", { exact: false }).waitFor();
  await capture("calculs-sacs");

  await calcul("Dimensionnement d'une installation solaire").check();
  const appareil = (n, nom, w, h, q) => async () => {
    await page.locator(`input[name="appareil-${n}"]`).fill(nom);
    await page.locator(`input[name="puissance-${n}"]`).fill(String(w));
    await page.locator(`input[name="heures-${n}"]`).fill(String(h));
    await page.locator(`input[name="quantite-${n}"]`).fill(String(q));
  };
  await appareil(1, "Lampe", 10, 5, 2)();
  await page.getByRole("button", { name: "Ajouter un appareil" }).click();
  await appareil(2, "Box", 12, 24, 1)();
  await page.locator('[data-appareil="2"]').getByLabel("Sur prise (230 V, par onduleur)").check();
  await page.getByLabel("Région").selectOption("nord");
  await page.getByLabel("Saison").selectOption("hiver");
  await page.getByLabel("Type de batterie").selectOption("lithium");
  await page.getByLabel("Jours d'autonomie voulus").fill("3");
  await calculer();
  const solaire = page.locator('[data-resultat="solaire"]');
  await solaire.locator('[data-chiffre="puissance_crete"]').getByText("355 Wc").waitFor();
  assert.equal(await valeurDe(solaire.locator('[data-chiffre="batterie_wh"] dd')), 1575);
  assert.equal(await valeurDe(solaire.locator('[data-chiffre="batterie_ah"] dd')), 131.3);
  assert.equal(await solaire.locator("[data-formules] li").count(), 5);
  assert.deepEqual(await solaire.locator("[data-hypothese]").evaluateAll((l) => l.map((e) => e.dataset.hypothese)),
    ["ensoleillement", "rendement-onduleur", "rendement-installation", "profondeur-lithium"]);
  await solaire.locator('[data-hypothese="ensoleillement"]').getByText("PVGIS, ensoleillement mensuel de sept villes de France, section 2", { exact: false }).waitFor();
  await capture("calculs-solaire");

  // A region without its sunshine yet asks for a figure; a figure typed in is marked as entered.
  await page.getByLabel("Région").selectOption("ouest");
  await page.getByText("L'ensoleillement de cette région n'est pas encore dans Tarvik : saisissez-le.").waitFor();
  await calculer();
  await alerte().filter({ hasText: "saisissez l'ensoleillement" }).waitFor();
  await page.getByLabel("Ensoleillement saisi (kWh/m² par jour)").fill("2.5");
  await page.locator('input[name="heures-1"]').fill("25");
  await calculer();
  await alerte().filter({ hasText: /Lampe.*puissance, quantité et heures \(de 0 à 24\) doivent être positives/ }).waitFor();
  await page.locator('input[name="heures-1"]').fill("5");
  await calculer();
  await solaire.locator('[data-hypothese="ensoleillement"]').getByText("valeur saisie").waitFor();
});

test("kitchen garden in France: the month's calendar, the area and the toxic plants sheet", async () => {
  await aller("potager");
  await titre().filter({ hasText: "Potager" }).waitFor();
  await page.getByLabel("Zone climatique").selectOption("nord-ouest");
  await page.locator('select[name="mois"]').selectOption("3");
  await page.getByRole("button", { name: "Afficher le calendrier" }).click();
  const calendrier = page.locator('[data-calendrier="fr"]');
  await calendrier.getByRole("heading", { name: "Mars — Nord-Ouest océanique" }).waitFor();
  const lignes = (op) => calendrier.locator(`[data-operation="${op}"] tbody tr`);
  assert.deepEqual([await lignes("semer").count(), await lignes("planter").count(), await lignes("recolter").count()], [6, 32, 27]);
  await lignes("semer").filter({ hasText: "Radis frais" }).first().getByText("semaine 10 (Mars)", { exact: false }).waitFor();
  await calendrier.locator('[data-hypothese="semaines-en-mois"]').waitFor();
  await page.locator("[data-plantes-toxiques]").getByRole("heading", { name: "Plantes toxiques et confusions dangereuses" }).waitFor();
  assert.equal(await page.locator("[data-confusion]").count(), 9);
  await capture("potager");

  // On paper: the calendar without the menu and the forms.
  await page.emulateMedia({ media: "print" });
  try {
    assert.ok(await calendrier.isVisible());
    for (const cache of ["nav", "form"]) assert.ok(!(await page.locator(cache).first().isVisible()), cache + " is hidden on paper");
  } finally {
    await page.emulateMedia({ media: "screen" });
  }

  // A zone with no open source shows no calendar, and says why.
  await page.getByLabel("Zone climatique").selectOption("sud");
  await page.getByRole("button", { name: "Afficher le calendrier" }).click();
  await calendrier.locator("[data-message]").filter({ hasText: "Aucune source ouverte et réutilisable" }).waitFor();
  assert.equal(await calendrier.locator("table").count(), 0);
  // The yields are not in the embedded base: the area card says so in the core's words, with no form to fill.
  const surface = page.locator('[data-surface="indisponible"]');
  await surface.locator("[data-message]").filter({ hasText: "Les rendements de la base Pépinière-Mesclun ne sont pas encore importés dans Tarvik." }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Estimer la surface" }).count(), 0);
});

test("territory in France: the département", async () => {
  await aller("territoire");
  await titre().filter({ hasText: "Territoire" }).waitFor();
  await page.getByRole("heading", { name: "Territoire actuel : France" }).waitFor();
  await page.locator('li[data-numero="samu"] strong.numero').filter({ hasText: "15" }).waitFor();
  await page.getByLabel("Département").selectOption("69");
  await page.getByRole("button", { name: "Enregistrer le territoire" }).click();
  await page.getByText("Territoire enregistré.").waitFor();
  await aller("etat");
  // Every first step done: the home page no longer shows them.
  await page.locator("[data-prioritaires]").waitFor();
  assert.equal(await page.locator("[data-premiers-pas]").count(), 0);
  await aller("territoire");
  assert.equal(await page.getByLabel("Département").inputValue(), "69");
  await capture("territoire");
  assert.deepEqual(erreursPage, []);
});

test("settings", async () => {
  await aller("parametres");
  const seuil = page.getByLabel("Prévenir avant une péremption (jours)");
  await seuil.fill("21");
  await page.getByRole("button", { name: "Enregistrer" }).first().click();
  await page.getByText("Réglages enregistrés.").waitFor();
  await aller("etat");
  await aller("parametres");
  assert.equal(await seuil.inputValue(), "21");
  // The lock and the encryption figures, moved here from the home page.
  await page.locator('[data-protection="code"]').filter({ hasText: "Oui" }).waitFor();
  await page.locator('[data-protection="foyer_chiffre"]').filter({ hasText: "Oui" }).waitFor();
  assert.equal(await page.getByText(/code de contrainte est défini|Aucun code de contrainte/).count(), 0,
    "whether a duress code is set is said only after the lock code was given");
  await capture("parametres");

  // The encrypted backup: the phrase is asked twice and needs 10 characters.
  const securite = page.locator('section[aria-labelledby="securite"]');
  const creer = securite.getByRole("button", { name: "Créer la sauvegarde" });
  await securite.getByLabel("Phrase de passe de la sauvegarde").fill("court");
  assert.ok(await creer.isDisabled());
  await securite.getByLabel("Phrase de passe de la sauvegarde").fill("une phrase de passe sûre");
  await securite.getByLabel("Confirmez la phrase de passe").fill("une phrase de passe sure");
  await creer.click();
  await securite.getByText("Les deux phrases de passe diffèrent.").waitFor();
  await securite.getByLabel("Confirmez la phrase de passe").fill("une phrase de passe sûre");
  await creer.click();
  const ecrite = securite.getByText(/^Sauvegarde écrite : /);
  await ecrite.waitFor({ timeout: 60_000 });
  const chemin = /^Sauvegarde écrite : (.+\.tarvik) \(/.exec(await ecrite.textContent())[1];
  assert.ok(readFileSync(chemin).length > 0);
  assert.notEqual(await securite.locator("[data-derniere-sauvegarde]").getAttribute("data-derniere-sauvegarde"), "");

  // A backup file opened with the application waits in the restore form;
  // a wrong phrase is refused in the core's words, and nothing is replaced.
  await aller("etat");
  serveur.stdin.write(`ouvrir file://${encodeURI(chemin)}\n`);
  const ouverte = securite.locator("[data-archive-ouverte]");
  await ouverte.waitFor();
  assert.match(await ouverte.textContent(), /Fichier ouvert avec Tarvik : tarvik-sauvegarde-[\d-]+\.tarvik$/);
  await securite.getByLabel("Phrase de passe de ce fichier").fill("pas la bonne phrase");
  await securite.getByRole("button", { name: "Restaurer" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Restaurer" }).click();
  await securite.getByText("Phrase de passe incorrecte, ou fichier endommagé.").waitFor({ timeout: 60_000 });
  await capture("parametres-sauvegarde");
  // A GPX file cannot be imported by this version: it says so under the file's name.
  serveur.stdin.write("ouvrir file:///tmp/Sortie%20du%20dimanche.gpx\n");
  const message = page.locator("[data-ouverture-message]");
  await message.getByText("« Sortie du dimanche.gpx » n'a pas pu être ouvert").waitFor();
  await message.getByText("L'import de fichiers GPX n'est pas disponible dans cette version.").waitFor();
  await message.getByRole("button", { name: "Fermer" }).click();
  await message.waitFor({ state: "detached" });
  const membres = await page.evaluate(() => window.tarvik.invoke("membres", {}));
  assert.ok(membres.some((m) => m.prenom === "Alicia"), "the household is still there");
});

// The colour a person sees at one point of the window: a one-pixel
// screenshot, whose single row holds the colour whatever its PNG filter.
async function couleur(x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  assert.equal(png[24], 8, "8 bits per channel");
  const donnees = [];
  for (let o = 8; o < png.length; o += 12 + png.readUInt32BE(o))
    if (png.toString("ascii", o + 4, o + 8) === "IDAT") donnees.push(png.subarray(o + 8, o + 8 + png.readUInt32BE(o)));
  return [...inflateSync(Buffer.concat(donnees)).subarray(1, 4)];
}

test("device settings: the night display turns the window red at its strength; the clock settings are kept, not offered", async () => {
  // Clock settings saved earlier stay as they are through the page's saves.
  const appareil = () => page.evaluate(() => window.tarvik.invoke("lire_appareil", {}));
  const avant = await appareil();
  await page.evaluate((r) => window.tarvik.invoke("enregistrer_appareil", { valeur: { ...r, horloge: "groupe-date-heure", horloge_utc: true } }), avant);
  await aller("appareil");
  await titre().filter({ hasText: "Réglages de l'appareil" }).waitFor();
  await page.getByLabel("Taille du texte (%)").waitFor();
  assert.equal(await page.locator('[name="horloge"], [name="horloge_utc"]').count(), 0, "no clock is shown anywhere yet");
  // The page's background, below the form.
  const fond = () => couleur(1340, 845);
  const [r0, v0, b0] = await fond();
  assert.ok(r0 > 200 && v0 > 200 && b0 > 200, `a light background: ${[r0, v0, b0]}`);

  const enregistrer = async () => {
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByText("Réglages de l'appareil enregistrés.").waitFor();
  };
  await page.getByLabel("Mode nuit (filtre rouge)").check();
  await page.getByLabel("Force du filtre rouge (%)").fill("100");
  await enregistrer();
  const [r1, v1, b1] = await fond();
  assert.ok(r1 > 200 && v1 < 8 && b1 < 8, `only red is left: ${[r1, v1, b1]}`);
  await capture("appareil-nuit");
  // Half the strength takes half the green and blue away.
  await page.getByLabel("Force du filtre rouge (%)").fill("50");
  await enregistrer();
  const [r2, v2, b2] = await fond();
  assert.equal(r2, r0);
  assert.ok(Math.abs(v2 - v0 / 2) <= 3 && Math.abs(b2 - b0 / 2) <= 3, `half the green and blue: ${[r2, v2, b2]} from ${[r0, v0, b0]}`);
  // A new start of the window opens at night too, the lock screen first.
  await page.reload();
  await titre().filter({ hasText: "Tarvik est verrouillé" }).waitFor();
  assert.deepEqual(await fond(), [r2, v2, b2]);
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByRole("button", { name: "Déverrouiller" }).click();
  await titre().filter({ hasText: "État" }).waitFor();

  await aller("appareil");
  await page.getByLabel("Mode nuit (filtre rouge)").uncheck();
  await enregistrer();
  assert.deepEqual(await fond(), [r0, v0, b0]);
  const apres = await appareil();
  assert.deepEqual([apres.horloge, apres.horloge_utc, apres.nuit, apres.intensite_nuit], ["groupe-date-heure", true, false, 50]);
  await page.evaluate((r) => window.tarvik.invoke("enregistrer_appareil", { valeur: r }), avant);
  await aller("etat");
});

// The text size of the device settings, through its page.
async function tailleTexte(pourcent) {
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill(String(pourcent));
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Réglages de l'appareil enregistrés.").waitFor();
}

// Every entry of the menu from the foot of the page before: reachable
// without moving the page, the page opened at its top and its title, no
// sideways scroll, at least 600 px of content, the crisis button in view.
async function parcourirMenu(prefixe) {
  const entrees = await page.locator("#menu-principal button[data-page]").evaluateAll((l) => l.map((b) => [b.dataset.page, b.textContent.trim()]));
  assert.ok(entrees.length >= 20, "the menu's entries: " + entrees.length);
  const taille = page.viewportSize();
  for (const [nom, libelle] of entrees) {
    // The page before has loaded what it shows, and is left at its foot.
    await page.locator(".progression .roue").waitFor({ state: "detached" });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    const yAvant = await page.evaluate(() => window.scrollY);
    // A pointer's click: the driver's own scrolling into view moves a page
    // under a sticky bar, which a person's click does not.
    if (!(await entreeMenu(nom).isVisible())) {
      const b = await boutonMenu().boundingBox();
      await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    }
    await entreeMenu(nom).scrollIntoViewIfNeeded();
    assert.equal(await page.evaluate(() => window.scrollY), yAvant, "the menu scrolls on its own: " + nom);
    const boite = await entreeMenu(nom).boundingBox();
    assert.ok(boite.y >= 0 && boite.y + boite.height <= taille.height + 1, "in view: " + nom);
    await entreeMenu(nom).click();
    await verifierArrivee(libelle);
    const mesures = await page.evaluate(() => {
      const largeur = document.documentElement.clientWidth;
      // The innermost elements past the right edge, to name in a failure.
      const dehors = [...document.body.querySelectorAll("*")]
        .filter((e) => e.getBoundingClientRect().right > largeur + 1 && ![...e.children].some((c) => c.getBoundingClientRect().right > largeur + 1))
        .slice(0, 3)
        .map((e) => `<${e.tagName.toLowerCase()} class="${e.className}"> ${e.textContent.trim().slice(0, 40)}`);
      return {
        deborde: document.documentElement.scrollWidth - largeur,
        dehors,
        contenu: document.getElementById("contenu").getBoundingClientRect().width,
      };
    });
    assert.equal(mesures.deborde, 0, `no sideways scroll on ${nom}: ${mesures.dehors.join("; ")}`);
    assert.ok(mesures.contenu >= 600, `${mesures.contenu} px of content on ${nom}`);
    const urgence = await page.getByRole("button", { name: "Urgence" }).boundingBox();
    assert.ok(urgence && urgence.y >= 0 && urgence.x + urgence.width <= taille.width, "the crisis button in view on " + nom);
    if (prefixe) await capture(`${prefixe}-${nom}`);
  }
}

test("small windows: at 1000 x 680 and at 200 % text the menu folds, every entry is in reach and every page fits", async () => {
  // Wide: the menu column stays while the page scrolls, and scrolls on its own.
  await parcourirMenu(null);
  await aller("potager");
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const barre = await page.locator("header.barre").boundingBox();
  assert.ok(Math.abs((await page.locator("#menu-principal").boundingBox()).y - barre.height) < 1, "the menu stays under the bar");

  await page.setViewportSize({ width: 1000, height: 680 });
  await boutonMenu().waitFor();
  // Folded, the menu opens over the page and Escape closes it.
  await boutonMenu().click();
  await entreeMenu("stocks").waitFor();
  await page.keyboard.press("Escape");
  await entreeMenu("stocks").waitFor({ state: "hidden" });
  assert.ok(await boutonMenu().evaluate((b) => b === document.activeElement && b.getAttribute("aria-expanded") === "false"));
  await parcourirMenu("1000x680");

  await tailleTexte(200);
  // At large text the confirmation is a row of the bar: let go first, as its
  // leaving shortens the page under the measure.
  await page.keyboard.press("Escape");
  await page.locator("[data-annonce-barre]").waitFor({ state: "detached" });
  await parcourirMenu("1000x680-texte-200");
  // Large text folds the menu in a wide window too.
  await page.setViewportSize({ width: 1360, height: 860 });
  await boutonMenu().waitFor();
  await tailleTexte(100);
  await boutonMenu().waitFor({ state: "detached" });
  await aller("etat");
});

// Every page of the menu and the English title it opens on.
const PAGES_EN = [
  ["etat", "Status"],
  ["urgence", "Emergency"],
  ["membres", "Household members"],
  ["habitations", "Places and rooms"],
  ["equipement", "Equipment of places"],
  ["stocks", "Stocks"],
  ["cave", "Wine cellar"],
  ["entretien", "Upkeep and car"],
  ["revues", "Reviews"],
  ["reglages_objets", "Object settings"],
  ["sacs", "bags"],
  ["preparation", "Preparedness"],
  ["reactions", "Reaction sheet"],
  ["plans_crise", "Crisis plans"],
  ["plan_familial", "Family plan"],
  ["premiers_secours", "First aid"],
  ["encyclopedie", /^Encyclopa?edia$/],
  ["bibliotheque", "Library"],
  ["assistant", "Assistant"],
  ["calculs", "Calculators"],
  ["notifications", "Notifications"],
  ["potager", /^(Kitchen|Vegetable) garden$/],
  ["territoire", "Territory"],
  ["parametres", "Settings"],
  ["papiers", "Papers"],
  ["carnet", "Logbook"],
  ["journal", "Household journal"],
  ["packs", "Data packs"],
  ["mises_a_jour", "Updates"],
];

test("device language set to English turns the pages to English", async () => {
  await aller("appareil");
  await capture("appareil");
  await page.getByLabel("Langue").selectOption("en");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Device settings saved.").waitFor();
  await titre().filter({ hasText: "Device settings" }).waitFor();
  await capture("appareil-en");
  for (const [nom, entete] of PAGES_EN) {
    await aller(nom);
    await titre().filter({ hasText: entete }).waitFor();
    await capture(nom + "-en");
  }
  // The same pages in American English, the French household's language
  // coming from a system locale of the United States.
  const lancerAvecLocale = async (locale) => {
    await page.evaluate((l) => (l ? sessionStorage.setItem("essai-locale", l) : sessionStorage.removeItem("essai-locale")), locale);
    await page.reload();
    await page.getByLabel("Lock code").fill(CODE);
    await page.getByRole("button", { name: "Unlock" }).click();
    await titre().filter({ hasText: "Status" }).waitFor();
  };
  await lancerAvecLocale("en-US");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "en-US");
  for (const [nom, entete] of PAGES_EN) {
    await aller(nom);
    await titre().filter({ hasText: entete }).waitFor();
    await capture(nom + "-en-us");
  }
  // An upkeep finding's dates, written day first by the core for a French
  // household, read month first on an American page.
  const ramonage = (modifier) =>
    page.evaluate(async (modifier) => {
      const h = (await window.tarvik.invoke("habitations", {})).find((l) => l.nom === "Maison de Lyon");
      const avant = { chauffage_combustion: h.chauffage_combustion, foyer_chauffage: h.foyer_chauffage, ramonage_le: h.ramonage_le };
      await window.tarvik.invoke("enregistrer_habitation", { habitation: { ...h, ...(modifier ?? {}) } });
      return avant;
    }, modifier);
  const avantRamonage = await ramonage({ chauffage_combustion: true, foyer_chauffage: "ouvert", ramonage_le: "2024-03-15" });
  await aller("preparation");
  await page.locator('[data-remarque="ramonage"]').getByText("Chimney sweep overdue since 03/15/2025 (last on 03/15/2024)", { exact: false }).waitFor();
  await ramonage(avantRamonage);
  await lancerAvecLocale(null);
  assert.equal(await page.evaluate(() => document.documentElement.lang), "en-GB");
  await aller("membres");
  await page.locator('li[data-membre="Alicia"]').getByText("Adult").waitFor();
  // The core's French-only texts in English: a task of the French catalogue, France's emergency numbers.
  await aller("preparation");
  await page.locator('[data-bloc="socle"] [data-tache="kit"]').getByText("Put together an emergency kit to last 72 hours", { exact: false }).waitFor();
  // Scenario titles, their reasons, the instructions and the findings the core writes in French, in English.
  await page.locator('[data-bloc="inondation"]').getByRole("heading", { name: "Flood" }).waitFor();
  await page.locator('li[data-scenario="chaleur"]').getByText("the one of August 2003 caused nearly 15,000 deaths", { exact: false }).waitFor();
  await page.locator('[data-bloc="socle"]').getByText("Advice during and after the crisis").click();
  await page.locator('[data-bloc="socle"] ol.consignes').getByText("Listen to the radio and follow the authorities' instructions").waitFor();
  await page.locator('[data-remarque="plan-base-arriere"]').getByText("No fallback base in the family plan", { exact: false }).waitFor();
  await capture("preparation-consignes-en");
  await aller("urgence");
  await page.locator('button[data-risque="inondation"]').filter({ hasText: /^Flood$/ }).waitFor();
  await capture("urgence-risques-en");
  await aller("territoire");
  await page.locator('li[data-numero="samu"]').getByText("SAMU (emergency medical service)").waitFor();
  await page.locator('li[data-numero="sms"]').getByText("Deaf, hard of hearing").waitFor();
  // A reaction sheet and a crisis plan of the French household: the core's
  // French priorities, guides and questions, in English.
  await aller("reactions");
  await page.locator('select[name="scenario"]').selectOption("socle");
  await page.getByLabel("Leave right now, with the ready bags").check();
  await page.getByRole("button", { name: "Prepare the sheet" }).click();
  await page.getByText("Sheet prepared for this decision.").waitFor();
  const ficheEn = page.locator("[data-fiche-reaction]");
  await ficheEn.locator('[data-priorite="surete"]').getByText("Leave safely — with the ready grab bags, go to « Devant l'église », on foot").waitFor();
  await ficheEn.locator('[data-priorite="prevenir"]').getByText("tell Mamie Jeanne (0611223344) where you are going", { exact: false }).waitFor();
  // The catalogue's own object and room names in English; the lamps' typed names are not the sheet's.
  const lampes = ficheEn.locator('[data-objet-utile="lampe-frontale"]');
  await lampes.locator("th").filter({ hasText: /^Headlamp/ }).waitFor();
  await lampes.locator("td").filter({ hasText: /^Lounge \(ground floor\) \(×\d+\); grab bag of Alicia \(×1\)$/ }).waitFor();
  await capture("reactions-partir-en");
  await page.locator('select[name="scenario"]').selectOption("inondation");
  await page.getByLabel("Stay put, sheltering at home").check();
  await page.getByRole("button", { name: "Prepare the sheet" }).click();
  await ficheEn.locator('[data-priorite="tenir"]').getByText("Hold out at home", { exact: false }).waitFor();
  await capture("reactions-rester-en");
  // The writing aids' refusals, which the core words in the French household's language, in English.
  await page.getByRole("button", { name: "Write the actions to take" }).click();
  await page.locator('[data-redaction="gestes"]').getByRole("alert").filter({ hasText: "No writing model fits this device: install the AI Assistant pack" }).waitFor();
  await capture("reactions-gestes-refus-en");
  await aller("carnet");
  await page.getByRole("button", { name: "Summarise the notes shown" }).click();
  await page.locator('[data-redaction="point"]').getByRole("alert").filter({ hasText: "No writing model fits this device" }).waitFor();
  await page.getByRole("button", { name: "Write a note" }).click();
  await page.locator("[data-sans-assistant]").getByText("The writing assistant is not installed on this device").waitFor();
  await capture("carnet-redaction-en");
  await page.getByRole("button", { name: "Cancel" }).click();
  await aller("plans_crise");
  await page.getByRole("button", { name: "Open the plan Common core" }).click();
  const planEn = page.locator('[data-plan-ouvert="socle"]');
  await planEn.getByText("Depending on the alert: take shelter in the chosen room", { exact: false }).waitFor();
  await planEn.getByLabel("Which way to go if the main route is blocked?").waitFor();
  await capture("plans-crise-ouvert-en");
  // France's first-aid guide in English, every sheet opened and read for
  // French; its figures as the French says them.
  await aller("premiers_secours");
  await page.locator(".sommaire").getByRole("button", { name: "Cardiac arrest" }).click();
  const arret = page.locator('[data-fiche-secours="arret-cardiaque"]');
  await arret.getByText("If you know how, after 30 compressions, give 2 rescue breaths then resume the compressions at once.").waitFor();
  await capture("premiers-secours-fiche-en");
  const sommaire = page.locator(".sommaire button");
  for (let i = 0; i < (await sommaire.count()); i++) {
    await sommaire.nth(i).click();
    await page.locator("[data-fiche-secours] ol.etapes li").first().waitFor();
    await verifierSansFrancais("premiers-secours-fiche-" + i);
  }
  await page.locator(".sommaire").getByRole("button", { name: "Heavy bleeding" }).click();
  await page.getByRole("button", { name: "Call the emergency services: open the sheet Protect and raise the alarm" }).click();
  await page.locator('[data-fiche-secours="alerter"]').getByText("112: emergency number valid throughout the European Union.").waitFor();
  // The kitchen garden: the toxic plants sheet, a calendar's week ranges.
  await aller("potager");
  const plantes = page.locator("[data-plantes-toxiques]");
  await plantes.getByText("Mushrooms: the signs often begin within 12 hours and the condition can worsen quickly.").waitFor();
  await plantes.locator('[data-confusion="Ail des ours"]').first().getByText("Wild garlic: mistaken for Autumn crocus").waitFor();
  assert.equal(await plantes.locator("blockquote").first().getAttribute("lang"), "fr", "the French passages keep their language");
  await page.locator('select[name="mois"]').selectOption("4");
  await page.getByRole("button", { name: "Show the calendar" }).click();
  const calendrierFr = page.locator('[data-calendrier="fr"]');
  await calendrierFr.getByRole("heading", { name: "April — Oceanic north-west" }).waitFor();
  assert.match(await calendrierFr.locator('[data-operation="semer"] tbody td').nth(1).textContent(), /^weeks? \d+/);
  await capture("potager-calendrier-en");

  // British wording from the fr-FR locale until the household's territory
  // says otherwise: the event `territoire` turns it American at once.
  const menuSacs = page.locator('nav button[data-page="sacs"]');
  assert.equal(await menuSacs.textContent(), "Grab bags");
  // Dates are read day first in British English.
  await aller("stocks");
  await page.getByRole("button", { name: "Edit — Riz" }).click();
  const peremption = page.getByRole("form", { name: "Edit: Riz" }).getByLabel("Expiry date");
  assert.equal(await peremption.inputValue(), jourLu(10));
  await taper(peremption, "30062027");
  assert.equal(await luSous(peremption), "Understood: Wednesday, 30 June 2027.");
  await taper(peremption, "6/30/2027");
  assert.equal(await luSous(peremption), "Date not understood: write the day, month and year, for example 30/06/2027 or 30062027.");
  await page.getByRole("button", { name: "Cancel" }).click();
  // The United Kingdom chosen on the territory page: a council needs its nation, in the core's words.
  await aller("territoire");
  await page.getByLabel("United Kingdom").check();
  await page.getByLabel("Council").fill("City of Edinburgh");
  await page.getByRole("button", { name: "Save the territory" }).click();
  await alerte().filter({ hasText: "choose the nation before the council" }).waitFor();
  await page.locator('select[name="nation"]').selectOption({ label: "Scotland" });
  await page.getByRole("button", { name: "Save the territory" }).click();
  await page.getByText("Territory saved.").waitFor();
  await page.getByRole("heading", { name: "Current territory: United Kingdom" }).waitFor();
  await page.locator('li[data-numero="nhs111"] strong.numero').filter({ hasText: "111" }).waitFor();
  await page.locator('li[data-numero="nhs111"]').getByText("England, Scotland and Wales").waitFor();
  // Entries made under France are reported until the report is closed.
  const rapport = page.locator("[data-rapport]");
  await rapport.getByRole("heading", { name: "Entries still following France" }).waitFor();
  await capture("territoire-uk");
  await rapport.getByRole("button", { name: "Close this report" }).click();
  await page.getByText("Report closed.").waitFor();
  await rapport.waitFor({ state: "detached" });
  assert.equal(await menuSacs.textContent(), "Grab bags");

  // The United States: American wording at once, through the event `territoire`.
  await page.getByLabel("United States").check();
  await page.locator('select[name="etat"]').selectOption("OR");
  await page.getByLabel("County").fill("Lane");
  await page.getByRole("button", { name: "Save the territory" }).click();
  await page.getByText("Territory saved.").waitFor();
  await menuSacs.filter({ hasText: "Go-bags" }).waitFor();
  await page.getByText("Your household's country chooses the guidance").waitFor();
  assert.equal(await page.locator("[data-subdivision]").textContent(), "Oregon (OR)");
  await capture("territoire-us");
  await aller("premiers_secours");
  await page.locator("[data-sans-guide]").filter({ hasText: "not available for your territory" }).waitFor();
  await aller("preparation");
  await page.getByRole("heading", { name: /^Findings \(\d+\)$/ }).waitFor();
  await page.locator('[data-bloc="socle"]').getByRole("heading", { name: "Common core" }).waitFor();
  await capture("preparation-us");
  await aller("notifications");
  await page.getByRole("heading", { name: /^To deal with \(\d+\)$/ }).waitFor();
  assert.equal(await page.locator("main").getByText(/\b(alertes|notifications|priorites|modes|recurrences)\.[\w-]/).count(), 0);
  await page.getByLabel("Page to open").waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Add a reminder" }).click();
  assert.ok((await page.getByLabel("Page to open").locator("option").allTextContents()).includes("Go-bags"));
  await page.getByRole("button", { name: "Cancel" }).click();
  await capture("notifications-us");
  await aller("stocks");
  await page.locator('li[data-du="Riz"]').getByText(`(${jourLu(10, true)})`).waitFor();
  // In American English the month comes first, typed as shown.
  await page.getByRole("button", { name: "Edit — Riz" }).click();
  assert.equal(await peremption.inputValue(), jourLu(10, true));
  for (const tape of ["6/30/2027", "06302027", "2027-06-30"]) {
    await taper(peremption, tape);
    assert.equal(await luSous(peremption), "Understood: Wednesday, June 30, 2027.", tape);
  }
  await taper(peremption, "30/06/2027");
  assert.equal(await luSous(peremption), "Date not understood: write the month, day and year, for example 06/30/2027 or 06302027.");
  await capture("date-us");
  await page.getByRole("button", { name: "Cancel" }).click();
});

test("kitchen garden and the knives law follow the territory", async () => {
  const appeler = (nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a), [nom, args]);
  const menuSacs = page.locator('nav button[data-page="sacs"]');
  // The United States (Oregon, from the previous step). The shopping list has no US reference list: it says so.
  await aller("calculs");
  await page.getByLabel("Shopping list").check();
  await page.getByRole("button", { name: "Calculate" }).click();
  await page.locator('[data-resultat="courses"] [data-sans-liste]').filter({ hasText: "it is not available for your territory" }).waitFor();
  assert.equal(await page.locator('[data-resultat="courses"] li').filter({ hasText: "Lampe de poche" }).count(), 0);
  // The garden: a zone from a ZIP code, then the month.
  await aller("potager");
  await titre().filter({ hasText: "Vegetable garden" }).waitFor();
  assert.equal(await page.locator('select[name="etat"]').inputValue(), "OR");
  await page.getByLabel("ZIP code").fill("abc");
  await page.getByRole("button", { name: "Find the zone" }).click();
  await alerte().filter({ hasText: "ZIP code not in the USDA hardiness zone list: choose your zone." }).waitFor();
  await page.getByLabel("ZIP code").fill("97401");
  await page.getByRole("button", { name: "Find the zone" }).click();
  await page.locator("[data-zone-trouvee]").getByText("Zone 8b (15 to 20 °F) for ZIP code 97401", { exact: false }).waitFor();
  assert.equal(await page.getByLabel("Hardiness zone").inputValue(), "8b");
  await page.locator('select[name="mois"]').selectOption("4");
  await page.getByRole("button", { name: "Show the calendar" }).click();
  const calendrier = page.locator('[data-calendrier="us"]');
  await calendrier.getByRole("heading", { name: "April — OR, zone 8b" }).waitFor();
  // This version has no freeze dates: said before and after the choice, and no retrieval date is shown.
  const sansGels = "This version of Tarvik has no table of freeze dates by state and hardiness zone";
  await page.locator("[data-sans-gels]").filter({ hasText: sansGels }).waitFor();
  await calendrier.locator("[data-message]").filter({ hasText: sansGels }).waitFor();
  assert.equal(await page.getByText("No NOAA station").count(), 0);
  assert.equal(await page.getByText("freeze dates retrieved on").count(), 0);
  await calendrier.getByText("Medium heat-tolerant (good for summer planting)").waitFor();
  await page.locator("[data-plantes-toxiques]").getByText("1-800-222-1222", { exact: false }).first().waitFor();
  await capture("potager-us");
  // The knives law is the United Kingdom's only.
  await aller("sacs");
  await page.getByRole("heading", { name: "Summary" }).waitFor();
  assert.equal(await page.locator("[data-loi]").count(), 0);

  // England: the law on carrying a knife next to the bags, and on the territory page.
  await appeler("choisir_territoire", { id: "uk", etat: "ENG", comte: null, langue: "en" });
  await menuSacs.filter({ hasText: "Grab bags" }).waitFor();
  const loi = page.locator('[data-loi="couteaux"]');
  await loi.getByRole("heading", { name: "The law on carrying a knife in your grab bag" }).waitFor();
  await loi.getByRole("heading", { name: /^England and Wales — Carrying a knife/ }).waitFor();
  await loi.locator("[data-absence]").filter({ hasText: "has not been verified in Tarvik yet" }).waitFor();
  await loi.getByText("nothing can be concluded from it about the law", { exact: false }).first().waitFor();
  assert.equal(await loi.locator("li.adresse").count(), 0, "no address that no source gives");
  await loi.locator("[data-avertissement]").filter({ hasText: "This is information, not legal advice." }).waitFor();
  await capture("sacs-loi-uk");
  await aller("territoire");
  await page.locator('[data-loi="couteaux"] [data-sujet="couteaux_port"]').waitFor();
  await aller("potager");
  await titre().filter({ hasText: "Kitchen garden" }).waitFor();
  await page.locator('[data-potager="uk"] [data-message]').filter({ hasText: "Tarvik shows no sowing and planting calendar for the United Kingdom" }).waitFor();
  await page.locator("[data-plantes-toxiques]").getByText("Call 999 or go to A&E", { exact: false }).waitFor();
  await capture("potager-uk");
  // The UK guides count food in days to keep, not in kcal: the stocks and the
  // calculators give those days and why, never "no member" or a need of 0 kcal.
  await aller("stocks");
  const vivres = page.locator("[data-nourriture-en-jours]");
  await vivres.filter({ hasText: "Non-perishable food to keep at home: 3 days" }).waitFor();
  await page.getByText("The UK guides count food in days, not in kcal.", { exact: false }).first().waitFor();
  assert.equal(await page.getByText("No member recorded").count(), 0);
  assert.equal(await page.locator('[data-chiffre="kcal_par_jour"]').textContent(), "need: not counted in kcal");
  await capture("stocks-uk");
  await aller("etat");
  await vivres.filter({ hasText: "3 days" }).waitFor();
  assert.equal(await page.getByText("No member recorded").count(), 0);
  await aller("calculs");
  await page.getByRole("radio", { name: "Water and food needs and autonomy", exact: true }).check();
  await page.getByRole("button", { name: "Calculate" }).click();
  const besoinsUk = page.locator('[data-resultat="besoins"]');
  await besoinsUk.locator('[data-chiffre="nourriture"] [data-nourriture-en-jours]').filter({ hasText: "3 days" }).waitFor();
  await besoinsUk.locator('[data-chiffre="nourriture"]').getByText("so food needs are not calculated in kcal for the UK", { exact: false }).waitFor();
  assert.equal(await besoinsUk.getByRole("columnheader", { name: "Energy a day" }).count(), 0);
  await capture("calculs-uk");

  // No nation yet: the law asks for one.
  await appeler("choisir_territoire", { id: "uk", etat: null, comte: null, langue: "en" });
  await aller("sacs");
  await page.locator("[data-nation-a-choisir]").waitFor();
  assert.equal(await page.locator("[data-sujet]").count(), 0);

  await appeler("choisir_territoire", { id: "us", etat: "OR", comte: "Lane", langue: "en" });
  await menuSacs.filter({ hasText: "Go-bags" }).waitFor();
  await page.locator("[data-loi]").waitFor({ state: "detached" });
  assert.deepEqual(erreursPage, []);
});

test("a new start asks for the code and reopens the data", async () => {
  await redemarrer();
  await titre().filter({ hasText: "Tarvik is locked" }).waitFor();
  await capture("deverrouillage-en");
  // Locked: the household's data stay closed to the pages' commands.
  const refus = await page.evaluate(() => window.tarvik.invoke("membres", {}).then(() => "", (e) => e));
  // (the core has this sentence in French only)
  assert.equal(refus, "Données personnelles verrouillées : déverrouillez Tarvik.");
  await page.getByLabel("Lock code").fill(CODE);
  await page.getByRole("button", { name: "Unlock" }).click();
  await titre().filter({ hasText: "Status" }).waitFor();
  await aller("membres");
  await page.locator('li[data-membre="Alicia"]').waitFor();
  // The reopened household's territory still chooses the wording.
  const menuSacs = page.locator('nav button[data-page="sacs"]');
  await menuSacs.filter({ hasText: "Go-bags" }).waitFor();
  const territoire = await page.evaluate(() => window.tarvik.invoke("choisir_territoire", { id: "uk" }));
  assert.equal(territoire.unites, "britannique");
  await menuSacs.filter({ hasText: "Grab bags" }).waitFor();
});

test("unlocking: wrong codes wait, the duress code erases", async () => {
  await redemarrer();
  // Each attempt once the previous one has answered (the field is then emptied).
  const saisir = async (code) => {
    await page.locator("form button[type=submit]:not([disabled])").waitFor();
    await page.getByLabel("Lock code").fill(code);
    await page.getByRole("button", { name: "Unlock" }).click();
  };
  await saisir("pas le bon code");
  await alerte().filter({ hasText: "Wrong code." }).waitFor();
  await saisir("toujours pas");
  await saisir("encore faux");
  await page.getByText(/You can try again in \d+ s\./).waitFor();
  await capture("deverrouillage-attente");
  // During the wait even the right code is refused.
  await saisir(CODE);
  await page.getByText(/You can try again in \d+ s\./).waitFor();
  assert.ok((await page.evaluate(() => window.tarvik.invoke("etat_verrou", {}))).attente_s > 0);

  // The duress code works during a wait, and the program comes back as on
  // its first day, without a word about what happened.
  await saisir(CONTRAINTE);
  await page.getByRole("button", { name: /Set the code|Définir le code/ }).waitFor();
  const verrou = await page.evaluate(() => window.tarvik.invoke("etat_verrou", {}));
  assert.deepEqual(verrou, { actif: false, contrainte: false, attente_s: 0, probleme: null });
  assert.deepEqual(erreursPage, []);
});

test("a damaged lock with no vault left offers the erasure and a restore", async () => {
  // A household with a lock code, a member and a backup.
  await page.locator("form button[type=submit]:not([disabled])").first().waitFor();
  const appeler = (nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a), [nom, args]);
  await appeler("definir_code_verrou", { nouveau: CODE });
  await appeler("enregistrer_membre", {
    membre: { prenom: "Noor", categorie: "adulte", traitements: "", allergies: "", notes: "" },
  });
  const sauvegarde = await appeler("creer_sauvegarde", { phrase: "phrase de la sauvegarde", documents: false });
  const archive = readFileSync(sauvegarde.chemin);

  await arreterServeur();
  writeFileSync(join(dossier, "racine", "donnees", "verrou.json"), '{"code": tronqu');
  rmSync(join(dossier, "racine", "donnees", "coffre.json"));
  await demarrerServeur();
  await page.goto(origine + "/");
  await page.getByText(/no code can be checked any more|aucun code ne peut plus être vérifié/).waitFor();
  assert.equal(await page.getByLabel("Lock code").count(), 0, "no code field where no code can be checked");
  await capture("verrou-sans-garant");

  await page.locator('input[name="sauvegarde"]').setInputFiles({ name: "foyer.tarvik", mimeType: "application/octet-stream", buffer: archive });
  await page.locator('input[name="phrase"]').fill("phrase de la sauvegarde");
  await page.locator('input[name="confirmation-restauration"]').fill("EFFACER");
  await page.getByRole("button", { name: /Erase and restore|Effacer et restaurer/ }).click();
  // The restore derives the backup's key and rewrites the data: the slowest
  // command of all under the sanitisers on a busy machine.
  await page.getByRole("button", { name: /Set the code|Définir le code/ }).waitFor({ timeout: 90_000 });
  const membres = await appeler("membres", {});
  assert.deepEqual(membres.map((m) => m.prenom), ["Noor"], "the backup's household is back");
  assert.deepEqual(erreursPage, []);
});
