// The radio station page in Debian's Chromium against the real core
// (tests/outils/serveur_essai.cpp on a fresh data root): the simulated
// base station, the private channel and its QR code read back by zbarimg,
// a USB module played by the fake module on a pseudo-terminal (unplugged
// and plugged back in), and the Bluetooth search against python3-dbusmock's
// BlueZ. Each state is saved at 1360 x 860 and at 1000 x 680, and checked
// with axe-core (any serious or critical violation fails).
//
// The mock BlueZ needs a bus of its own: the test runs under
// dbus-run-session and hands that session bus to the core as its system
// bus, never the machine's.
//
//   dbus-run-session -- node --test tests/ui/radio_test.mjs
//     (with TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_NODE set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { allerA, arreterServeurEssai, ouvrirChromium, portAnnonce, programmePython, verifierAccessibilite } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");
const fauxModule = join(racineSources, "tests", "fakes", "module-meshtastic");

const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
// The natural voice that reads received messages: the fake library.
const fauxSherpa = process.env.TARVIK_FAUX_SHERPA;
const node = process.env.TARVIK_NODE || process.execPath;
const bus = process.env.DBUS_SESSION_BUS_ADDRESS;
assert.ok(serveurEssai && captures && fauxSherpa, "TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_SHERPA must be set");
assert.ok(bus, "run under dbus-run-session: the mock BlueZ must not reach the machine's system bus");
// Everything started here (the browser too) takes that bus for the system's.
process.env.DBUS_SYSTEM_BUS_ADDRESS = bus;

const CODE = "cheval agrafe 42";
const ATTENTE = 20_000;
const GRANDE = { width: 1360, height: 860 };
const PETITE = { width: 1000, height: 680 };
const SERVICE_MESHTASTIC = "6ba1b218-15a8-461f-9fa8-5dcae273eafd";

let dossier, serveur, contexte, page, origine, mock;
const dossierVoix = () => join(dossier, "racine", "donnees", "modeles", "voix-supertonic-3");
const erreursPage = [];
const aArreter = [];

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-radio-"));
  mkdirSync(captures, { recursive: true });
  const env = { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison"), DBUS_SYSTEM_BUS_ADDRESS: bus };
  mock = spawn(programmePython(), ["-m", "dbusmock", "--system", "--template", "bluez5"], { stdio: "ignore", env });
  await bluezPret(env);
  gdbus(env, "/", "org.bluez.Mock.AddAdapter", "hci0", "Tarvik");
  mkdirSync(join(dossier, "racine", "outils", "sherpa-onnx"), { recursive: true });
  symlinkSync(fauxSherpa, join(dossier, "racine", "outils", "sherpa-onnx", "libsherpa-onnx-c-api.so"));
  mkdirSync(dossierVoix(), { recursive: true });
  for (const n of ["duration_predictor.int8.onnx", "text_encoder.int8.onnx", "vector_estimator.int8.onnx", "vocoder.int8.onnx",
    "tts.json", "unicode_indexer.bin", "voice.bin"]) writeFileSync(join(dossierVoix(), n), "v");
  // Its sound goes to the audio double's sortie.wav.
  mkdirSync(join(dossier, "audio"));
  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")],
    { stdio: ["pipe", "pipe", "inherit"], env: { ...env, TARVIK_AUDIO_ESSAI: join(dossier, "audio") } });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  contexte = await ouvrirChromium(join(dossier, "profil"), GRANDE);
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
  for (const p of aArreter) if (p.exitCode === null) p.kill();
  await arreterServeurEssai(serveur);
  if (mock && mock.exitCode === null) mock.kill();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  assert.deepEqual(erreursPage, [], "errors of the page");
});

// A call on the mock's bus, its arguments in GVariant text form.
function gdbus(env, chemin, methode, ...args) {
  return execFileSync("gdbus", ["call", "--system", "--dest", "org.bluez", "--object-path", chemin, "--method", methode, ...args],
    { env, encoding: "utf8" });
}
async function bluezPret(env) {
  for (let i = 0; i < 100; ++i) {
    const r = execFileSync("gdbus", ["call", "--system", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.NameHasOwner", "org.bluez"], { env, encoding: "utf8" });
    if (r.includes("true")) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the mock BlueZ did not start");
}

const aller = (nom) => allerA(page, nom);

// The state in both windows, from the page's top, once no command runs.
async function capture(nom) {
  for (const [taille, vue] of [["", GRANDE], ["-petite", PETITE]]) {
    await page.setViewportSize(vue);
    await page.locator(".progression .roue").waitFor({ state: "detached" });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(captures, "radio-" + nom + taille + ".png"), fullPage: true });
    await verifierAccessibilite(page, nom + taille);
    const large = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(large <= 0, `${nom}${taille}: ${large} px of sideways scroll`);
  }
  await page.setViewportSize(GRANDE);
  // The frame folds or unfolds its menu on the resize event.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Whether the element is whole within the window as the page opens.
async function auPremierEcran(element, nom) {
  await page.evaluate(() => window.scrollTo(0, 0));
  const boite = await element.boundingBox();
  const hauteur = page.viewportSize().height;
  assert.ok(boite && boite.y >= 0 && boite.y + boite.height <= hauteur, `${nom}: ${JSON.stringify(boite)} in a ${hauteur} px window`);
}
async function auPremierEcranAuxDeuxTailles(element, nom) {
  for (const vue of [GRANDE, PETITE]) {
    await page.setViewportSize(vue);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await auPremierEcran(element, `${nom} at ${vue.width} x ${vue.height}`);
  }
  await page.setViewportSize(GRANDE);
}

// The household payload as the module hands it over: one part (01 00),
// then the message: a group text is kind 11, its number (under 128 here,
// one byte) and its text.
const texteGroupe = (numero, texte) => "0100" + "0b" + numero.toString(16).padStart(2, "0") + Buffer.from(texte, "utf8").toString("hex");
// An SOS "Blessé" (code 7) at 48.85, 2.35, as tarvik-radio message-encoder writes it.
const SOS_BLESSE = "0100" + "0307c0acefd103c0d3b41646809badd90650";

// Waits for an element's text to match, and shows what it said when it never did.
async function attendreTexte(element, motif, delai = ATTENTE) {
  const fin = Date.now() + delai;
  let lu = "";
  while (Date.now() < fin) {
    lu = (await element.innerText().catch(() => "")).replace(/\s+/g, " ").trim();
    if (motif.test(lu)) return lu;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.match(lu, motif);
}

const apercu = () => page.locator("[data-apercu]");
const bouton = (nom) => page.getByRole("button", { name: nom, exact: true });
const connecter = () => page.locator("[data-connexion]");

async function connecterPar(choix) {
  await page.getByLabel(choix, { exact: true }).check();
  await connecter().click();
  await apercu().getByText(/^\s*Connecté/).waitFor();
}
async function deconnecter() {
  await connecter().click();
  await apercu().getByText("Poste radio non connecté").waitFor();
}

test("first start, then the station page from the menu and from a notification's target", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
  await aller("radio");
  await page.locator("main h1").filter({ hasText: "Poste radio" }).waitFor();
  await apercu().getByText("Poste radio non connecté").waitFor();
  // Nothing is chosen for the user, the test station least of all, and
  // no airtime figure stands for a station that is not there.
  assert.equal(await page.locator('input[name="transport"]:checked').count(), 0, "no way to the module chosen beforehand");
  await apercu().locator("[data-temps-inconnu]").getByText("connu une fois le poste connecté").waitFor();
  assert.doesNotMatch(await apercu().innerText(), /\b0 s\b/);
  await connecter().click();
  await page.getByRole("alert").getByText("Choisissez comment joindre le module : un port USB, un module Bluetooth, le Wi-Fi local ou l'essai sans module.").waitFor();
  // The SOS comes first, and says why it cannot go yet.
  const sos = bouton("Envoyer un SOS");
  assert.ok(await sos.isDisabled());
  await page.locator("[data-sos-pourquoi]").getByText("Connectez le poste radio pour envoyer un SOS.").waitFor();
  await auPremierEcranAuxDeuxTailles(sos, "the SOS button");
  await capture("deconnecte");
});

test("the simulated base: connected, its battery and the module's, a question answered by its refusal", async () => {
  await page.getByLabel("Indicatif").fill("Alpha");
  await connecterPar("Essai sans module : un terminal fictif répond");
  // The option says what it does; the connected station is named for what it is.
  await apercu().getByText("Connecté : Simulation", { exact: true }).waitFor();
  await page.locator("[data-batterie-module]").getByText("76 %").waitFor();
  const base = page.locator('[data-contact="Base (simulée)"]');
  await base.waitFor();
  await base.getByText("58 %").waitFor();
  await capture("simulation");

  // A question to the base: the simulated base has no assistant and says so.
  await page.getByLabel("Station à interroger").selectOption({ label: "Base (simulée)" });
  const question = page.getByLabel("Votre question");
  await question.fill("x".repeat(201));
  await page.getByText("201 caractères sur 200").waitFor();
  assert.ok(await bouton("Poser la question").isDisabled(), "a question over 200 characters cannot go");
  await question.fill("Comment purifier de l'eau ?");
  await page.getByText("27 caractères sur 200").waitFor();
  await bouton("Poser la question").click();
  const reponse = page.locator('[data-question="Comment purifier de l\'eau ?"] [data-reponse]');
  await reponse.getByText("Réponse refusée").waitFor();
  await reponse.getByText(/^Base simulée, sans assistant : votre question « Comment purifier de l'eau \? »/).waitFor();
  await capture("question");
});

test("a text to the base goes sent, delivered and read, with the base's reply", async () => {
  await page.locator('[data-contact="Base (simulée)"]').click();
  const fil = page.locator("[data-fil]");
  await fil.getByRole("heading", { name: "Base (simulée)" }).waitFor();
  await fil.getByLabel("Votre message").fill("Nous sommes quatre, tout va bien.");
  // The live cost, in parts and seconds on air, then the hour's allowance.
  await fil.locator("[data-cout]").getByText(/^1 partie, [\d,]+ s d'émission\. Il reste \d+ s d'émission sur 360 s cette heure/).waitFor();
  await fil.getByRole("button", { name: "Envoyer" }).click();
  const envoye = fil.locator('[data-message="Nous sommes quatre, tout va bien."]');
  // The states show in their order (the base may answer within one turn
  // of the station, so some pass unseen); the last one stays.
  const ORDRE = ["En attente", "Envoyé", "Remis", "Lu"];
  const vus = [];
  const fin = Date.now() + ATTENTE;
  while (vus.at(-1) !== "Lu" && Date.now() < fin) {
    const e = (await envoye.locator("[data-etat]").textContent().catch(() => "")).replace(/^\S+\s/, "").trim();
    if (e && e !== vus.at(-1)) vus.push(e);
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(vus.at(-1), "Lu", "read in the end: " + vus.join(", "));
  assert.deepEqual(vus, ORDRE.filter((e) => vus.includes(e)), "in order: " + vus.join(", "));
  await fil.getByText("Bien reçu : « Nous sommes quatre, tout va bien. »").waitFor();
  await capture("texte");

  // The received reply read aloud, not what this station sent; with no
  // voice at all, the thread says so.
  await fil.getByRole("button", { name: "Lire à voix haute" }).click();
  await fil.getByRole("status").filter({ hasText: "Lu par la voix naturelle de Tarvik." }).waitFor();
  await fil.locator("li.recu.passage-lu").filter({ hasText: "Bien reçu : « Nous sommes quatre, tout va bien. »" }).waitFor();
  assert.equal(await envoye.evaluate((e) => e.classList.contains("passage-lu")), false);
  await fil.getByRole("button", { name: "Lire à voix haute" }).waitFor({ timeout: ATTENTE });
  renameSync(dossierVoix(), dossierVoix() + "-cachee");
  try {
    await page.evaluate(() => { window.voixDuSysteme = speechSynthesis.getVoices; speechSynthesis.getVoices = () => []; });
    await fil.getByRole("button", { name: "Lire à voix haute" }).click();
    await fil.getByRole("alert").filter({ hasText: "Aucune voix n'est disponible sur cet appareil." }).waitFor({ timeout: 5_000 });
  } finally {
    renameSync(dossierVoix() + "-cachee", dossierVoix());
    await page.evaluate(() => { speechSynthesis.getVoices = window.voixDuSysteme; });
  }

  // Erasing the conversation asks first and says that waiting messages stay.
  await fil.getByRole("button", { name: "Effacer cette conversation" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByText("Les messages encore en attente d'envoi restent et partiront.").waitFor();
  await dialogue.getByRole("button", { name: "Effacer", exact: true }).click();
  await fil.getByText("Aucun message dans cette conversation.").waitFor();
});

test("an SOS through its confirmation, then the base's answer; a quick status acknowledged", async () => {
  await page.getByLabel("Situation à signaler").selectOption({ label: "Blessé" });
  await bouton("Envoyer un SOS").click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByText("Envoyer un SOS à tout le groupe ?").waitFor();
  // Without a GPS nor a fixed position the confirmation says so before
  // anything is asked of the core, and leads to the field.
  await dialogue.locator("[data-sos-sans-position]").getByText(/^Aucune position n'est connue pour ce poste/).waitFor();
  assert.equal(await dialogue.getByRole("button", { name: "Envoyer le SOS" }).count(), 0, "nothing to send without a position");
  // The focus starts on cancel: Enter alone does nothing.
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), "Annuler");
  await capture("sos-sans-position");
  await dialogue.getByRole("button", { name: "Indiquer la position du poste" }).click();
  await dialogue.waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "latitude", "the field takes the focus");
  await page.getByLabel("Latitude (degrés)").fill("91");
  await page.getByLabel("Longitude (degrés)").fill("2,3522");
  await bouton("Enregistrer la position").click();
  await page.getByRole("alert").getByText(/^Latitude illisible/).waitFor();
  await page.getByLabel("Latitude (degrés)").fill("48,8566");
  await bouton("Enregistrer la position").click();
  await page.getByRole("status").getByText("Position du poste enregistrée.").waitFor();
  const { messagerie } = await page.evaluate(() => window.tarvik.invoke("lire_parametres", {}));
  assert.deepEqual([messagerie.latitude, messagerie.longitude], [48.8566, 2.3522]);

  await bouton("Envoyer un SOS").click();
  await dialogue.getByText("Un SOS « Blessé » part avec votre position, en priorité sur tout le reste.").waitFor();
  await dialogue.getByText("Position envoyée : 48,8566, 2,3522.").waitFor();
  await capture("sos-confirmation");
  await dialogue.getByRole("button", { name: "Envoyer le SOS" }).click();
  await page.getByRole("status").getByText("SOS confié au poste.").waitFor();
  await page.locator("[data-etat-sos]").getByText(/Dernier SOS « Blessé »/).waitFor();
  await page.locator('[data-contact="Base (simulée)"]').getByText("statut : Restez sur place").waitFor();
  await capture("sos");

  await bouton("En route").click();
  await page.getByRole("status").getByText("Statut « En route » confié au poste.").waitFor();
  // A status goes to the whole group, and the base answers the group.
  const groupe = page.locator("[data-groupe]");
  await groupe.getByText("1 non lu(s)").waitFor();
  await groupe.click();
  await page.locator("[data-fil]").getByText("Statut noté : En route").waitFor();
  // Read on opening.
  await groupe.getByText("1 non lu(s)").waitFor({ state: "detached" });
  await capture("statut");
});

test("the crisis screen has the radio SOS under its numbers, and it goes like the station page's", async () => {
  await page.locator("header.barre [data-urgence]").click();
  await page.locator("main h1").filter({ hasText: "Urgence" }).waitFor();
  const sos = page.locator("main [data-sos-bloc]");
  await sos.getByRole("button", { name: "Envoyer un SOS" }).waitFor();
  await auPremierEcranAuxDeuxTailles(sos.getByRole("button", { name: "Envoyer un SOS" }), "the crisis screen's SOS");
  // Its situations are buttons: the crisis screen holds no drop-down list.
  assert.equal(await page.locator("main select").count(), 0);
  await sos.getByRole("group", { name: "Situation à signaler" }).getByRole("button", { name: "Besoin de soins" }).click();
  await sos.getByRole("button", { name: "Envoyer un SOS" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByText("Un SOS « Besoin de soins » part avec votre position, en priorité sur tout le reste.").waitFor();
  await dialogue.getByRole("button", { name: "Envoyer le SOS" }).click();
  await page.getByRole("status").getByText("SOS confié au poste.").waitFor();
  await sos.locator("[data-etat-sos]").getByText(/Dernier SOS « Besoin de soins »/).waitFor();
  const { code } = await page.evaluate(() => window.tarvik.invoke("messages_radio", { limite: 5 })).then((l) => ({ code: l.filter((m) => m.genre === "sos").at(-1).texte }));
  assert.equal(code, "Besoin de soins");
  await capture("urgence-sos");
  await aller("radio");
});

test("the private channel: created, its QR code read back to the link shown, forgotten after confirmation", async () => {
  const canal = page.locator("[data-canal]");
  await canal.getByLabel("Nom du canal").fill("Famille");
  await canal.getByRole("button", { name: "Créer le canal" }).click();
  await page.getByRole("status").getByText("Canal privé créé.").waitFor();
  const lien = await canal.locator("[data-lien]").inputValue();
  assert.match(lien, /^https:\/\//);
  assert.match(await canal.locator("[data-empreinte]").textContent(), /^[0-9A-F]{4}-[0-9A-F]{4}$/);
  // Drawn as an image from a blob, never as markup in the page.
  const qr = canal.locator("img[data-qr]");
  assert.match(await qr.getAttribute("src"), /^blob:/);
  assert.equal(await canal.locator("svg").count(), 0);
  const fichier = join(dossier, "qr.png");
  await qr.screenshot({ path: fichier });
  const lu = execFileSync("zbarimg", ["--quiet", "--raw", fichier], { encoding: "utf8" }).trim();
  assert.equal(lu, lien);
  // The connected module's settings compared in sentences.
  await canal.locator("[data-comparaison]").getByText("Ce n'est pas le canal privé du foyer.").waitFor();
  await capture("canal");
  // Applied to the module, the comparison says so.
  await canal.getByRole("button", { name: "Appliquer au module" }).click();
  await page.getByRole("status").getByText("Canal appliqué au module.").waitFor();
  await canal.locator("[data-comparaison]").getByText("C'est le canal privé du foyer.").waitFor();
  await canal.locator("[data-comparaison]").getByText("Le module est sur le canal « Famille ».").waitFor();

  await canal.getByRole("button", { name: "Oublier le canal" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByText("Oublier le canal privé ?").waitFor();
  await capture("canal-oubli");
  // From the keyboard: the focus starts on cancel, and Escape keeps the channel.
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), "Annuler");
  await page.keyboard.press("Escape");
  await dialogue.waitFor({ state: "detached" });
  await canal.locator("img[data-qr]").waitFor();
  await canal.getByRole("button", { name: "Oublier le canal" }).click();
  await dialogue.getByRole("button", { name: "Oublier le canal" }).click();
  await canal.getByText(/^Aucun canal privé/).waitFor();

  // A link pasted back brings the same channel.
  await canal.getByLabel("Lien d'un canal à importer (collez-le)").fill(lien);
  await canal.getByRole("button", { name: "Importer" }).click();
  assert.equal(await canal.locator("[data-lien]").inputValue(), lien);
  await canal.getByRole("button", { name: "Oublier le canal" }).click();
  await dialogue.getByRole("button", { name: "Oublier le canal" }).click();
  await canal.getByText(/^Aucun canal privé/).waitFor();
  await deconnecter();
});

// A fake module on a fresh pty, its path linked at `lien`; answers once it listens.
function brancherModule(lien) {
  const p = spawn(programmePython(), [join(ici, "module_sur_pty.py"), lien, node, join(fauxModule, "serie.mjs"), String(0x0a1b2c3d)],
    { stdio: ["pipe", "pipe", "inherit"] });
  aArreter.push(p);
  return new Promise((resolve, reject) => {
    let lu = "";
    p.stdout.on("data", (d) => {
      lu += d;
      if (lu.includes('"pret":true')) resolve(p);
    });
    p.on("exit", (code) => reject(new Error("the fake module stopped: " + code)));
  });
}

test("a USB module on a serial line: connected, unplugged and reconnecting, plugged back in", async () => {
  const lien = join(dossier, "module");
  let module = await brancherModule(lien);
  await page.getByLabel("Autre port série", { exact: true }).check();
  await page.getByLabel("Chemin du port série").fill(lien);
  await connecter().click();
  await apercu().getByText("Connecté : module USB").waitFor();
  // A node the module reports but that the station never heard (its time
  // 0): no "heard on" date under its name, neither in the list nor its thread.
  module.stdin.write('position 305419896 {"latitudeI":488500000,"longitudeI":23500000}\n');
  const muet = page.locator('[data-contact="!12345678"]');
  await muet.waitFor();
  assert.doesNotMatch(await muet.locator(".resume").textContent(), /Entendu|1970/);
  await muet.click();
  await page.locator("[data-fil] h3").getByText("!12345678").waitFor();
  assert.doesNotMatch(await page.locator("[data-fil] p.doux").textContent(), /Entendu|1970/);
  await page.locator("[data-groupe]").click();
  await capture("usb");

  // A long conversation shows its newest messages, older ones on demand.
  for (let i = 1; i <= 45; ++i) module.stdin.write(`prive 305419896 ${texteGroupe(i, "Relevé " + i)}\n`);
  const fil = page.locator("[data-fil]");
  await fil.locator('[data-message="Relevé 45"]').waitFor();
  assert.equal(await fil.locator("ol.messages-radio > li").count(), 40);
  assert.equal(await fil.locator('[data-message="Relevé 1"]').count(), 0);
  await fil.getByRole("button", { name: /^Afficher \d+ messages plus anciens$/ }).click();
  await fil.locator('[data-message="Relevé 1"]').waitFor();

  // A received SOS, with this page closed: the board and the
  // notifications show it first, and "I have seen it" puts it aside.
  await aller("etat");
  module.stdin.write(`prive 305419896 ${SOS_BLESSE}\n`);
  const recu = page.locator("[data-sos-tableau]");
  await recu.getByRole("heading", { name: "SOS reçu de !12345678" }).waitFor();
  await recu.getByText("Blessé", { exact: true }).waitFor();
  await recu.getByText("Position 48,85, 2,35").waitFor();
  await capture("sos-tableau");
  await aller("notifications");
  await recu.getByRole("heading", { name: "SOS reçu de !12345678" }).waitFor();
  await recu.getByRole("button", { name: "J'ai vu ce SOS" }).click();
  await recu.waitFor({ state: "detached" });
  await aller("etat");
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
  assert.equal(await recu.count(), 0, "seen on one page, put aside on the other");
  await aller("radio");
  await page.locator('[data-message="Relevé 45"]').waitFor();
  assert.equal(await page.locator("[data-sos-recu]").count(), 0, "seen from the notifications, not again on the station page");

  const fini = new Promise((r) => module.on("exit", r));
  module.stdin.write("debrancher\n");
  await fini;
  await apercu().locator("[data-reconnexion]").getByText("Liaison perdue : reconnexion en cours…").waitFor();
  assert.equal(await connecter().textContent().then((x) => x.trim()), "Déconnecter", "a reconnection can be stopped");
  // What is given now waits for the module, and the page says so.
  await page.locator("[data-sos-pourquoi]").getByText(/^Liaison en cours de rétablissement : un SOS donné maintenant attend/).waitFor();
  assert.ok(await bouton("Envoyer un SOS").isEnabled(), "an SOS can be given while reconnecting");
  await fil.getByLabel("Votre message").fill("Nous attendons la reconnexion.");
  await fil.locator("[data-envoi-pourquoi]").getByText(/^Liaison en cours de rétablissement/).waitFor();
  await fil.getByRole("button", { name: "Envoyer" }).click();
  await page.getByRole("status").getByText("Message confié au poste. Il partira à la reconnexion.").waitFor();
  await capture("usb-reconnexion");
  // The board's item about the lost link leads back here.
  await aller("notifications");
  await page.locator('[data-alerte="op-radio-coupee"]').getByRole("button", { name: /^Ouvrir Poste radio/ }).click();
  await page.locator("main h1").filter({ hasText: "Poste radio" }).waitFor();

  module = await brancherModule(lien);
  await apercu().locator("[data-reconnexion]").waitFor({ state: "detached", timeout: 60_000 });
  await apercu().getByText("Connecté : module USB").waitFor();
  // The text given during the outage went once the module was back.
  await page.locator('[data-message="Nous attendons la reconnexion."] [data-etat="emis"]').waitFor();
  await deconnecter();
  module.stdin.write("debrancher\n");
});

test("when the hour's airtime runs low the line says how many texts still go, that the rest waits, and what is kept", async () => {
  await page.locator('select[name="prereglage"]').selectOption({ label: "Longue portée, lent" });
  await connecterPar("Essai sans module : un terminal fictif répond");
  const fil = page.locator("[data-fil]");
  const cout = fil.locator("[data-cout]");
  const long = "Relevé des réserves, pièce par pièce. ".repeat(10).slice(0, 400);
  await fil.getByLabel("Votre message").fill(long);
  // Counted at the typed text's own cost, once the line has it.
  await attendreTexte(cout, /^\d+ parties, [\d,]+ s d'émission\. Il reste [\d\s]+ s d'émission sur 360 s cette heure : environ \d+ textes peuvent encore partir, les suivants attendront l'heure prochaine\. 90 s de chaque heure restent gardées pour les SOS et les statuts\.$/);
  const possibles = Number(/environ (\d+) textes/.exec(await cout.innerText())[1]);
  assert.ok(possibles > 0 && possibles < 30, `${possibles} texts of 400 characters in the hour's 270 ordinary seconds`);
  for (let i = 0; i < possibles + 3; ++i) await page.evaluate((x) => window.tarvik.invoke("envoyer_texte_radio", { texte: x }), `${i} ${long}`.slice(0, 400));
  await attendreTexte(cout, / : plus aucun texte ne part avant l'heure prochaine, ceux en attente partiront alors\. 90 s de chaque heure restent gardées pour les SOS et les statuts\.$/, 60_000);
  const attente = await page.evaluate(() => window.tarvik.invoke("etat_radio", {})).then((e) => e.en_attente);
  assert.ok(attente >= 1, `${attente} texts wait for the next hour`);
  await capture("temps-epuise");
  await fil.getByLabel("Votre message").fill("");
  await deconnecter();
  await page.locator('select[name="prereglage"]').selectOption({ label: "Longue portée, rapide" });
});

test("the Bluetooth search lists the module the mock bus shows, strongest first, and the choice is stored", async () => {
  const env = { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: bus };
  const ajouter = (adresse, nom, rssi) =>
    gdbus(env, "/", "org.freedesktop.DBus.Mock.AddObject", "/org/bluez/hci0/dev_" + adresse.replaceAll(":", "_"), "org.bluez.Device1",
      `{'Address': <'${adresse}'>, 'Adapter': <objectpath '/org/bluez/hci0'>, 'Alias': <'${nom}'>, 'Name': <'${nom}'>, ` +
        `'Connected': <false>, 'ServicesResolved': <false>, 'Paired': <false>, 'UUIDs': <@as ['${SERVICE_MESHTASTIC}']>, 'RSSI': <int16 ${rssi}>}`,
      "@a(ssss) []");
  ajouter("C0:FF:EE:00:00:02", "Relais", -88);
  ajouter("C0:FF:EE:00:00:01", "Module Alpha", -52);
  await page.getByText("Bluetooth allumé.").waitFor();
  await bouton("Chercher les modules Bluetooth").click();
  await page.getByText("Recherche des modules à portée…").waitFor();
  await capture("bluetooth-recherche");
  const trouves = page.locator("[data-module-ble]");
  await trouves.first().waitFor();
  assert.deepEqual(await trouves.allTextContents().then((l) => l.map((x) => x.replace(/\s+/g, " ").trim())), [
    "Module Bluetooth « Module Alpha » signal fort (-52 dBm)",
    "Module Bluetooth « Relais » signal faible (-88 dBm)",
  ]);
  await page.getByLabel(/Module Alpha/).check();
  await bouton("Enregistrer sans connecter").click();
  await page.getByRole("status").getByText("Réglages du poste enregistrés.").waitFor();
  const reglages = await page.evaluate(() => window.tarvik.invoke("lire_parametres", {}));
  const id = await trouves.first().getAttribute("data-module-ble");
  assert.equal(reglages.messagerie.port, "ble:" + id);
  await capture("bluetooth");
});

test("at 200 % text the page keeps its width and the SOS stays on the first screen", async () => {
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill("200");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
  await aller("radio");
  await page.getByText("Poste radio non connecté").waitFor();
  await auPremierEcranAuxDeuxTailles(bouton("Envoyer un SOS"), "the SOS button at 200 %");
  await capture("grand-texte");
});

test("in English the page holds none of its French sentences", async () => {
  await aller("appareil");
  await page.locator('select[name="langue"]').selectOption("en");
  await page.getByLabel("Taille du texte (%)").fill("100");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.locator("main h1").filter({ hasText: "Device settings" }).waitFor();
  await aller("radio");
  await page.locator("main h1").filter({ hasText: "Radio station" }).waitFor();
  await page.getByText("Radio station not connected").waitFor();
  await page.getByLabel("Test without a module: a simulated device replies", { exact: true }).waitFor();
  const lire = (nom) => JSON.parse(readFileSync(join(racineSources, "ui", "src", "dictionnaires", nom), "utf8")).radio;
  const [fr, en] = [lire("fr.json"), lire("en.json")];
  const texte = await page.locator("main").innerText();
  for (const [cle, phrase] of Object.entries(fr))
    for (const morceau of phrase.split(/\{\w+\}/).map((x) => x.trim()))
      if (morceau.split(/\s+/).length >= 3 && morceau !== en[cle]) assert.ok(!texte.includes(morceau), `"${morceau}" (${cle}) in English`);
  // The ten statuses the core names in French are said in English by their code.
  const statuts = await page.evaluate(() => window.tarvik.invoke("statuts_radio", {}));
  assert.deepEqual(statuts.map((x) => x.libelle), statuts.map((x) => fr["statut_" + x.code]), "the French names are the core's");
  await page.locator('[data-contact="Base (simulée)"]').getByText("status: Stay where you are").waitFor();
  assert.deepEqual(await page.locator(".statuts button").allTextContents(), statuts.map((x) => en["statut_" + x.code]));
  await capture("anglais");
});
