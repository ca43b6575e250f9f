// A household's first week with the knowledge, packs and updates pages,
// in a small window (1000 × 680) with the text at 200 %: the real core
// behind the test server (tests/outils/serveur_essai.cpp), Debian's
// Chromium, a screenshot of each state and axe-core on each (any serious or
// critical violation fails). First as a build given no publisher key
// (the test server's --sans-editeur) and no assistant engine, then as the
// tests preset's build, which trusts the test key.
//
//   node --test tests/ui/premiere_semaine_test.mjs   (with TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_LLAMA set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { ouvrirChromium, verifierAccessibilite, portAnnonce, programmePython, vecteurFactice } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");

const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const fauxLlama = process.env.TARVIK_FAUX_LLAMA;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures && fauxLlama, "TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_LLAMA must be set");

const CODE = "cheval agrafe 42";
const ATTENTE = 15_000;

let dossier, serveur, contexte, page, origine;
const erreursPage = [];
const racine = () => join(dossier, "racine");
const donnees = () => join(racine(), "donnees");

// The core on the test root: `sansEditeur` as a build given no publisher
// key, `moteur` the llama-server it may start ("" for none at all).
async function demarrerServeur({ sansEditeur = false, moteur = fauxLlama } = {}) {
  serveur = spawn(serveurEssai, ["--racine", racine(), ...(sansEditeur ? ["--sans-editeur"] : [])], {
    stdio: ["pipe", "pipe", "inherit"],
    env: {
      ...process.env,
      ASAN_OPTIONS: "detect_leaks=0",
      HOME: join(dossier, "maison"),
      PELMUN_LLAMA_SERVER: moteur,
      FAKE_LLAMA_SCENARIO: join(dossier, "scenario-llama.json"),
      FAKE_LLAMA_RECORD: join(dossier, "requetes-llama.jsonl"),
    },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  await contexte?.grantPermissions(["clipboard-read", "clipboard-write"], { origin: origine });
}


async function arreterServeur() {
  if (!serveur) return;
  const fini = serveur.exitCode !== null ? Promise.resolve() : new Promise((r) => serveur.on("exit", r));
  serveur.stdin.end();
  await fini;
  serveur = undefined;
}

// The program started again with other build options, then unlocked.
async function redemarrer(options) {
  await arreterServeur();
  await demarrerServeur(options);
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByRole("button", { name: "Déverrouiller" }).click();
  await titre().filter({ hasText: "État" }).waitFor();
}

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-semaine-"));
  mkdirSync(captures, { recursive: true });
  contexte = await ouvrirChromium(join(dossier, "profil"), { width: 1000, height: 680 });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  page.on("pageerror", (e) => erreursPage.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !/^Failed to load resource: (the server responded with a status of 400|net::ERR_CONNECTION_REFUSED)/.test(m.text()))
      erreursPage.push(m.text());
  });
  await demarrerServeur({ sansEditeur: true, moteur: "" });
});

after(async () => {
  await contexte?.close();
  await arreterServeur();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  assert.deepEqual(erreursPage, [], "errors on the pages");
});


// A whole-page picture once no command is under way (unless told not to
// wait, for a download that runs on), and axe-core over it.
async function capture(nom, { attendre = true } = {}) {
  if (attendre) await page.locator(".progression .roue").waitFor({ state: "detached" });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(captures, "semaine-" + nom + ".png"), fullPage: true });
  await verifierAccessibilite(page, nom);
  // Nothing sideways at 200 %: the page is no wider than the window.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), "no sideways scroll: " + nom);
}

const titre = () => page.locator("h1");
const entreeMenu = (nom) => page.locator(`nav button[data-page="${nom}"]`);
const boutonMenu = () => page.locator("header.barre button[aria-controls='menu-principal']");
async function aller(nom) {
  if (!(await entreeMenu(nom).isVisible())) await boutonMenu().click();
  await entreeMenu(nom).click();
}
const appelerCoeur = (nom, args) => page.evaluate(([n, a]) => window.tarvik.invoke(n, a), [nom, args]);

// A package folder: the files (path -> bytes) and the manifest listing them, signed with the test key.
const cleEditeur = join(racineSources, "tests", "donnees", "paquets", "editeur-essai.pem");
function ecrirePaquet(dossierPaquet, nom, fichiers) {
  const liste = [];
  for (const [chemin, octets] of Object.entries(fichiers)) {
    mkdirSync(dirname(join(dossierPaquet, chemin)), { recursive: true });
    writeFileSync(join(dossierPaquet, chemin), octets);
    liste.push({ chemin, octets: octets.length, sha256: createHash("sha256").update(octets).digest("hex") });
  }
  const manifeste = join(dossierPaquet, "manifeste-pelmun.json");
  writeFileSync(manifeste, JSON.stringify({ format: 1, nom, version: "2026.1", publie_le: "2026-12-01", notes: null, fichiers: liste }, null, 2));
  execFileSync("openssl", ["pkeyutl", "-sign", "-rawin", "-inkey", cleEditeur, "-in", manifeste, "-out", join(dossierPaquet, "manifeste-pelmun.sig")]);
}

function fabriquerEncyclopedie(fichier) {
  mkdirSync(dirname(fichier), { recursive: true });
  const r = spawnSync(programmePython(), [join(ici, "fabrique_encyclopedie.py"), fichier], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
}

test("first start, then the small window with the text at 200 %", async () => {
  await page.goto(origine + "/");
  await titre().filter({ hasText: "Bienvenue dans Tarvik" }).waitFor();
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByText("Le code de verrouillage est défini.").waitFor();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await titre().filter({ hasText: "État" }).waitFor();
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill("200");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Réglages de l'appareil enregistrés.").waitFor();
});

test("a build that trusts no publisher says so on the packs and updates pages, before any download", async () => {
  await aller("packs");
  await titre().filter({ hasText: "Packs de données" }).waitFor();
  const avis = page.locator("[data-sans-editeur]");
  await avis.getByText("Cette version de Tarvik ne fait confiance à aucun éditeur", { exact: false }).waitFor();
  await avis.getByText("-DTARVIK_CLE_EDITEUR", { exact: false }).waitFor();
  // Said before the catalogue, and nothing can be started.
  const catalogue = page.locator("section[aria-labelledby='packs-catalogue']");
  assert.ok((await avis.boundingBox()).y < (await catalogue.boundingBox()).y, "the notice comes before the catalogue");
  assert.equal(await catalogue.locator("button:not([disabled])").count(), 0, "no download can start");
  assert.deepEqual(await appelerCoeur("editeurs_de_confiance", {}), []);
  await capture("packs-sans-editeur");

  // An intact signed package on a stick: not "modified", but this build checks no signature.
  const cle = join(dossier, "cle-signee");
  ecrirePaquet(join(cle, "cartes"), "Cartes d'essai", { "donnees/carte/tuiles/essai.pmtiles": randomBytes(20_000) });
  await aller("mises_a_jour");
  await titre().filter({ hasText: "Mises à jour" }).waitFor();
  await page.locator("[data-sans-editeur]").getByText("ne fait confiance à aucun éditeur", { exact: false }).waitFor();
  await page.getByLabel("Dossier à examiner").fill(cle);
  await page.getByRole("button", { name: "Chercher les paquets" }).click();
  const paquet = page.locator("li[data-paquet=\"Cartes d'essai\"]");
  await paquet.locator("[data-signataire]").getByText("Signature non vérifiable : cette version ne fait confiance à aucun éditeur.").waitFor();
  await paquet.locator("[data-probleme]").getByText("Cette version de Tarvik ne fait confiance à aucun éditeur : elle n'installe aucun paquet ni pack signé.", { exact: false }).waitFor();
  assert.equal(await page.getByText("modifié après sa signature").count(), 0);
  assert.equal(await paquet.getByRole("button", { name: /^Installer/ }).count(), 0);
  await capture("mises-a-jour-sans-editeur");
  // Asked anyway, the core answers the same.
  await assert.rejects(appelerCoeur("installer_mise_a_jour", { dossier: join(cle, "cartes") }), /ne fait confiance à aucun éditeur/);
  assert.ok(!existsSync(join(donnees(), "carte", "tuiles", "essai.pmtiles")));
});

test("the library before any library pack says what to install and leads to the packs", async () => {
  await aller("bibliotheque");
  await titre().filter({ hasText: "Bibliothèque" }).waitFor();
  const vide = page.locator("[data-sans-bibliotheque]");
  await vide.getByText("La bibliothèque n'est pas installée : elle vient avec le pack de base de votre territoire, à installer depuis la page Packs.").waitFor();
  await page.locator("[data-source], section[aria-labelledby='bibliotheque-sources'] .vide").first().waitFor();
  assert.equal(await page.getByRole("alert").count(), 0, "no red alert for the missing register");
  const texte = await page.locator("main").textContent();
  assert.doesNotMatch(texte, /sqlite|registre\.csv|\/tmp\/|No such file/i);
  await capture("bibliotheque-sans-pack");

  // A document of the household's own, before the models pack: which pack to install.
  await page.locator('input[name="fichier"]').setInputFiles({ name: "consignes.txt", mimeType: "text/plain", buffer: Buffer.from("Eau : 6 litres par personne.\n") });
  await page.getByRole("button", { name: "Ajouter à la bibliothèque" }).click();
  await page.getByRole("alert").getByText("Pour ajouter un document, installez d'abord le pack « Modèles de l'assistant » depuis la page Packs", { exact: false }).waitFor();
  assert.equal(await page.getByText(/introuvable|\.gguf/).count(), 0);
  await capture("bibliotheque-sans-modeles");

  await vide.getByRole("button", { name: "Ouvrir la page Packs" }).click();
  await titre().filter({ hasText: "Packs de données" }).waitFor();
});

test("archives a household already holds: where they are read from, the path to copy, listed at the next visit; a stick of bare .zim files", async () => {
  const dossierArchives = join(donnees(), "wikipedia");
  await aller("encyclopedie");
  await titre().filter({ hasText: "Encyclopédie" }).waitFor();
  const carte = page.locator("[data-dossier-archives]");
  await carte.getByText("Tarvik lit les archives .zim du dossier wikipedia/ de son dossier de données.", { exact: false }).waitFor();
  // Shown whole, however long, and copied whole.
  await carte.locator("code[data-chemin]").filter({ hasText: dossierArchives }).waitFor();
  assert.equal(await carte.locator("code[data-chemin]").textContent(), dossierArchives);
  await carte.getByRole("button", { name: "Copier le chemin" }).click();
  await carte.getByRole("status").getByText("Chemin copié.").waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), dossierArchives);
  await capture("encyclopedie-dossier");

  // Copied there, an archive is listed the next time the page opens.
  fabriquerEncyclopedie(join(dossierArchives, "essai.zim"));
  await aller("bibliotheque");
  await aller("encyclopedie");
  await page.locator('li[data-livre="essai.zim"]').waitFor();
  await capture("encyclopedie-archive-copiee");

  // The same archives on a stick, looked at for updates: where they go, not "nothing found".
  const cle = join(dossier, "cle-zim");
  fabriquerEncyclopedie(join(cle, "wikipedia_fr_medecine.zim"));
  await aller("mises_a_jour");
  await page.getByLabel("Dossier à examiner").fill(cle);
  await page.getByRole("button", { name: "Chercher les paquets" }).click();
  await page.locator("[data-archives-zim]").getByText(`des archives .zim (wikipedia_fr_medecine.zim) : ce ne sont pas des paquets. Copiez-les dans le dossier wikipedia/ du dossier de données (${dossierArchives})`, { exact: false }).waitFor();
  assert.equal(await page.locator("[data-aucun-paquet]").count(), 0);
  assert.equal(await page.getByRole("alert").count(), 0, "an answer, not a failure");
  await capture("mises-a-jour-cle-zim");
});

test("the assistant says before the first question that its engine is missing", async () => {
  await aller("assistant");
  await titre().filter({ hasText: "Assistant" }).waitFor();
  await page.locator('[data-etat-assistant] [data-moteurs="introuvable"]').getByText("Le moteur de l'assistant, llama-server, est introuvable", { exact: false }).waitFor();
  assert.equal(await appelerCoeur("programme_assistant", {}), false);
  await capture("assistant-sans-moteur");
});

// The library and the models as their packs leave them, with vectors the
// fake server computes alike; the assistant reads them when the program starts.
function installerBibliothequeEtModeles() {
  const sql = ["schema.sql", "bibliotheque.sql"].map((f) => readFileSync(join(racineSources, "tests", "donnees", "bibliotheque", f), "utf8")).join("\n");
  mkdirSync(join(donnees(), "index"), { recursive: true });
  rmSync(join(donnees(), "index", "pelmun.sqlite"), { force: true });
  let r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", join(donnees(), "index", "pelmun.sqlite")], { input: sql, encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  mkdirSync(join(donnees(), "modeles"), { recursive: true });
  for (const nom of ["bge-m3-Q8_0.gguf", "gemma-4-E4B_q4_0-it.gguf"]) writeFileSync(join(donnees(), "modeles", nom), "GGUF");
  const lus = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", "-json", join(donnees(), "index", "pelmun.sqlite"), "SELECT id, texte FROM passages"], { encoding: "utf8" });
  assert.equal(lus.status, 0, lus.stderr);
  const miseAJour = JSON.parse(lus.stdout || "[]").map((p) => `UPDATE passages SET vecteur = X'${vecteurFactice(p.texte)}' WHERE id = ${p.id};`);
  r = spawnSync("/usr/bin/sqlite3", ["-batch", "-bail", join(donnees(), "index", "pelmun.sqlite")], { input: miseAJour.join("\n"), encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  writeFileSync(
    join(donnees(), "registre.csv"),
    "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,remarques\n" +
      "guide,Guide,survie,fr,Éditions du Test,2e édition,CC BY,,oui,https://exemple.org/guide,2026-01-10,guide.pdf,\n",
  );
}

test("the tests preset's build, given the test key, installs the same package", async () => {
  installerBibliothequeEtModeles();
  await redemarrer();
  assert.deepEqual(await appelerCoeur("editeurs_de_confiance", {}), ["Équipe Tarvik (2026)"]);
  await aller("mises_a_jour");
  assert.equal(await page.locator("[data-sans-editeur]").count(), 0);
  await page.getByLabel("Dossier à examiner").fill(join(dossier, "cle-signee"));
  await page.getByRole("button", { name: "Chercher les paquets" }).click();
  const paquet = page.locator("li[data-paquet=\"Cartes d'essai\"]");
  await paquet.locator("[data-signataire]").getByText("Signé par Équipe Tarvik (2026).").waitFor();
  await paquet.getByRole("button", { name: "Installer Cartes d'essai" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Installer" }).click();
  await page.getByText("Cartes d'essai 2026.1 installé : 1 fichier(s) écrit(s)", { exact: false }).waitFor();
  assert.ok(existsSync(join(donnees(), "carte", "tuiles", "essai.pmtiles")));
  await capture("mises-a-jour-installe");
});

test("no pack server: the page says where to set one and leads there", async () => {
  await aller("packs");
  await titre().filter({ hasText: "Packs de données" }).waitFor();
  const relief = page.locator('li[data-pack="relief-france"]');
  await relief.getByRole("button", { name: "Télécharger : Relief de la France" }).click();
  await relief.getByRole("alert").getByText("Aucun serveur de packs n'est encore en service.").waitFor();
  await relief.locator("[data-sans-serveur]").getByText("Indiquez l'adresse d'un serveur de packs dans Réglages, rubrique « Packs de données ».").waitFor();
  await capture("packs-sans-serveur");
  await relief.getByRole("button", { name: "Régler le serveur de packs" }).click();
  await titre().filter({ hasText: "Réglages" }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute("name") === "packs.adresse");
  await capture("reglages-serveur-packs");
});

// Serves a folder, the files of packs slowly (about 0.4 MB a second), so
// that the server can be stopped while a download runs.
const SERVEUR_PACKS = `
import functools, http.server, sys, time
class Lent(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, sortie):
        lent = "/donnees/" in self.path
        try:
            while True:
                bloc = source.read(32768)
                if not bloc:
                    break
                sortie.write(bloc)
                if lent:
                    time.sleep(0.08)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the rate measurement reads a few seconds, then hangs up
    def log_message(self, *a):
        pass
serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Lent, directory=sys.argv[1]))
print("port", serveur.server_address[1], flush=True)
serveur.serve_forever()
`;

test("the assistant's state line after Stop: the stopped answer still finishing, then stopped", async () => {
  writeFileSync(join(dossier, "scenario-llama.json"), JSON.stringify({ discussion: { morceaux: Array(40).fill("encore "), delai_ms: 150 } }));

  await aller("assistant");
  await titre().filter({ hasText: "Assistant" }).waitFor();
  await page.locator('[data-moteurs="arretes"]').waitFor();
  const champ = page.getByLabel("Votre question");
  await champ.fill("Comment stocker l'eau potable ?");
  await champ.press("Enter");
  await page.locator("[data-reponse]").filter({ hasText: /^(encore ){3}/ }).waitFor({ timeout: 30_000 });
  // Every state the line takes, from the press of Stop on.
  await page.evaluate(() => {
    window.etatsVus = [];
    window.releveEtats = setInterval(() => {
      const e = document.querySelector("[data-etape]");
      const vu = e ? e.dataset.etape + "|" + e.textContent.trim() : "";
      if (window.etatsVus.at(-1) !== vu) window.etatsVus.push(vu);
    }, 10);
  });
  await page.getByRole("button", { name: "Arrêter la réponse" }).click();
  await page.locator('[data-etape="arretee"]').getByText("Réponse arrêtée.").waitFor({ timeout: 30_000 });
  const etats = await page.evaluate(() => (clearInterval(window.releveEtats), window.etatsVus));
  const finit = etats.findIndex((e) => e.startsWith("arret-en-cours|Arrêt demandé : la réponse arrêtée se termine encore"));
  assert.ok(finit >= 0 && finit < etats.findIndex((e) => e.startsWith("arretee|")), "still finishing, then stopped: " + etats.join(" / "));
  await capture("assistant-arretee");
  await page.evaluate(() => window.tarvik.invoke("arreter_assistant", {}));
});

test("a pack download that loses its server says it retries within 10 s and ends in the core's sentence, in English", async () => {
  const racineServeur = join(dossier, "serveur-packs");
  ecrirePaquet(join(racineServeur, "relief-france"), "Relief de la France", { "donnees/carte/relief/N48/N48E002.hgt": randomBytes(4_000_000) });
  const processus = spawn(programmePython(), ["-c", SERVEUR_PACKS, racineServeur], { stdio: ["ignore", "pipe", "inherit"] });
  try {
    const adresse = `http://127.0.0.1:${await portAnnonce(processus, "the pack server")}`;
    await aller("parametres");
    await page.locator('input[name="packs.adresse"]').fill(adresse);
    await page.getByRole("button", { name: "Enregistrer" }).first().click();
    await page.getByRole("status").getByText("Réglages enregistrés.").waitFor();
    // The page in English: the core's sentences come in it too.
    await aller("appareil");
    await page.getByLabel("Langue").selectOption("en");
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByText("Device settings saved.").waitFor();

    await aller("packs");
    await titre().filter({ hasText: "Data packs" }).waitFor();
    await page.locator('li[data-pack="relief-france"] button').first().click();
    await page.locator("[data-estimation]").getByRole("button", { name: "Start the download" }).click();
    const enCours = page.locator("[data-telechargement]");
    await enCours.locator('[data-avance="partiel"]').waitFor({ timeout: 30_000 });
    processus.kill();
    const perdu = Date.now();
    const reprise = enCours.locator("[data-reprise]");
    await reprise.waitFor({ timeout: 10_000 });
    assert.ok(Date.now() - perdu <= 10_000, "told within 10 s");
    assert.match(await reprise.textContent(), /^The pack server does not answer: attempt \d of 8 in \d+ s\.$/);
    await capture("packs-reprise", { attendre: false });
    await enCours.locator("[data-reprise]").getByText(/attempt [2-8] of 8 in \d+ s\./).waitFor({ timeout: 30_000 });

    // Eight attempts without a byte, about two minutes and a quarter of waits: then the sentence.
    const fin = page.locator("[data-resultat]");
    await fin.getByRole("alert").getByText("The pack server no longer answers: the download stopped after 8 attempts. It will resume where it stopped.").waitFor({ timeout: 240_000 });
    const texte = await fin.textContent();
    assert.doesNotMatch(texte, /http:|127\.0\.0\.1|Failed|Connection refused|Couldn't connect/);
    await capture("packs-serveur-perdu");

    // Asked again with the server still gone: the estimate says so in the same words' language.
    const pack = page.locator('li[data-pack="relief-france"]');
    await pack.locator("button").first().click();
    await pack.getByRole("alert").getByText("The pack server does not answer: the download was not started. Check the connection, then try again.").waitFor({ timeout: 30_000 });
    assert.doesNotMatch(await pack.textContent(), /http:|127\.0\.0\.1|Failed|Connection refused|Couldn't connect/);
    await capture("packs-serveur-injoignable");
  } finally {
    processus.kill();
  }
});
