// A household's first week on the knowledge, papers and crisis pages, in
// Debian's Chromium against the real core (tests/outils/serveur_essai.cpp
// on a fresh data root): the confirmation that leaves on its own, a long
// article read without sideways scrolling and with its footnotes, a
// paper's page opened in view, the printable export named, and the crisis
// screen's hazards of a place with and without its map data. Each state is
// saved as a screenshot at 1000 x 680 and 200 % text and checked with
// axe-core (any serious or critical violation fails).
//
//   node --test tests/ui/semaine_pages_test.mjs   (with TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { arreterServeurEssai, invoquerCoeur, ouvrirChromium, programmePython, verifierAccessibilite } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");

const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures, "TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES must be set");

const CODE = "cheval agrafe 42";
const ATTENTE = 15_000;
// The small window and the large text every state is looked at in.
const PETITE = { width: 1000, height: 680 };

let dossier, serveur, contexte, page, origine;
const erreursPage = [];
const donnees = () => join(dossier, "racine", "donnees");

function portAnnonce(processus) {
  return new Promise((resolve, reject) => {
    let lu = "";
    processus.stdout.on("data", (d) => {
      lu += d;
      const m = /port (\d+)/.exec(lu);
      if (m) resolve(m[1]);
    });
    processus.on("exit", (code) => reject(new Error("the test server stopped: " + code)));
    setTimeout(() => reject(new Error("the test server did not start")), 60_000).unref();
  });
}

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-semaine-"));
  mkdirSync(captures, { recursive: true });
  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison") },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur)}`;
  contexte = await ouvrirChromium(join(dossier, "profil"), { width: 1360, height: 860 });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  page.on("pageerror", (e) => erreursPage.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !/^Failed to load resource: the server responded with a status of 400/.test(m.text()))
      erreursPage.push(m.text());
  });
});

after(async () => {
  await contexte?.close();
  await arreterServeurEssai(serveur);
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  assert.deepEqual(erreursPage, [], "errors of the page");
});


// A whole page from its top, or (`vue`) the window as it stands, once no
// command is under way.
async function capture(nom, { vue = false } = {}) {
  await page.locator(".progression .roue").waitFor({ state: "detached" });
  if (!vue) await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(captures, "semaine-" + nom + ".png"), fullPage: !vue });
  await verifierAccessibilite(page, nom);
}

const entreeMenu = (nom) => page.locator(`nav button[data-page="${nom}"]`);
const boutonMenu = () => page.locator("header.barre button[aria-controls='menu-principal']");
async function aller(nom) {
  if (nom === "urgence") return page.locator("header.barre [data-urgence]").click();
  if (!(await entreeMenu(nom).isVisible())) await boutonMenu().click();
  await entreeMenu(nom).click();
  await page.waitForFunction(() => document.activeElement?.matches("main h1"));
}
const appeler = (nom, args) => invoquerCoeur(page, nom, args);

async function tailleTexte(pourcent) {
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill(String(pourcent));
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
}
// The small window at large text, for what follows.
async function petitEtGrand() {
  await page.setViewportSize(PETITE);
  await boutonMenu().waitFor();
  await tailleTexte(200);
}
async function usuel() {
  await tailleTexte(100);
  await page.setViewportSize({ width: 1360, height: 860 });
  await boutonMenu().waitFor({ state: "hidden" });
}

// Two boxes share some area.
const chevauche = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
// The element's whole box lies in the window.
const dansLaFenetre = (locator) =>
  locator.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.bottom <= window.innerHeight && r.height > 0;
  });
const sansDefilementLateral = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

test("first start", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
});

test("the confirmation leaves on Escape, at the next click or after a few seconds, and covers neither the menu nor, at large text, the page", async () => {
  const annonce = page.locator(".annonce p");
  const ajouter = async (prenom) => {
    await page.getByRole("button", { name: "Ajouter un membre" }).click();
    await page.getByLabel("Prénom").fill(prenom);
    await page.getByLabel("Année de naissance").fill("1980");
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await annonce.filter({ hasText: "Membre enregistré." }).waitFor();
  };
  await aller("membres");
  await ajouter("Alice");
  // Beside the menu, never over one of its entries.
  const boite = await annonce.boundingBox();
  for (const entree of await page.locator("#menu-principal button").all())
    assert.ok(!chevauche(boite, await entree.boundingBox()), "the confirmation covers " + (await entree.textContent()));
  await capture("annonce", { vue: true });
  await page.keyboard.press("Escape");
  await annonce.waitFor({ state: "detached" });

  await ajouter("Bruno");
  await page.locator("main h1").click();
  await annonce.waitFor({ state: "detached" });

  await ajouter("Chloé");
  const depuis = Date.now();
  await annonce.waitFor({ state: "detached", timeout: 12_000 });
  const duree = Date.now() - depuis;
  assert.ok(duree > 3000 && duree < 10_000, `left after ${duree} ms`);

  // At large text it is a row of the bar: the page starts under it.
  await petitEtGrand();
  const rangee = page.locator("[data-annonce-barre]");
  await page.locator(`[data-annonce-barre][data-texte="Réglages de l'appareil enregistrés."]`).waitFor();
  await page.evaluate(() => window.scrollTo(0, 0));
  assert.ok(await page.locator("header.barre [data-annonce-barre]").count(), "a row of the bar");
  const barre = await rangee.boundingBox();
  const contenu = await page.locator("#contenu").boundingBox();
  assert.ok(barre.y + barre.height <= contenu.y + 1, "the confirmation stays out of the page");
  for (const e of await page.locator("#contenu > *").all()) {
    const b = await e.boundingBox();
    if (b) assert.ok(!chevauche(barre, b), "the confirmation covers the page's " + (await e.evaluate((x) => x.tagName)));
  }
  // The live region still says it, once.
  assert.equal(await page.getByRole("status").filter({ hasText: "Réglages de l'appareil enregistrés." }).count(), 1);
  await capture("annonce-200", { vue: true });
  await page.keyboard.press("Escape");
  await rangee.waitFor({ state: "detached" });

  // The row's coming and going moves nothing under the pointer of a scrolled page.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const enregistrer = page.getByRole("button", { name: "Enregistrer" });
  const avant = (await enregistrer.boundingBox()).y;
  await enregistrer.click();
  await rangee.waitFor();
  assert.ok(Math.abs((await enregistrer.boundingBox()).y - avant) <= 1, "the button stays under the pointer");
  await page.keyboard.press("Escape");
  await rangee.waitFor({ state: "detached" });
  assert.ok(Math.abs((await enregistrer.boundingBox()).y - avant) <= 1, "and stays when the row goes");
});

test("a long article: no sideways scroll, its title once, its footnote and sections followed inside it; the found words marked", async () => {
  mkdirSync(join(donnees(), "wikipedia"), { recursive: true });
  const r = spawnSync(programmePython(), [join(ici, "fabrique_articles_longs.py"), join(donnees(), "wikipedia", "articles.zim")], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  await aller("encyclopedie");
  const livre = page.locator('[data-livre="articles.zim"]');
  await livre.getByRole("button", { name: "Indexer le texte" }).click();
  await livre.locator('[data-index="complet"]').waitFor({ timeout: 60_000 });

  // The search comes first, the archives after it.
  const recherche = await page.locator("section[aria-labelledby='encyclopedie-recherche']").boundingBox();
  const archives = await page.locator("section[aria-labelledby='encyclopedie-archives']").boundingBox();
  assert.ok(recherche.y < archives.y, "the search before the archives");
  // The archive's day in words.
  assert.match(await livre.locator(".details").textContent(), /1 février 2026/);
  await capture("encyclopedie-200");

  const champ = page.getByLabel("Titre ou mots");
  await champ.fill("consignes manivelle");
  await champ.press("Enter");
  const textes = page.locator("[data-textes]");
  await textes.getByRole("button", { name: "Radio à manivelle" }).waitFor();
  const marques = await textes.locator(".extrait mark").allTextContents();
  assert.ok(marques.includes("consignes") && marques.includes("manivelle"), "marked: " + marques.join(", "));
  assert.ok(!marques.includes("radio"), "only the words asked for are marked");
  await capture("encyclopedie-textes-200");

  await textes.getByRole("button", { name: "Radio à manivelle" }).click();
  const article = page.locator("article.article");
  await article.locator("h2#encyclopedie-article").filter({ hasText: "Radio à manivelle" }).waitFor();
  // Its title once: the archive's own heading of it is not shown again.
  assert.equal(await article.getByRole("heading", { name: "Radio à manivelle" }).count(), 1);
  // The code line scrolls inside its box, never the page.
  assert.equal(await sansDefilementLateral(), 0, "no sideways scroll");
  const code = article.locator(".contenu pre");
  assert.ok(await code.evaluate((e) => e.scrollWidth > e.clientWidth + 100), "the code line scrolls in its box");
  assert.equal(await code.getAttribute("tabindex"), "0", "the code's box is reached from the keyboard");
  await capture("encyclopedie-article-200");

  // The footnote call leads to the note, in view and focused, and back.
  const contenu = article.locator(".contenu");
  await contenu.getByRole("link", { name: "[1]" }).click();
  const note = contenu.locator('[id="article-cite_note-1"]');
  await page.waitForFunction(() => document.activeElement?.id === "article-cite_note-1");
  assert.ok(await dansLaFenetre(note), "the note in view");
  assert.equal(await page.evaluate(() => location.hash), "", "the window's address is left alone");
  await capture("encyclopedie-note-200", { vue: true });
  await note.getByRole("link", { name: "↑" }).click();
  await page.waitForFunction(() => document.activeElement?.id === "article-cite_ref-1");
  assert.ok(await dansLaFenetre(contenu.locator('[id="article-cite_ref-1"]')));
  // The contents list: a bare anchor, and the article's own path with one.
  for (const [lien, vise] of [["Réglage", "article-Reglage"], ["Notes", "article-Notes"]]) {
    await contenu.getByRole("link", { name: lien, exact: true }).click();
    await page.waitForFunction((id) => document.activeElement?.id === id, vise);
    assert.ok(await dansLaFenetre(contenu.locator(`[id="${vise}"]`)), lien + " in view");
  }
  // Still this article: no other was opened.
  assert.ok(await page.getByRole("button", { name: "Article précédent" }).isDisabled());
  await capture("encyclopedie-section-200", { vue: true });
});

test("papers: a clicked page opens in view with the focus on it; the stock export names its printable page", async () => {
  const pages = [join(dossier, "carte-1.png"), join(dossier, "carte-2.png")];
  execFileSync("convert", ["-size", "800x1100", "xc:#3366cc", pages[0]]);
  execFileSync("convert", ["-size", "1100x800", "xc:#cc6633", pages[1]]);
  await aller("papiers");
  await page.getByRole("button", { name: "Ajouter un papier" }).click();
  await page.getByLabel("Intitulé").fill("Carte grise");
  await page.locator('input[name="pages"]').setInputFiles(pages);
  await page.getByRole("button", { name: "Enregistrer" }).click();
  const ligne = page.locator('li[data-papier="Carte grise"]');
  await page.waitForFunction(() => [...document.querySelectorAll('li[data-papier="Carte grise"] li[data-page-papier] img')].filter((i) => i.complete && i.naturalWidth > 0).length === 2);
  // From the foot of the page, as after reading the list.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await ligne.getByRole("button", { name: "Ouvrir la page 2 de Carte grise" }).click();
  const titre = page.locator("#vue-titre");
  await page.waitForFunction(() => document.activeElement?.id === "vue-titre");
  assert.ok(await dansLaFenetre(titre), "the opened page's heading in view");
  await page.locator(".vue-page img").evaluate((i) => (i.complete ? null : new Promise((r) => (i.onload = r))));
  await capture("papiers-page-200", { vue: true });

  await appeler("enregistrer_article_stock", { article: { id: null, categorie: "eau", nom: "Eau en bouteille", quantite: 12,
    unite: "L", emplacement: "", peremption: null, litres_par_unite: 1, kcal_par_unite: null } });
  await aller("stocks");
  await page.getByRole("button", { name: "Exporter l'inventaire (CSV)" }).click();
  const imprimable = page.locator("[data-imprimable] code");
  await imprimable.or(page.getByRole("alert")).first().waitFor();
  assert.equal(await page.getByRole("alert").count(), 0, await page.getByRole("alert").allTextContents().then((l) => l.join(" ")));
  const csv = await page.locator("p.fichier[role='status'] code").textContent();
  assert.match(csv, /\.csv$/);
  assert.equal(await imprimable.textContent(), csv.replace(/\.csv$/, ".fods"));
  assert.ok(existsSync(await imprimable.textContent()), "the printable page was written");
  await page.locator("[data-imprimable]").scrollIntoViewIfNeeded();
  await capture("stocks-export-200", { vue: true });
});

test("crisis screen: the other hazards a visible disclosure; Bordeaux's flood shown once its map data are there, and named missing before", async () => {
  const bordeaux = await appeler("enregistrer_habitation", { habitation: {
    id: null, nom: "Maison de Bordeaux", role: "principal", adresse: "", code_postal: "33000", commune: "Bordeaux",
    lat: 44.8378, lon: -0.5792, logement: "maison", etage: 0, espace_refuge: false, chauffage_combustion: false,
    groupe_electrogene: false, expositions: [], notes: "", pieces: [] } });
  await appeler("enregistrer_habitation", { habitation: {
    id: null, nom: "Chalet", role: "secondaire", adresse: "", code_postal: "", commune: "", logement: "maison", etage: 0,
    espace_refuge: false, chauffage_combustion: false, groupe_electrogene: false, expositions: [], notes: "", pieces: [] } });
  assert.ok(bordeaux > 0);

  await aller("urgence");
  const manquantes = page.locator("[data-cartes-manquantes]");
  await manquantes.filter({ hasText: "les zones inondables" }).waitFor();
  assert.match(await manquantes.textContent(), /les sites à risque/);
  assert.equal(await page.locator('.grands-boutons:not(.petits) [data-risque="inondation"]').count(), 0);
  // A disclosure with its border and arrow, folded, then open on a click.
  const autres = page.locator("details.autres-risques");
  const resume = autres.locator("summary");
  assert.match(await resume.textContent(), /^Autres risques \(\d+\)$/);
  const style = await resume.evaluate((s) => ({ fleche: getComputedStyle(s, "::before").transform, bord: getComputedStyle(s.parentElement).borderTopWidth }));
  assert.notEqual(style.fleche, "none", "the summary draws its arrow");
  assert.equal(style.bord, "2px");
  await capture("urgence-sans-carte-200");
  await resume.click();
  await autres.locator('[data-risque="inondation"]').waitFor();
  await capture("urgence-autres-risques-200");

  // A place without its location says so and leads to it.
  await page.getByLabel("Lieu").selectOption({ label: "Chalet" });
  await manquantes.filter({ hasText: "La position de ce lieu n'est pas indiquée" }).waitFor();
  await manquantes.getByRole("button", { name: "Indiquer la position du lieu" }).waitFor();

  // A test zone around Bordeaux in the flood-zone database of the map
  // packs (an outline made up for this test, not the real one).
  mkdirSync(join(donnees(), "carte"), { recursive: true });
  const description = join(dossier, "zones.json");
  writeFileSync(description, JSON.stringify([{ id: 1, genre: "debordement", nom: "Garonne", tri: "FRF_TRI_BORDEAUX",
    anneaux: [[[-0.7, 44.7], [-0.4, 44.7], [-0.4, 45.0], [-0.7, 45.0], [-0.7, 44.7]]] }]));
  const z = spawnSync(programmePython(), [join(racineSources, "tests", "donnees", "preparation", "creer_zones.py"),
    join(donnees(), "carte", "zones-inondables.sqlite"), description], { encoding: "utf8" });
  assert.equal(z.status, 0, z.stderr);
  await aller("etat");
  await aller("urgence");
  await page.getByLabel("Lieu").selectOption({ label: "Maison de Bordeaux" });
  await page.locator('.grands-boutons:not(.petits) [data-risque="inondation"]').waitFor();
  await manquantes.filter({ hasText: "les sites à risque" }).waitFor();
  assert.doesNotMatch(await manquantes.textContent(), /zones inondables/);
  await capture("urgence-bordeaux-200");
});

test("the catalogue puts the whole word first; members show their treatments and allergies", async () => {
  await aller("equipement");
  await page.getByRole("button", { name: "Ajouter un objet" }).click();
  const formulaire = page.locator("form", { has: page.getByRole("heading", { name: "Nouvel objet" }) });
  await formulaire.getByLabel("Chercher dans le catalogue").fill("radio");
  const options = await formulaire.locator('select[name="genre"] option').allTextContents();
  assert.equal(options[0], "Radio");
  // Every label holding "radio" as a word comes before those that only hold the letters.
  const mot = (o) => /(^|\s)radio(\s|$)/i.test(o);
  const dernierMot = options.findLastIndex(mot);
  const premierAutre = options.findIndex((o) => !mot(o));
  assert.ok(premierAutre === -1 || dernierMot < premierAutre, "whole words first: " + options.join(", "));
  await capture("catalogue-radio-200", { vue: true });
  await page.keyboard.press("Escape");

  await appeler("enregistrer_membre", { membre: { id: null, prenom: "Denis", categorie: "adulte", annee_naissance: 1950,
    poids_kg: null, traitements: "Insuline, deux fois par jour", allergies: "Pénicilline", notes: "" } });
  await aller("membres");
  const denis = page.locator('li[data-membre="Denis"]');
  await denis.locator("[data-traitements]").filter({ hasText: "Traitements : Insuline, deux fois par jour" }).waitFor();
  await denis.locator("[data-allergies]").filter({ hasText: "Allergies : Pénicilline" }).waitFor();
  assert.equal(await page.locator('li[data-membre="Alice"] [data-traitements]').count(), 0, "nothing said for none");
  await capture("membres-200");
});

test("library: domains and days in words, one passage said so", async () => {
  const sql = ["schema.sql", "bibliotheque.sql"].map((f) => readFileSync(join(racineSources, "tests", "donnees", "bibliotheque", f), "utf8")).join("\n") +
    "\nINSERT INTO documents VALUES ('fiche', 'Fiche radio', NULL, NULL, NULL, NULL, 'fr', 'premiers-secours', 'oui');" +
    "\nINSERT INTO passages VALUES (900, 'fiche', 1, NULL, 'Écouter la radio.', NULL);" +
    "\nINSERT INTO passages_fts(passages_fts) VALUES ('rebuild');\n";
  mkdirSync(join(donnees(), "index"), { recursive: true });
  rmSync(join(donnees(), "index", "pelmun.sqlite"), { force: true });
  const r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", join(donnees(), "index", "pelmun.sqlite")], { input: sql, encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  writeFileSync(join(donnees(), "registre.csv"),
    "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,remarques\n" +
    "guide,Guide,survie,fr,Éditions du Test,2e édition,CC BY,,oui,https://exemple.org/guide,2026-01-10,guide.pdf,\n");
  await aller("bibliotheque");
  const fiche = page.locator('[data-document="fiche"]');
  await fiche.getByText("Premiers secours — 1 passage").waitFor();
  assert.match(await page.locator('[data-document="guide"]').textContent(), /Survie/);
  await page.locator('[data-source="guide"]').getByText("vérifiée le 10 janvier 2026").waitFor();
  await capture("bibliotheque-200");
});

test("notifications: the items first, the settings folded after them", async () => {
  await aller("notifications");
  const actives = page.locator('section[aria-labelledby="notifications-actives"]');
  const reglages = page.locator('section[aria-labelledby="notifications-reglages"]');
  await reglages.waitFor();
  const haut = async (l) => (await l.boundingBox()).y;
  assert.ok((await haut(actives)) < (await haut(reglages)), "the items before the settings");
  assert.ok((await haut(page.locator('section[aria-labelledby="notifications-journal"]'))) < (await haut(reglages)), "the log before them too");
  assert.equal(await reglages.getByLabel("Mode discret").isVisible(), false, "folded");
  await capture("notifications-200");
  await reglages.getByText("Afficher les réglages").click();
  await reglages.getByLabel("Mode discret").waitFor();
  await reglages.locator("details").evaluate((d) => d.scrollIntoView());
  await capture("notifications-reglages-200", { vue: true });
});

test("preparation: blocks folded but the first unfinished one, the signal task ticked by a whistle and a lamp in the bags", async () => {
  const membres = await appeler("membres", {});
  const alice = membres.find((m) => m.prenom === "Alice");
  await appeler("activer_scenario", { habitationId: (await appeler("habitations", {})).find((h) => h.nom === "Maison de Bordeaux").id, scenario: "inondation" });
  await aller("preparation");
  await page.locator('select[name="lieu"]').selectOption({ label: "Maison de Bordeaux" });
  const socle = page.locator('[data-bloc="socle"]');
  const pli = (id) => page.locator(`details[data-pli="${id}"]`);
  await socle.getByRole("heading", { name: "Socle commun" }).waitFor();
  await page.locator(".progression .roue").waitFor({ state: "detached" });
  // The common core, unfinished and first, is open; the flood block is folded.
  assert.equal(await pli("socle").evaluate((d) => d.open), true);
  assert.equal(await pli("inondation").evaluate((d) => d.open), false);
  const signal = socle.locator('li[data-tache="signal"]');
  assert.equal(await signal.locator("input").isChecked(), false);
  await capture("preparation-plis-200");

  for (const nom of ["Sifflet", "Lampe frontale"])
    await appeler("enregistrer_article_sac", { article: { membre_id: alice.id, nom, quantite: 1, present: true } });
  await aller("etat");
  await aller("preparation");
  await page.locator('select[name="lieu"]').selectOption({ label: "Maison de Bordeaux" });
  await page.locator('li[data-tache="signal"][data-vue]').waitFor();
  assert.equal(await signal.locator("input").isChecked(), true);
  assert.equal(await signal.locator("input").isDisabled(), true, "ticked by the bags, not by hand");
  assert.match(await signal.textContent(), /vu dans les sacs/);
  const total = await socle.locator("li[data-tache]").count();
  await pli("socle").locator(":scope > summary").filter({ hasText: `1 sur ${total} faites` }).waitFor();
  // The folded flood block opens on its summary.
  await pli("inondation").locator(":scope > summary").click();
  await page.locator('[data-bloc="inondation"] li[data-tache]').first().waitFor();
  await capture("preparation-sacs-200");
});

test("an American household in English: its state by name, French titles marked as French", async () => {
  await appeler("choisir_territoire", { id: "us", etat: "LA", comte: null, langue: "en" });
  await aller("appareil");
  await page.getByLabel("Langue").selectOption("en");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Device settings saved.").waitFor();
  await aller("territoire");
  await page.locator("[data-subdivision]").filter({ hasText: /^Louisiana \(LA\)$/ }).waitFor();
  await capture("territoire-us-200");
  await aller("bibliotheque");
  const titre = page.locator('[data-document="guide"] strong');
  await titre.waitFor();
  assert.equal(await titre.getAttribute("lang"), "fr");
  assert.equal(await page.locator('[data-source="guide"] strong').getAttribute("lang"), "fr");
  await capture("bibliotheque-en-200");
});

test("an American household reads water in US gallons, kept in litres in the data", async () => {
  await aller("stocks");
  // The 12 L of bottled water: 12 / 3.785411784 = 3.17 gal.
  const eau = page.locator('[data-chiffre="eau"]');
  await eau.filter({ hasText: /^3\.2 gal$/ }).waitFor();
  assert.match(await page.locator('[data-chiffre="eau_par_jour"]').textContent(), /^need: [\d.]+ gal a day$/);
  const [article] = (await appeler("stocks", {})).filter((a) => a.nom === "Eau en bouteille");
  assert.equal(article.litres_par_unite, 1, "the data stay in litres");
  await eau.scrollIntoViewIfNeeded();
  await capture("stocks-us-200", { vue: true });
});
