// Two devices linked through their pages, each one the real core
// (tarvik-serveur-essai) with Debian's Chromium beside it in a network
// namespace of its own; the namespaces meet on a bridge in a third one, with
// 10.77.N.0/24 addresses and a default route, so the pairing broadcasts
// cross the bridge and never the host's network (as tests/reseau does).
// Alpha invites; the number read on alpha's page is typed on bravo's, a
// wrong one first; bravo joins, erasing its own rows after the second
// confirmation; both pages then show the other device reachable, and the
// home board says so. A household sheet shared on alpha's radio reaches
// bravo over the local Wi-Fi, and so does a 32 MiB file shared on alpha's
// page: bravo's page shows it coming (alpha's link slowed by a tc rate
// limit) and copies it into bravo's exports, byte for byte. Each state of the page is saved at 1360 x 860
// and 1000 x 680 and checked with axe-core; one at 150 % text too.
//
// Root only (ctest -L reseau-root); the namespaces are removed at the end
// whatever happens.
//   node --test tests/ui/liaison_test.mjs
//     (with TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { erreurAttendue, ouvrirChromium, portAnnonce, verifierAccessibilite } from "./kit_interface.mjs";

const racineSources = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures, "TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES must be set");
assert.equal(process.getuid(), 0, "network namespaces need root");

const CODE = "cheval agrafe 42";
const ATTENTE = 20_000;
const GRANDE = { width: 1360, height: 860 };
const PETITE = { width: 1000, height: 680 };
const RESEAU = 20 + (process.pid % 200);
const PREFIXE = "tvl" + process.pid;
const PONT = PREFIXE + "p";

let dossier;
const appareils = [];
const nsCrees = [];

const ip = (...args) => execFileSync("ip", args, { stdio: ["ignore", "ignore", "pipe"] });

// Removes what this run made; run at the end and on a stop signal.
function nettoyer() {
  for (const ns of nsCrees.splice(0)) {
    try {
      ip("netns", "del", ns);
    } catch {
      // already gone
    }
  }
}
for (const signal of ["SIGTERM", "SIGINT"])
  process.on(signal, () => {
    for (const a of appareils) a.serveur?.kill();
    nettoyer();
    process.exit(1);
  });

// One device: its namespace on the bridge, its core, its browser.
async function appareil(nom, numero) {
  const ns = PREFIXE + numero;
  ip("netns", "add", ns);
  nsCrees.push(ns);
  ip("-n", ns, "link", "add", "eth0", "type", "veth", "peer", "name", "b" + numero, "netns", PONT);
  ip("-n", PONT, "link", "set", "b" + numero, "master", "br0", "up");
  ip("-n", ns, "link", "set", "lo", "up");
  ip("-n", ns, "link", "set", "eth0", "up");
  ip("-n", ns, "addr", "add", `10.77.${RESEAU}.${numero}/24`, "dev", "eth0");
  ip("-n", ns, "route", "add", "default", "dev", "eth0");

  const racine = join(dossier, nom);
  mkdirSync(racine, { recursive: true });
  const env = { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(racine, "maison") };
  const serveur = spawn("ip", ["netns", "exec", ns, serveurEssai, "--racine", join(racine, "racine")], { stdio: ["pipe", "pipe", "inherit"], env });
  const origine = `http://127.0.0.1:${await portAnnonce(serveur, nom + "'s test server")}`;
  // Chromium started inside the same namespace, so that 127.0.0.1 is this core.
  const lanceur = join(racine, "chromium");
  writeFileSync(lanceur, `#!/bin/sh\nexec ip netns exec ${ns} /usr/bin/chromium "$@"\n`);
  chmodSync(lanceur, 0o755);
  const contexte = await ouvrirChromium(join(racine, "profil"), GRANDE, lanceur);
  const page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !erreurAttendue(m)) erreurs.push(m.text());
  });
  const a = { nom, ns, serveur, origine, contexte, page, erreurs };
  appareils.push(a);
  return a;
}

let alpha, bravo;

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-liaison-"));
  mkdirSync(captures, { recursive: true });
  ip("netns", "add", PONT);
  nsCrees.push(PONT);
  ip("-n", PONT, "link", "add", "br0", "type", "bridge");
  ip("-n", PONT, "link", "set", "br0", "up");
  alpha = await appareil("alpha", 1);
  bravo = await appareil("bravo", 2);
});

after(async () => {
  for (const a of appareils) {
    await a.contexte?.close().catch(() => {});
    if (a.serveur.exitCode === null) {
      const fini = new Promise((r) => a.serveur.on("exit", r));
      a.serveur.stdin.end();
      await fini;
    }
  }
  nettoyer();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  for (const a of appareils) assert.deepEqual(a.erreurs, [], "errors of " + a.nom + "'s page");
});

// A command of the core, through the page's bridge.
const appeler = (a, nom, args = {}) => a.page.evaluate(([n, x]) => window.tarvik.invoke(n, x), [nom, args]);

async function aller(a, nom) {
  const entree = a.page.locator(`nav button[data-page="${nom}"]`);
  if (!(await entree.isVisible())) await a.page.locator("header.barre button[aria-controls='menu-principal']").click();
  await entree.click();
  await a.page.waitForFunction(() => document.activeElement?.matches("main h1"));
}

// The state in both windows, from the page's top, once no command runs.
async function capture(a, nom, { attendre = true } = {}) {
  const { page } = a;
  for (const [taille, vue] of [["", GRANDE], ["-petite", PETITE]]) {
    await page.setViewportSize(vue);
    if (attendre) await page.locator(".progression .roue").waitFor({ state: "detached" });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(captures, `liaison-${a.nom}-${nom}${taille}.png`), fullPage: true });
    await verifierAccessibilite(page, `${a.nom} ${nom}${taille}`);
    const large = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(large <= 0, `${nom}${taille}: ${large} px of sideways scroll`);
  }
  await page.setViewportSize(GRANDE);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const bouton = (a, nom) => a.page.getByRole("button", { name: nom, exact: true });
const alerte = (a) => a.page.getByRole("alert");
const statut = (a, texte) => a.page.getByRole("status").getByText(texte);

async function attendreQue(condition, delai, quoi) {
  const fin = Date.now() + delai;
  while (Date.now() < fin) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 500));
  }
  assert.fail(`not within ${delai / 1000} s: ${quoi}`);
}

// The station on the local Wi-Fi only, under the device's call sign (which
// also names the device until it is renamed).
async function stationWifi(a, indicatif = a.nom) {
  const p = await appeler(a, "lire_parametres");
  p.messagerie = { ...p.messagerie, port: "", wifi_local: true, indicatif };
  await appeler(a, "enregistrer_parametres", { valeur: p });
}

let numero;

test("first start on both devices; alpha holds the group's channel, each a member of its own", async () => {
  for (const a of [alpha, bravo]) {
    await a.page.goto(a.origine + "/");
    await a.page.getByLabel("Code de verrouillage").fill(CODE);
    await a.page.getByLabel("Confirmez le code").fill(CODE);
    await bouton(a, "Définir le code").click();
    await bouton(a, "Plus tard").click();
    await a.page.locator("main h1").filter({ hasText: "État" }).waitFor();
  }
  // Bravo has no call sign yet: it takes its name as it joins.
  await stationWifi(alpha);
  await stationWifi(bravo, "");
  await appeler(alpha, "creer_canal_prive", { nom: "Foyer", prereglage: "long-fast" });
  assert.equal(await appeler(alpha, "connecter_radio"), null);
  const membre = (prenom) => ({ membre: { prenom, categorie: "adulte", traitements: "", allergies: "", notes: "" } });
  await appeler(alpha, "enregistrer_membre", membre("Ana"));
  await appeler(bravo, "enregistrer_membre", membre("Bastien"));
  // No household yet: the board keeps its line to itself.
  assert.equal(await alpha.page.locator("[data-ligne-appareils]").count(), 0);

  await aller(alpha, "appareils_lies");
  await alpha.page.locator("main h1").filter({ hasText: "Appareils liés" }).waitFor();
  await alpha.page.locator("[data-sans-foyer]").waitFor();
  await alpha.page.locator("[data-nom]").getByText("Cet appareil : alpha").waitFor();
  await capture(alpha, "sans-foyer");
});

test("alpha invites: the number large, the time left, the link and QR code only on request", async () => {
  await bouton(alpha, "Inviter un appareil").click();
  const affiche = alpha.page.locator("[data-numero]");
  await affiche.waitFor();
  numero = await affiche.getAttribute("data-numero");
  assert.match(numero, /^\d{6}$/);
  assert.equal((await affiche.textContent()).trim(), numero.slice(0, 3) + " " + numero.slice(3));
  await alpha.page.locator("[data-reste]").getByText(/^Expire dans (9 min [0-5]\d|10 min 00) s$/).waitFor();
  await alpha.page.getByText("En attente : tapez ce numéro sur l'autre appareil.").waitFor();
  // Inviting made the household: alpha is its only device so far.
  await alpha.page.getByText("Aucun autre appareil rencontré pour l'instant.").waitFor();
  assert.equal(await alpha.page.locator("[data-lien]").count(), 0, "no link before it is asked for");
  await capture(alpha, "invitation");

  await bouton(alpha, "Montrer le lien et le QR code").click();
  const montre = alpha.page.locator("[data-lien-montre]");
  await montre.getByText(/^Quiconque a ce lien ou ce QR code peut rejoindre le foyer/).waitFor();
  await montre.locator("[data-qr]").waitFor();
  assert.match(await montre.locator("[data-lien]").inputValue(), /\/lier#1\.[A-Za-z0-9_-]+$/);
  await capture(alpha, "invitation-lien");
  await bouton(alpha, "Cacher le lien et le QR code").click();
  await montre.waitFor({ state: "detached" });

  // Its own number typed on alpha is refused and spends nothing.
  await alpha.page.getByLabel("Numéro à six chiffres").fill(numero);
  await bouton(alpha, "Rejoindre").click();
  await alerte(alpha).getByText("C'est le numéro de l'invitation ouverte sur cet appareil : tapez-le sur l'appareil qui doit rejoindre le foyer.").waitFor();
  await alpha.page.locator('[data-etat-invitation="attente"]').waitFor();
  await alpha.page.getByLabel("Numéro à six chiffres").fill("");
});

test("bravo: a number of five digits and a wrong one are refused with the core's sentences", async () => {
  await aller(bravo, "appareils_lies");
  await bravo.page.locator("[data-sans-foyer]").waitFor();
  const champ = bravo.page.getByLabel("Numéro à six chiffres");
  await champ.fill("12345");
  await bouton(bravo, "Rejoindre").click();
  await alerte(bravo).getByText("Le numéro de liaison compte 6 chiffres.").waitFor();

  const faux = String((Number(numero) + 1) % 1_000_000).padStart(6, "0");
  await champ.fill(faux);
  await bouton(bravo, "Rejoindre").click();
  // The progress line while the core waits for an answer.
  await bravo.page.locator("[data-recherche]").getByText(/^Recherche de l'appareil qui invite… \(\d+ s au plus\)/).waitFor();
  await capture(bravo, "recherche", { attendre: false });
  await alerte(bravo).getByText("Numéro incorrect. Après 5 essais, l'invitation se ferme : il faudra un nouveau numéro.").waitFor();
  await bravo.page.locator("[data-recherche]").waitFor({ state: "detached" });
  await capture(bravo, "numero-faux");
});

test("bravo joins with the number typed in two groups, erasing its own rows after a second confirmation", async () => {
  // Its name is asked as it joins, from the one it has until then.
  const nomRejoint = bravo.page.getByLabel("Nom de cet appareil dans le foyer");
  assert.equal(await nomRejoint.inputValue(), "Ordinateur");
  await nomRejoint.fill("bravo");
  await bravo.page.getByLabel("Numéro à six chiffres").fill(numero.slice(0, 3) + " " + numero.slice(3));
  await bouton(bravo, "Rejoindre").click();
  const resume = bravo.page.locator("[data-resume]");
  await resume.getByText("alpha invite cet appareil dans son foyer : les données du foyer se synchroniseront entre vos appareils.").waitFor();
  await resume.getByText("Le canal radio privé « Foyer » sera installé sur cet appareil.").waitFor();
  await resume.getByText(/^Cet appareil a déjà \d+ lignes? de données du foyer\.$/).waitFor();
  assert.ok(await bravo.page.getByLabel("Les garder et les fusionner avec le foyer").isChecked(), "keeping is the default");
  await capture(bravo, "resume");

  await bravo.page.getByLabel("Les effacer et ne garder que les données du foyer").check();
  await bouton(bravo, "Rejoindre le foyer").click();
  const dialogue = bravo.page.getByRole("dialog");
  await dialogue.getByText(/^Les \d+ lignes de données du foyer de cet appareil seront effacées définitivement|^La ligne de données/).waitFor();
  assert.equal(await bravo.page.evaluate(() => document.activeElement?.textContent?.trim()), "Annuler");
  await capture(bravo, "effacer-confirmation");
  await dialogue.getByRole("button", { name: "Effacer et rejoindre" }).click();
  await statut(bravo, "Cet appareil fait maintenant partie du foyer.").waitFor();
  const membres = await appeler(bravo, "membres");
  assert.ok(!membres.some((m) => m.prenom === "Bastien"), "bravo's own member was erased");

  // Alpha's page follows its invitation's end, under the name bravo gave.
  await alpha.page.locator('[data-etat-invitation="liee"]')
    .getByText("bravo a rejoint le foyer. L'invitation est fermée : elle ne sert qu'à un appareil.").waitFor();
  await capture(alpha, "invitation-liee");

  // The next step is the station that sharing and messages need: connected
  // on the local Wi-Fi once the user says so.
  const suite = bravo.page.locator("[data-apres-liaison]");
  await suite.getByText(/^Le partage de fichiers et les messages du foyer passent par le poste radio/).waitFor();
  await capture(bravo, "apres-liaison");
  await stationWifi(bravo);
  await suite.getByRole("button", { name: "Connecter le Wi-Fi local" }).click();
  await statut(bravo, "Poste radio connecté par le Wi-Fi local.").waitFor();
  await suite.getByText(/^Le poste radio est connecté/).waitFor();
  assert.equal((await appeler(bravo, "etat_radio")).liaison, "wifi");
});

test("both pages show the other device reachable, with its last sync; alpha's board says so in one line", async () => {
  for (const [a, autre] of [[alpha, bravo], [bravo, alpha]]) {
    await a.page.locator(`[data-appareil="${autre.nom}"][data-joignable="true"]`).getByText("Joignable").waitFor({ timeout: 60_000 });
  }
  await attendreQue(async () => (await appeler(bravo, "membres")).map((m) => m.prenom).join() === "Ana", 60_000,
    "bravo holds alpha's rows only");
  // A change made once both know each other: the session that carries it
  // is each one's last sync with the other.
  await appeler(alpha, "enregistrer_membre", { membre: { prenom: "Chloé", categorie: "enfant", traitements: "", allergies: "", notes: "" } });
  for (const [a, autre] of [[alpha, bravo], [bravo, alpha]])
    await a.page.locator(`[data-appareil="${autre.nom}"]`).getByText(/^Dernière synchronisation /).waitFor({ timeout: 60_000 });
  await attendreQue(async () => (await appeler(bravo, "membres")).map((m) => m.prenom).join() === "Ana,Chloé", 60_000,
    "alpha's new member reaches bravo");
  await bravo.page.locator("[data-synchro]").getByText(/Synchronisation allumée/).waitFor();
  await capture(bravo, "lie");
  await capture(alpha, "lie");

  await aller(alpha, "etat");
  await alpha.page.locator("[data-ligne-appareils]").getByText(/^1 appareil joignable sur 1 · dernière synchronisation /).waitFor();
  await capture(alpha, "accueil");
  await alpha.page.locator("[data-ligne-appareils]").getByRole("button", { name: "Appareils liés" }).click();
  await alpha.page.locator("main h1").filter({ hasText: "Appareils liés" }).waitFor();
});

test("a household sheet shared on alpha is listed on bravo", async () => {
  // The page of received sheets is not in this tree: the core's list says it.
  await appeler(alpha, "partager_foyer_radio", {
    partage: { nom: "Foyer Alpha", position: false, ressources: [], membres: [{ prenom: "Ana", categorie: "adulte" }] },
  });
  await attendreQue(async () => (await appeler(bravo, "foyers_radio")).some((f) => f.nom === "Foyer Alpha"), 60_000,
    "alpha's household sheet is listed on bravo");
});

test("a file shared on alpha's page shows its progress on bravo's and ends copied into bravo's exports", async () => {
  // Random bytes, so that nothing along the way could shrink them; alpha's
  // link slowed to 30 Mbit/s so that the 32 MiB take about 9 s to cross.
  const octets = randomBytes(32 * 1024 * 1024);
  const chemin = join(dossier, "releves-abri.bin");
  writeFileSync(chemin, octets);
  execFileSync("tc", ["-n", alpha.ns, "qdisc", "add", "dev", "eth0", "root", "tbf", "rate", "30mbit", "burst", "64kb", "latency", "400ms"]);
  try {
    await aller(alpha, "partage");
    await alpha.page.locator("[data-serveur]").getByText(/Partage en service \(port \d+\)/).waitFor({ timeout: 60_000 });
    await alpha.page.getByLabel("Fichier à partager").setInputFiles(chemin);
    await bouton(alpha, "Partager un fichier").click();
    await statut(alpha, "« releves-abri.bin » est offert aux appareils du foyer.").waitFor({ timeout: 60_000 });
    await alpha.page.locator('[data-envoi="releves-abri.bin"]').waitFor();

    // Bravo reads alpha's offers again at once, as its user asks, and takes
    // the file on its own (under its size limit, automatic reception on).
    await aller(bravo, "partage");
    await bouton(bravo, "Actualiser").click();
    await statut(bravo, "Les offres seront relues au prochain passage.").waitFor();
    const ligne = bravo.page.locator("[data-transfert]").filter({ has: bravo.page.getByRole("heading", { name: "releves-abri.bin" }) });
    await ligne.and(bravo.page.locator('[data-etat="en-cours"]')).locator("[data-debit]")
      .getByText(/^\S+ [kM]o par seconde · encore .+ environ$/).waitFor({ timeout: 60_000 });
    await ligne.locator("[data-avance]").getByText(/^\S+ [kM]o sur 34 Mo \(\d+ %\)$/).waitFor();
    await capture(bravo, "partage-en-cours");
    const pendant = (await appeler(bravo, "etat_partage")).receptions.find((x) => x.nom === "releves-abri.bin");
    assert.ok(pendant.etat === "en-cours" && pendant.fait < pendant.octets, "the transfer was still under way when captured");

    await ligne.and(bravo.page.locator('[data-etat="termine"]')).waitFor({ timeout: 60_000 });
    await ligne.getByRole("button", { name: "Copier dans Exports : releves-abri.bin" }).click();
    await statut(bravo, "« releves-abri.bin » copié dans Exports.").waitFor();
    const copie = (await ligne.locator("[data-copie]").textContent()).replace(/^Copie écrite : /, "").trim();
    assert.match(copie, /\/releves-abri\.bin$/);
    assert.ok(copie.startsWith(join(dossier, "bravo")), copie + " is not in bravo's data");
    assert.ok(readFileSync(copie).equals(octets), "bravo's exported copy differs from alpha's file");
    await capture(bravo, "partage-termine");
    // The sender's page lists the delivery to bravo.
    await alpha.page.locator('[data-envoi="releves-abri.bin"] [data-remise="bravo"]').getByText(/^bravo : 34 Mo sur 34 Mo/).waitFor();
    await capture(alpha, "partage-remis");
    for (const a of [alpha, bravo]) await aller(a, "appareils_lies");
  } finally {
    execFileSync("tc", ["-n", alpha.ns, "qdisc", "del", "dev", "eth0", "root"]);
  }
});

test("bravo renamed, sync off and on, an immediate sync; the page at 150 % text", async () => {
  await bravo.page.getByLabel("Nom de cet appareil").fill("  Bravo cuisine  ");
  await bouton(bravo, "Renommer").click();
  await bravo.page.locator("[data-nom]").getByText("Cet appareil : Bravo cuisine").waitFor();
  // The other device hears the new name at the next pass.
  await alpha.page.locator('[data-appareil="Bravo cuisine"]').waitFor({ timeout: 60_000 });

  await bravo.page.getByLabel("Synchroniser les données du foyer avec les autres appareils").uncheck();
  await bravo.page.locator("[data-synchro]").getByText(/Synchronisation éteinte/).waitFor();
  assert.ok(await bouton(bravo, "Synchroniser maintenant").isDisabled(), "no immediate sync while sync is off");
  await capture(bravo, "synchro-eteinte");
  // Switched off, bravo goes quiet: alpha sees it out of reach once 16 s pass.
  await alpha.page.locator('[data-appareil="Bravo cuisine"][data-joignable="false"]').getByText("Hors de portée").waitFor({ timeout: 60_000 });
  await bravo.page.getByLabel("Synchroniser les données du foyer avec les autres appareils").check();
  await bravo.page.locator("[data-synchro]").getByText(/Synchronisation allumée/).waitFor();
  // The service starts again on its ports: alpha hears bravo again, and bravo shows no error.
  await alpha.page.locator('[data-appareil="Bravo cuisine"][data-joignable="true"]').waitFor({ timeout: 60_000 });
  assert.equal(await bravo.page.locator("[data-apercu] [role=alert]").count(), 0,
    "bravo's sync error: " + (await bravo.page.locator("[data-apercu]").textContent()));
  await bouton(bravo, "Synchroniser maintenant").click();
  await statut(bravo, "Synchronisation demandée.").waitFor();

  await aller(bravo, "appareil");
  await bravo.page.getByLabel("Taille du texte (%)").fill("150");
  await bouton(bravo, "Enregistrer").click();
  await statut(bravo, "Réglages de l'appareil enregistrés.").waitFor();
  await aller(bravo, "appareils_lies");
  await bravo.page.locator('[data-appareil="alpha"]').waitFor();
  await capture(bravo, "lie-150");
});

test("bravo leaves the household after a confirmation that says what stays", async () => {
  await bouton(bravo, "Quitter le foyer").click();
  const dialogue = bravo.page.getByRole("dialog");
  await dialogue.getByText(
    "Les données du foyer restent sur cet appareil ; il cesse de se synchroniser avec les autres. Les autres appareils ne peuvent pas le retirer du foyer : ils le garderont dans leur liste.",
  ).waitFor();
  await capture(bravo, "quitter-confirmation");
  await dialogue.getByRole("button", { name: "Quitter le foyer" }).click();
  await bravo.page.locator("[data-sans-foyer]").waitFor();
  await capture(bravo, "quitte");
});

test("a pasted link gives the same summary; five wrong tries close alpha's invitation, and bravo is told why", async () => {
  await bouton(alpha, "Nouvelle invitation").click();
  const nouveau = await alpha.page.locator("[data-numero]").getAttribute("data-numero");
  await bouton(alpha, "Montrer le lien et le QR code").click();
  const lien = await alpha.page.locator("[data-lien]").inputValue();
  await bravo.page.getByLabel("Ou collez le lien d'invitation").fill("Voici le lien : " + lien + " à bientôt");
  await bouton(bravo, "Lire le lien").click();
  const resume = bravo.page.locator("[data-resume]");
  await resume.getByText("alpha invite cet appareil dans son foyer : les données du foyer se synchroniseront entre vos appareils.").waitFor();
  await bouton(bravo, "Refuser").click();
  await statut(bravo, "Invitation refusée.").waitFor();
  await resume.waitFor({ state: "detached" });

  // The fifth wrong number closes the invitation.
  const faux = String((Number(nouveau) + 1) % 1_000_000).padStart(6, "0");
  await Promise.all(Array.from({ length: 5 }, () => appeler(bravo, "rejoindre_par_numero", { numero: faux }).catch(() => null)));
  await alpha.page.locator('[data-etat-invitation="epuisee"]')
    .getByText("Trop d'essais avec un mauvais numéro : l'invitation est fermée. Faites une nouvelle invitation.").waitFor();
  assert.equal(await alpha.page.locator("[data-numero]").count(), 0, "a closed invitation shows no number");
  await capture(alpha, "invitation-epuisee");
  // The right number then: bravo's page says the invitation closed, and why.
  await bravo.page.getByLabel("Numéro à six chiffres").fill(nouveau);
  await bouton(bravo, "Rejoindre").click();
  await alerte(bravo).getByText(
    "L'invitation est fermée après 5 essais avec un mauvais numéro. Ouvrez-en une nouvelle sur l'appareil qui invite : elle aura un autre numéro.",
  ).waitFor();
  await capture(bravo, "invitation-fermee");
  await bouton(alpha, "Fermer l'invitation").click();
  await bouton(alpha, "Inviter un appareil").waitFor();
});

test("in English alpha's page holds none of its French sentences", async () => {
  await aller(alpha, "appareil");
  await alpha.page.locator('select[name="langue"]').selectOption("en");
  await bouton(alpha, "Enregistrer").click();
  await alpha.page.locator("main h1").filter({ hasText: "Device settings" }).waitFor();
  await aller(alpha, "appareils_lies");
  await alpha.page.locator("main h1").filter({ hasText: "Linked devices" }).waitFor();
  await alpha.page.locator('[data-appareil="Bravo cuisine"]').getByText(/^Last sync /).waitFor();
  const lire = (nom) => JSON.parse(readFileSync(join(racineSources, "ui", "src", "dictionnaires", nom), "utf8")).appareils_lies;
  const [fr, en] = [lire("fr.json"), lire("en.json")];
  const texte = await alpha.page.locator("main").innerText();
  for (const [cle, phrase] of Object.entries(fr))
    for (const morceau of phrase.split(/\{\w+\}/).map((x) => x.trim()))
      if (morceau.split(/\s+/).length >= 3 && morceau !== en[cle]) assert.ok(!texte.includes(morceau), `"${morceau}" (${cle}) in English`);
  await capture(alpha, "anglais");
});
