// The sharing page and the radio-received page in Debian's Chromium
// against the real core (tests/outils/serveur_essai.cpp on a data root made
// here): transfers in each state written to partage/transferts.json before
// the core starts, a received GPX file, an outgoing offer in the store and a
// file in the exports; household sheets, points and zones made through the
// core's own commands. Each state is saved at 1360 x 860 and at 1000 x 680,
// and checked with axe-core (any serious or critical violation fails).
//
//   node --test tests/ui/partage_test.mjs   (with TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { allerA, arreterServeurEssai, erreurAttendue, invoquerCoeur, ouvrirChromium, portAnnonce, verifierAccessibilite } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures, "TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES must be set");

const CODE = "cheval agrafe 42";
const ATTENTE = 20_000;
const GRANDE = { width: 1360, height: 860 };
const PETITE = { width: 1000, height: 680 };
const TOUS = 4294967295;
const MAINTENANT = Date.now();

let dossier, racine, serveur, contexte, page, origine;
const erreursPage = [];

// ---- The data root, before the core reads it

const GPX = `<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="essai" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="45.1" lon="5.7"><name>Source</name></wpt>
  <wpt lat="45.2" lon="5.8"><name>Refuge</name></wpt>
</gpx>
`;
const OFFRE = "0123456789abcdef";
const CONTENU_OFFRE = "plan du quartier";

function transfert(id, champs) {
  return {
    id: "0000002a-" + id, source: 42, indicatif: "Bravo", genre: "fichier", offre: id, nom: id, version: "", octets: 10_000,
    sha256: "", pour: TOUS, fait: 0, debit: 0, etat: "propose", erreur: null, le_ms: MAINTENANT, chemin: null, masque: false, ...champs,
  };
}
function preparerRacine() {
  const partage = join(racine, "donnees", "radio", "partage");
  mkdirSync(join(partage, "envois", OFFRE), { recursive: true });
  mkdirSync(join(racine, "recus"), { recursive: true });
  mkdirSync(join(racine, "exports"), { recursive: true });
  const gpx = join(racine, "recus", "sortie.gpx");
  writeFileSync(gpx, GPX);
  writeFileSync(join(racine, "exports", "inventaire.csv"), "nom;quantite\neau;12\n");
  const liste = [
    transfert("photo.jpg", { etat: "propose", octets: 2_500_000, le_ms: MAINTENANT - 1000 }),
    transfert("notes.txt", { etat: "en-attente", fait: 2_500, le_ms: MAINTENANT - 2000 }),
    transfert("carte.pdf", { etat: "interrompu", fait: 4_000, le_ms: MAINTENANT - 3000 }),
    transfert("sortie.gpx", { etat: "termine", octets: GPX.length, fait: GPX.length, chemin: gpx, le_ms: MAINTENANT - 4000 }),
    transfert("abime.bin", { etat: "erreur", erreur: "« abime.bin » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.", le_ms: MAINTENANT - 5000 }),
    transfert("refuse.zip", { etat: "refuse", le_ms: MAINTENANT - 6000 }),
    transfert("cache.txt", { etat: "termine", masque: true, le_ms: MAINTENANT - 7000 }),
  ];
  writeFileSync(join(partage, "transferts.json"), JSON.stringify(liste));
  writeFileSync(join(partage, "envois", OFFRE, "contenu"), CONTENU_OFFRE);
  writeFileSync(join(partage, "envois", OFFRE, "offre.json"), JSON.stringify({
    id: OFFRE, nom: "plan.txt", octets: CONTENU_OFFRE.length, sha256: createHash("sha256").update(CONTENU_OFFRE).digest("hex"),
    pour: TOUS, le_ms: MAINTENANT - 60_000,
  }));
}

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-partage-"));
  racine = join(dossier, "racine");
  mkdirSync(captures, { recursive: true });
  preparerRacine();
  const env = { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison") };
  serveur = spawn(serveurEssai, ["--racine", racine], { stdio: ["pipe", "pipe", "inherit"], env });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  contexte = await ouvrirChromium(join(dossier, "profil"), GRANDE);
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  page.on("pageerror", (e) => erreursPage.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !erreurAttendue(m)) erreursPage.push(m.text());
  });
});

after(async () => {
  await contexte?.close();
  await arreterServeurEssai(serveur);
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  assert.deepEqual(erreursPage, [], "errors of the page");
});

// ---- Helpers

const aller = (nom) => allerA(page, nom);
const invoquer = (nom, args) => invoquerCoeur(page, nom, args);

async function capture(nom) {
  for (const [taille, vue] of [["", GRANDE], ["-petite", PETITE]]) {
    await page.setViewportSize(vue);
    await page.locator(".progression .roue").waitFor({ state: "detached" });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(captures, "partage-" + nom + taille + ".png"), fullPage: true });
    await verifierAccessibilite(page, nom + taille);
    const large = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(large <= 0, `${nom}${taille}: ${large} px of sideways scroll`);
  }
  await page.setViewportSize(GRANDE);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const ligne = (nom) => page.locator(`[data-transfert="0000002a-${nom}"]`);
const etatDe = (nom) => ligne(nom).locator("[data-etat-texte]");
const boutonsDe = (nom) => ligne(nom).locator(".actions button").allTextContents();
const annonce = () => page.locator(".annonce[role=status]");

// ---- What the page computes, against cases worked by hand

async function moduleTs(chemin) {
  const ts = createRequire(join(racineSources, "ui", "package.json"))("typescript");
  const { outputText } = ts.transpileModule(readFileSync(chemin, "utf8"), {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  });
  return import("data:text/javascript;base64," + Buffer.from(outputText).toString("base64"));
}

test("progress, rate and time left come from the core's numbers alone", async () => {
  const { avancement, actionsTransfert, noeudHex, packARecevoir, unePropositionParFichier } = await moduleTs(join(racineSources, "ui", "src", "lib", "partage.ts"));
  const cas = [
    // fait, octets, debit, etat, ms without new bytes -> part, debit, seconds left, seconds stalled
    [[2_500, 10_000, 500, "en-cours", 0], { part: 0.25, debit: 500, resteS: 15, immobileS: null }],
    [[10_000, 10_000, 1_000, "en-cours", 0], { part: 1, debit: 1_000, resteS: 0, immobileS: null }],
    // A rate left over in a record that no longer runs is not shown.
    [[4_000, 10_000, 800, "interrompu", 0], { part: 0.4, debit: null, resteS: null, immobileS: null }],
    [[0, 10_000, 0, "en-cours", 0], { part: 0, debit: null, resteS: null, immobileS: null }],
    [[0, 10_000, null, "en-cours", 0], { part: 0, debit: null, resteS: null, immobileS: null }],
    // A pack before its manifest has no size yet.
    [[0, 0, 0, "en-attente", 0], { part: null, debit: null, resteS: null, immobileS: null }],
    // More than announced never shows past the end.
    [[12_000, 10_000, 0, "en-attente", 0], { part: 1, debit: null, resteS: null, immobileS: null }],
    // Nothing new for 3 s: the stall replaces the rate and the time left.
    [[2_500, 10_000, 500, "en-cours", 2_999], { part: 0.25, debit: 500, resteS: 15, immobileS: null }],
    [[2_500, 10_000, 500, "en-cours", 3_000], { part: 0.25, debit: null, resteS: null, immobileS: 3 }],
    [[2_500, 10_000, 500, "en-cours", 21_400], { part: 0.25, debit: null, resteS: null, immobileS: 21 }],
    [[2_500, 10_000, 0, "en-attente", 21_400], { part: 0.25, debit: null, resteS: null, immobileS: null }],
  ];
  for (const [[fait, octets, debit, etat, immobile], attendu] of cas)
    assert.deepEqual(avancement({ fait, octets, debit, etat }, immobile), attendu, JSON.stringify({ fait, octets, debit, etat, immobile }));

  // "Recevoir le pack" only where it would bring something.
  const packs = [
    [{ version: "2", installe: false, version_installee: null }, true],
    [{ version: "2", installe: true, version_installee: "2" }, false],
    [{ version: "2", installe: true, version_installee: "1" }, true],
    [{ version: "2", installe: true, version_installee: null }, false],
  ];
  for (const [p, attendu] of packs) assert.equal(packARecevoir(p), attendu, JSON.stringify(p));

  // The same file offered by two devices is one proposal, from the one in reach.
  const offre = (id, source, champs = {}) => ({ id, source, sha256: "ab", octets: 10, etat: "propose", le_ms: 1, ...champs });
  const proposes = [
    [[offre("a", 1), offre("b", 2)], new Map([[2, 500]]), ["b"]],
    [[offre("a", 1), offre("b", 2)], new Map([[1, 900], [2, 500]]), ["a"]],
    // Nobody in reach: the newest offer.
    [[offre("a", 1, { le_ms: 5 }), offre("b", 2, { le_ms: 3 })], new Map(), ["a"]],
    // Another size or digest is another file; no digest, nothing merged.
    [[offre("a", 1), offre("b", 2, { octets: 11 }), offre("c", 3, { sha256: "" }), offre("d", 4, { sha256: "" })], new Map(), ["a", "b", "c", "d"]],
    // Already being received from one: the other is not proposed again.
    [[offre("a", 1, { etat: "en-cours" }), offre("b", 2)], new Map([[2, 900]]), ["a"]],
    [[offre("a", 1, { sha256: "AB" }), offre("b", 2, { etat: "termine" })], new Map(), ["b"]],
  ];
  for (const [liste, portee, attendu] of proposes)
    assert.deepEqual(unePropositionParFichier(liste, portee).map((x) => x.id), attendu, JSON.stringify(liste));

  const boutons = [
    [{ etat: "propose", genre: "fichier", nom: "a.txt" }, ["recevoir", "refuser"]],
    [{ etat: "en-attente", genre: "pack", nom: "p" }, ["interrompre"]],
    [{ etat: "en-cours", genre: "fichier", nom: "a.txt" }, ["interrompre"]],
    [{ etat: "interrompu", genre: "fichier", nom: "a.txt" }, ["reprendre", "abandonner"]],
    [{ etat: "erreur", genre: "pack", nom: "p" }, ["reprendre", "abandonner"]],
    [{ etat: "refuse", genre: "fichier", nom: "a.txt" }, ["recevoir", "masquer"]],
    [{ etat: "termine", genre: "fichier", nom: "trace.GPX" }, ["exporter", "importer_gpx", "masquer"]],
    [{ etat: "termine", genre: "fichier", nom: "trace.gpx.txt" }, ["exporter", "masquer"]],
    // A pack is installed, never copied out.
    [{ etat: "termine", genre: "pack", nom: "cartes.gpx" }, ["masquer"]],
  ];
  for (const [t, attendu] of boutons) assert.deepEqual(actionsTransfert(t), attendu, JSON.stringify(t));
  assert.equal(noeudHex(255), "!000000ff");
  assert.equal(noeudHex(0xdeadbeef), "!deadbeef");
});

// ---- The sharing page

test("first start, then the transfers as the core keeps them, each state with its buttons", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
  await aller("partage");
  await page.locator("main h1").filter({ hasText: "Partage entre appareils" }).waitFor();
  await ligne("photo.jpg").waitFor();

  // Newest first; the hidden one is not listed.
  const ordre = await page.locator("[data-transfert]").evaluateAll((l) => l.map((e) => e.dataset.transfert.slice(9)));
  assert.deepEqual(ordre, ["photo.jpg", "notes.txt", "carte.pdf", "sortie.gpx", "abime.bin", "refuse.zip"]);
  const attendus = {
    "photo.jpg": ["Proposé", ["Recevoir", "Refuser"]],
    "notes.txt": ["En attente", ["Interrompre"]],
    "carte.pdf": ["Interrompu", ["Reprendre", "Abandonner"]],
    "sortie.gpx": ["Reçu", ["Copier dans Exports", "Importer sur la carte", "Retirer de la liste"]],
    "abime.bin": ["Échec", ["Reprendre", "Abandonner"]],
    "refuse.zip": ["Refusé", ["Recevoir", "Retirer de la liste"]],
  };
  for (const [nom, [etat, boutons]] of Object.entries(attendus)) {
    assert.equal((await etatDe(nom).textContent()).trim(), etat, nom);
    assert.deepEqual((await boutonsDe(nom)).map((x) => x.trim()), boutons, nom);
  }
  // The partial file's progress, from fait and octets; no rate while nothing runs.
  const barre = ligne("carte.pdf").locator("progress");
  assert.deepEqual([await barre.getAttribute("value"), await barre.getAttribute("max")], ["4000", "10000"]);
  assert.match(await ligne("carte.pdf").locator("[data-avance]").textContent(), /4\sko sur 10\sko \(40\s%\)/);
  assert.equal(await page.locator("[data-debit]").count(), 0);
  assert.match(await ligne("photo.jpg").locator("[data-avance]").textContent(), /0\soctets sur 2,5\sMo \(0\s%\)/);
  // The failure is the core's sentence, word for word.
  await ligne("abime.bin").getByText("« abime.bin » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.", { exact: true }).waitFor();
  await page.locator("[data-serveur]").getByText("Partage arrêté").waitFor();
  await capture("receptions");

  // The list's own filter keeps one state.
  await page.locator('select[name="receptions-etat"]').selectOption("termine");
  assert.deepEqual(await page.locator("[data-transfert]").evaluateAll((l) => l.map((e) => e.dataset.etat)), ["termine"]);
  await page.locator('select[name="receptions-etat"]').selectOption("");
});

test("each button changes the record in the core, and the page shows what it became", async () => {
  const depuisLeCoeur = async (nom) => (await invoquer("etat_partage", {})).receptions.find((x) => x.nom === nom);

  await ligne("photo.jpg").getByRole("button", { name: "Refuser : photo.jpg" }).click();
  await etatDe("photo.jpg").getByText("Refusé").waitFor();
  assert.equal((await depuisLeCoeur("photo.jpg")).etat, "refuse");

  await ligne("notes.txt").getByRole("button", { name: "Interrompre : notes.txt" }).click();
  await etatDe("notes.txt").getByText("Interrompu").waitFor();

  await ligne("carte.pdf").getByRole("button", { name: "Reprendre : carte.pdf" }).click();
  await etatDe("carte.pdf").getByText("En attente").waitFor();
  assert.deepEqual((await boutonsDe("carte.pdf")).map((x) => x.trim()), ["Interrompre"]);
  assert.equal((await depuisLeCoeur("carte.pdf")).fait, 4000, "resuming keeps what was received");

  // A received file copied into the exports, twice: the second copy takes a free name.
  for (const nom of ["sortie.gpx", "sortie (2).gpx"]) {
    await ligne("sortie.gpx").getByRole("button", { name: "Copier dans Exports : sortie.gpx" }).click();
    await ligne("sortie.gpx").locator("[data-copie]").getByText(join(racine, "exports", nom)).waitFor();
    assert.equal(readFileSync(join(racine, "exports", nom), "utf8"), GPX);
  }
  // The received GPX file onto the map: the count is the elements the core added.
  const avant = (await invoquer("elements_carte", {})).length;
  await ligne("sortie.gpx").getByRole("button", { name: "Importer sur la carte : sortie.gpx" }).click();
  await ligne("sortie.gpx").locator("[data-importe]").getByText("Éléments ajoutés à la carte : 2").waitFor();
  assert.equal((await invoquer("elements_carte", {})).length, avant + 2);

  // A change made elsewhere reaches the page by the core's event alone.
  await invoquer("recevoir_transfert", { id: "0000002a-refuse.zip" });
  await etatDe("refuse.zip").getByText("En attente").waitFor();

  // Abandoning asks first, then erases the partial data and hides the row.
  const partiel = join(racine, "donnees", "radio", "partage", "en-cours", "0000002a-abime.bin");
  mkdirSync(partiel, { recursive: true });
  writeFileSync(join(partiel, "fichier"), "abc");
  await ligne("abime.bin").getByRole("button", { name: "Abandonner : abime.bin" }).click();
  await page.getByRole("dialog").getByText("Ce qui a déjà été reçu sera effacé").waitFor();
  await capture("abandon");
  await page.getByRole("dialog").getByRole("button", { name: "Abandonner" }).click();
  await ligne("abime.bin").waitFor({ state: "detached" });
  assert.ok(!existsSync(partiel), "the partial data are gone");

  await capture("apres-actions");
});

test("the offers of this device: the one in the store, withdrawn after a confirmation", async () => {
  const envoi = page.locator('[data-envoi="plan.txt"]');
  await envoi.getByText("Tous les appareils du foyer").waitFor();
  await envoi.getByText("Aucun appareil ne l'a encore cherché.").waitFor();
  // The exports folder's files are offered to share.
  const options = await page.locator('select[name="export"] option').allTextContents();
  assert.ok(options.some((o) => o.startsWith("inventaire.csv (")), options.join(" | "));
  await page.locator("[data-packs-reseau]").getByText("Aucun autre appareil n'offre de pack sur le Wi-Fi local.").waitFor();
  await capture("offres");

  await envoi.getByRole("button", { name: "Retirer : plan.txt" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Retirer" }).click();
  await envoi.waitFor({ state: "detached" });
  await page.getByText("Cet appareil n'offre rien pour l'instant.").waitFor();
  assert.ok(!existsSync(join(racine, "donnees", "radio", "partage", "envois", OFFRE)), "the offer's folder is gone");
});

test("a chosen file and an export are offered to every device, kept encrypted", async () => {
  const envois = join(racine, "donnees", "radio", "partage", "envois");
  // Kept encrypted under the unlocked data folder's key: the head line, the
  // plain bytes' length behind it, and none of them in clear. The bytes a
  // device receives are the core's own tests' business.
  const gardeChiffre = async (nom, attendu) => {
    const o = (await invoquer("etat_partage", {})).envois.find((x) => x.nom === nom);
    const disque = readFileSync(join(envois, o.id, "contenu"));
    assert.equal(disque.subarray(0, 17).toString("latin1"), "TARVIK-CHIFFRE-1\n", nom);
    assert.equal(disque.length, attendu.length + 45, nom);
    if (attendu.length >= 6) assert.equal(disque.indexOf(attendu.subarray(0, 6)), -1, nom);
  };
  const octets = Buffer.from([0, 1, 2, 250, 255, 10]);
  await page.locator('[data-partager-fichier] input[type="file"]').setInputFiles({ name: "relevé.bin", mimeType: "application/octet-stream", buffer: octets });
  await page.locator("[data-partager-fichier]").getByRole("button", { name: "Partager un fichier" }).click();
  await annonce().getByText("« relevé.bin » est offert aux appareils du foyer.").waitFor();
  await page.locator('[data-envoi="relevé.bin"]').getByText("6 octets · Tous les appareils du foyer").waitFor();
  await gardeChiffre("relevé.bin", octets);

  await page.locator('select[name="export"]').selectOption("inventaire.csv");
  await page.locator("[data-partager-export]").getByRole("button", { name: "Partager un export" }).click();
  await annonce().getByText("« inventaire.csv » est offert aux appareils du foyer.").waitFor();
  await page.locator('[data-envoi="inventaire.csv"]').waitFor();
  await gardeChiffre("inventaire.csv", readFileSync(join(racine, "exports", "inventaire.csv")));

  // An empty file is refused with the core's sentence, and nothing is offered.
  await page.locator('[data-partager-fichier] input[type="file"]').setInputFiles({ name: "vide.txt", mimeType: "text/plain", buffer: Buffer.alloc(0) });
  await page.locator("[data-partager-fichier]").getByRole("button", { name: "Partager un fichier" }).click();
  await page.getByRole("alert").getByText("Le fichier est vide.").waitFor();
  assert.equal(await page.locator('[data-envoi="vide.txt"]').count(), 0);
  await capture("offres-publiees");
});

test("the settings: the core's sentence for a limit out of range, then saved", async () => {
  const formulaire = page.locator("[data-reglages-partage]");
  const limite = formulaire.getByLabel("Taille maximale d'un fichier partagé (Mo)");
  for (const valeur of ["0", "1074"]) {
    await limite.fill(valeur);
    await formulaire.getByRole("button", { name: "Enregistrer les réglages" }).click();
    await page.getByRole("alert").getByText("Limite de 1 à 1073 Mo.").waitFor();
  }
  await capture("limite-refusee");
  await limite.fill("1073");
  await formulaire.getByLabel("Recevoir sans demander les fichiers offerts par le foyer").uncheck();
  await formulaire.getByRole("button", { name: "Enregistrer les réglages" }).click();
  await annonce().getByText("Réglages du partage enregistrés.").waitFor();
  assert.deepEqual((await invoquer("etat_partage", {})).reglages, { limite_mo: 1073, reception_auto: false });
  assert.deepEqual(JSON.parse(readFileSync(join(racine, "donnees", "radio", "partage", "reglages.json"), "utf8")), { limite_mo: 1073, reception_auto: false });
});

// ---- What the radio group shared

test("the household sheets, this household's first, and the points and zones, each opening on the map", async () => {
  await aller("recus_radio");
  await page.getByText("Aucune fiche de foyer pour l'instant.").waitFor();
  await page.getByText("Aucun point ni zone partagé pour l'instant.").waitFor();
  await capture("recus-vide");

  // A group, a fixed station position, then what the household shares.
  await invoquer("creer_canal_prive", { nom: "Foyer", prereglage: "long-fast" });
  const reglages = await invoquer("lire_parametres", {});
  reglages.messagerie = { ...(reglages.messagerie ?? {}), indicatif: "Alpha", latitude: 48.85, longitude: 2.35, port: "simulation" };
  await invoquer("enregistrer_parametres", { valeur: reglages });
  await invoquer("partager_foyer_radio", {
    partage: {
      nom: "Les Martin", position: true,
      membres: [
        { prenom: "Anne", categorie: "adulte", annee_naissance: 1980 },
        { prenom: "Léa", categorie: "enfant", annee_naissance: 2015 },
        { prenom: "Marc", categorie: "adulte", annee_naissance: null },
        { prenom: "Filou", categorie: "animal", annee_naissance: null },
      ],
      ressources: [{ code: "eau", valeur: 50 }, { code: "nourriture", valeur: 2000 }, { code: "eau", valeur: 20 }],
    },
  });
  await invoquer("partager_point_radio", { nom: "Source du Moulin", note: "Eau claire", categorie: "eau", latitude: 45.1, longitude: 5.7, infos: null, remplace: null });
  await invoquer("partager_zone_radio", { nom: "Quartier inondé", categorie: "contaminee", sommets: [[45.0, 5.0], [45.0, 5.1], [45.1, 5.1]], remplace: null });

  await aller("partage");
  await aller("recus_radio");
  await page.locator("main h1").filter({ hasText: "Reçu par radio" }).waitFor();
  const fiche = page.locator('[data-fiche="Les Martin"]');
  await fiche.getByText("Notre foyer").waitFor();
  await fiche.getByText("En attente d'envoi").waitFor();
  assert.match(await fiche.locator("[data-origine]").textContent(), /^De ce poste, le /);
  const membres = await fiche.locator("[data-membres]").innerText();
  assert.match(membres, /Adultes \(2\)\s+Anne \(1980\), Marc/);
  assert.match(membres, /Enfants \(1\)\s+Léa \(2015\)/);
  assert.match(membres, /Animaux \(1\)\s+Filou/);
  // The core keeps the smallest value of a resource given twice.
  const ressources = await fiche.locator("[data-ressources]").innerText();
  assert.match(ressources, /Eau\s+20\sL/);
  assert.match(ressources, /Nourriture\s+2\s000\skcal/);

  const point = page.locator('[data-objet="Source du Moulin"]');
  assert.equal((await point.locator("[data-categorie]").textContent()).trim(), "Point · Eau");
  const zone = page.locator('[data-objet="Quartier inondé"]');
  assert.equal((await zone.locator("[data-categorie]").textContent()).trim(), "Zone · Contaminée");
  await zone.getByText("3 sommets").waitFor();
  // The simulated base shares a water point of its own: received, from its call sign.
  await invoquer("connecter_radio", {});
  const recu = page.locator('[data-objet="Source (simulée)"]');
  await recu.locator("[data-origine]").getByText(/^De Base \(simulée\), le /).waitFor();
  assert.equal((await recu.locator("[data-categorie]").textContent()).trim(), "Point · Eau");
  assert.equal(await recu.getByText("En attente d'envoi").count(), 0);
  await capture("recus");
  await invoquer("deconnecter_radio", {});

  await zone.getByRole("button", { name: "Voir sur la carte : Quartier inondé" }).click();
  await page.locator("main h1").filter({ hasText: "Carte" }).waitFor();
  await page.locator("[data-lieu-ouvert]").getByText("Ouvert sur « Quartier inondé » : 45, 5").waitFor();
  await aller("recus_radio");
  await page.locator('[data-fiche="Les Martin"]').getByRole("button", { name: "Voir sur la carte : Les Martin" }).click();
  await page.locator("[data-lieu-ouvert]").getByText("Ouvert sur « Les Martin » : 48,85, 2,35").waitFor();
  // The menu opens the map on nothing in particular.
  await aller("carte");
  assert.equal(await page.locator("[data-lieu-ouvert]").count(), 0);
  // No device position here: the one typed in the settings, which has no
  // time of measurement, so no age.
  await page.locator("[data-position]").getByText("Position : position du lieu indiquée à la main.", { exact: true }).waitFor();
});

test("at 150 % and 200 % text in the small window both pages keep their width", async () => {
  for (const pourcent of ["150", "200"]) {
    await aller("appareil");
    await page.getByLabel("Taille du texte (%)").fill(pourcent);
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
    await aller("partage");
    await page.locator("[data-reglages-partage]").waitFor();
    await capture("texte-" + pourcent);
    await aller("recus_radio");
    await page.locator('[data-fiche="Les Martin"]').waitFor();
    await capture("recus-texte-" + pourcent);
  }
});

test("in English the pages hold none of their French sentences", async () => {
  await aller("appareil");
  await page.locator('select[name="langue"]').selectOption("en");
  await page.getByLabel("Taille du texte (%)").fill("100");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.locator("main h1").filter({ hasText: "Device settings" }).waitFor();
  const lire = (nom) => JSON.parse(readFileSync(join(racineSources, "ui", "src", "dictionnaires", nom), "utf8"));
  const [fr, en] = [lire("fr.json"), lire("en.json")];
  for (const [nom, titre, section] of [["partage", "Sharing between devices", "partage"], ["recus_radio", "Received by radio", "recus_radio"]]) {
    await aller(nom);
    await page.locator("main h1").filter({ hasText: titre }).waitFor();
    await page.locator("main section").first().waitFor();
    const texte = await page.locator("main").innerText();
    for (const [cle, phrase] of Object.entries(fr[section]))
      for (const morceau of phrase.split(/\{\w+\}/).map((x) => x.trim()))
        if (morceau.split(/\s+/).length >= 3 && morceau !== en[section][cle]) assert.ok(!texte.includes(morceau), `"${morceau}" (${cle}) in English`);
    await capture(nom + "-anglais");
  }
  await page.getByRole("heading", { name: "Household sheets" }).waitFor();
  assert.equal((await page.locator('[data-objet="Source du Moulin"] [data-categorie]').textContent()).trim(), "Point · Water");
});
