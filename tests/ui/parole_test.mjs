// Speech in the interface, in Debian's Chromium against the real core
// (tests/outils/serveur_essai.cpp): the microphone is the audio double
// (TARVIK_AUDIO_ESSAI) playing espeak-ng speech, the recogniser the real
// whisper-cli with its tiny model, or the fake when a run must answer a
// given text or fail. A logbook note dictated and stopped, by the buttons
// and by the shortcut, written at the caret; cancel leaving the field as it
// was; a dictated stock item shown before anything is saved; each failure
// sentence of the core shown under its field; a reaction sheet read aloud
// by the natural voice (the fake sherpa-onnx library, its sound going to
// the output double), its passages lit in turn, paused, resumed and
// stopped; radio listening, a transmission heard, transcribed, shown as it
// comes and found by the log's search, the log erased once confirmed. Each
// state is saved as a
// screenshot at 1360 x 860 and at 1000 x 680 with 200 % text, and checked
// with axe-core (any serious or critical violation fails).
//
//   node --test tests/ui/parole_test.mjs   (with TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_SHERPA set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, mkdirSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { allerA, arreterServeurEssai, invoquerCoeur, ouvrirChromium, portAnnonce, programmePython, verifierAccessibilite } from "./kit_interface.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
const fauxSherpa = process.env.TARVIK_FAUX_SHERPA;
assert.ok(serveurEssai && captures && fauxSherpa, "TARVIK_SERVEUR_ESSAI, TARVIK_CAPTURES and TARVIK_FAUX_SHERPA must be set");
const FICHIERS_VOIX = ["duration_predictor.int8.onnx", "text_encoder.int8.onnx", "vector_estimator.int8.onnx", "vocoder.int8.onnx",
  "tts.json", "unicode_indexer.bin", "voice.bin"];

const CODE = "cheval agrafe 42";
const GRANDE = { width: 1360, height: 860 };
const PETITE = { width: 1000, height: 680 };

let dossier, audio, modele, serveur, contexte, page, origine;
const erreursPage = [];
const chemin = (...p) => join(dossier, ...p);

// The recogniser the core starts: the real program when the file "mode"
// says so, else the fake reading its scenario.
function ecrireRecogniseur(reel) {
  const script = chemin("whisper-cli");
  writeFileSync(script, `#!/bin/sh
if [ "$(cat '${chemin("mode")}')" = reel ]; then exec '${reel}' "$@"; fi
exec '${join(racineSources, "tests", "fakes", "whisper-cli", "whisper-cli")}' "$@"
`);
  chmodSync(script, 0o755);
  return script;
}
const reel = () => writeFileSync(chemin("mode"), "reel");
// The fake's next runs answer `stdout`, or fail with `stderr`.
function fausse(execution) {
  writeFileSync(chemin("mode"), "faux");
  writeFileSync(chemin("scenario.json"), JSON.stringify({ runs: [execution] }));
}
const appelsRecogniseur = () =>
  existsSync(chemin("appels", "appels.jsonl")) ? readFileSync(chemin("appels", "appels.jsonl"), "utf8").trim().split("\n").length : 0;

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-parole-"));
  mkdirSync(captures, { recursive: true });
  audio = chemin("audio");
  mkdirSync(audio);
  mkdirSync(chemin("appels"));
  execFileSync("espeak-ng", ["-v", "fr", "-w", join(audio, "parole.wav"),
    "Le puits du jardin a été vérifié ce matin, l'eau est claire."]);
  execFileSync("sox", ["-n", "-r", "16000", "-c", "1", "-b", "16", join(audio, "silence.wav"), "trim", "0", "3"]);
  copyFileSync(join(audio, "parole.wav"), join(audio, "entree.wav"));
  modele = chemin("ggml-essai.bin");
  execFileSync(programmePython(), [join(racineSources, "scripts", "modele-whisper-essai"), modele]);
  const programmeReel = join(execFileSync(join(racineSources, "scripts", "whisper-cli"), { encoding: "utf8" }).trim(), "bin", "whisper-cli");
  const recogniseur = ecrireRecogniseur(programmeReel);
  reel();
  // The natural voice: the fake library where the core looks, the seven files of a voice.
  mkdirSync(chemin("racine", "outils", "sherpa-onnx"), { recursive: true });
  symlinkSync(fauxSherpa, chemin("racine", "outils", "sherpa-onnx", "libsherpa-onnx-c-api.so"));
  mkdirSync(chemin("racine", "donnees", "modeles", "voix-supertonic-3"), { recursive: true });
  for (const n of FICHIERS_VOIX) writeFileSync(chemin("racine", "donnees", "modeles", "voix-supertonic-3", n), "v");
  serveur = spawn(serveurEssai, ["--racine", chemin("racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: {
      ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: chemin("maison"), TARVIK_AUDIO_ESSAI: audio,
      PELMUN_WHISPER: recogniseur, PELMUN_MODELE_DICTEE: modele,
      FAKE_WHISPER_RECORD: chemin("appels"), FAKE_WHISPER_SCENARIO: chemin("scenario.json"),
    },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  contexte = await ouvrirChromium(chemin("profil"), GRANDE);
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(20_000);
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

const boutonMenu = () => page.locator("header.barre button[aria-controls='menu-principal']");
const aller = (nom) => allerA(page, nom);
const appeler = (nom, args) => invoquerCoeur(page, nom, args);
const sansDefilementLateral = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

async function tailleTexte(pourcent) {
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill(String(pourcent));
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
}

// The window as it stands, in both sizes: the large one, then the small one
// at 200 % text (no sideways scroll), back to the large one. `revenir`
// brings the page back to the state once the text size was changed.
async function captureDeuxTailles(nom, revenir) {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(captures, "parole-" + nom + "-1360.png"), fullPage: true });
  await verifierAccessibilite(page, nom);
  await page.setViewportSize(PETITE);
  await boutonMenu().waitFor();
  await tailleTexte(200);
  await revenir();
  assert.equal(await sansDefilementLateral(), 0, "sideways scroll of " + nom);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(captures, "parole-" + nom + "-1000.png"), fullPage: true });
  await verifierAccessibilite(page, nom + " at 200 %");
  await tailleTexte(100);
  await page.setViewportSize(GRANDE);
  await boutonMenu().waitFor({ state: "hidden" });
  await revenir();
}

const note = () => page.locator('textarea[name="texte"]');
const commandes = (champ) => champ.locator("xpath=ancestor::div[contains(@class,'champ-dictable')][1]").locator("[data-dictee]");
async function ouvrirNote() {
  if (await note().isVisible()) return;
  await aller("carnet");
  if (!(await note().isVisible())) await page.getByRole("button", { name: "Écrire une note" }).click();
  await note().waitFor();
}
// Waits until the core has sent a level above silence.
const niveauEntendu = (champ) =>
  commandes(champ).locator("meter").evaluate((m) => new Promise((r) => {
    const voir = () => (m.value > 0 ? r(m.value) : setTimeout(voir, 50));
    voir();
  }));

test("first start", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
});

test("a logbook note dictated and stopped is found in the field, read by the real recogniser", async () => {
  reel();
  await ouvrirNote();
  await captureDeuxTailles("pret", ouvrirNote);
  const c = commandes(note());
  await c.getByRole("button", { name: "Dicter : Note" }).click();
  // The focus stays in the field; the level and the seconds left show.
  assert.equal(await note().evaluate((e) => e === document.activeElement), true);
  await niveauEntendu(note());
  await c.getByText(/^Encore 1[12]\d s$/).waitFor();
  await page.screenshot({ path: join(captures, "parole-ecoute-1360.png") });
  await verifierAccessibilite(page, "recording");
  await page.waitForTimeout(1500);
  await c.getByRole("button", { name: "Arrêter et écrire" }).click();
  await page.waitForFunction(() => document.querySelector('textarea[name="texte"]').value !== "");
  // The tiny model hears "Bonjour" in anything.
  assert.equal(await note().inputValue(), "Bonjour");
  assert.equal(await note().evaluate((e) => e === document.activeElement && e.selectionStart === e.value.length), true);
});

test("the shortcut starts and stops in the field, and the text goes in at the caret", async () => {
  fausse({ stdout: " Eau potable vérifiée\n" });
  await ouvrirNote();
  await note().fill("Début fin");
  await note().evaluate((e) => e.setSelectionRange(6, 6));
  await note().press("Alt+Shift+D");
  await commandes(note()).getByRole("button", { name: "Arrêter et écrire" }).waitFor();
  await niveauEntendu(note());
  await page.waitForTimeout(1200);
  assert.equal(await note().evaluate((e) => e === document.activeElement), true);
  await note().press("Alt+Shift+D");
  await page.waitForFunction(() => document.querySelector('textarea[name="texte"]').value !== "Début fin");
  assert.equal(await note().inputValue(), "Début Eau potable vérifiée fin");
  assert.equal(await note().evaluate((e) => e.selectionStart), "Début Eau potable vérifiée".length);
});

test("cancel, by its button or Escape, leaves the field as it was and transcribes nothing", async () => {
  fausse({ stdout: " ne doit pas paraître\n" });
  await ouvrirNote();
  await note().fill("garde ceci");
  const avant = appelsRecogniseur();
  const c = commandes(note());
  await c.getByRole("button", { name: "Dicter : Note" }).click();
  await niveauEntendu(note());
  await c.getByRole("button", { name: "Annuler la dictée" }).click();
  await c.getByRole("button", { name: "Dicter : Note" }).waitFor();
  await note().press("Alt+Shift+D");
  await niveauEntendu(note());
  await note().press("Escape");
  await c.getByRole("button", { name: "Dicter : Note" }).waitFor();
  // Escape cancelled the dictation, not the form.
  assert.equal(await note().inputValue(), "garde ceci");
  await page.waitForTimeout(500);
  assert.equal(appelsRecogniseur(), avant);
  // A new dictation starts cleanly after both.
  await note().press("Alt+Shift+D");
  await niveauEntendu(note());
  await page.waitForTimeout(1000);
  await note().press("Alt+Shift+D");
  await page.waitForFunction(() => document.querySelector('textarea[name="texte"]').value !== "garde ceci");
  assert.equal(await note().inputValue(), "garde ceci ne doit pas paraître");
});

test("a dictated stock item and a dictated take-out are shown before anything is saved", async () => {
  fausse({ stdout: " 6 bouteilles d'eau de 1,5 litre\n" });
  const phrase = () => page.locator('input[name="phrase"]');
  const ouvrirStocks = async () => {
    await aller("stocks");
    await phrase().waitFor();
  };
  await ouvrirStocks();
  const c = commandes(phrase());
  await c.getByRole("button", { name: "Dicter : Phrase" }).click();
  await niveauEntendu(phrase());
  await page.waitForTimeout(1200);
  await c.getByRole("button", { name: "Arrêter et écrire" }).click();
  await page.waitForFunction(() => document.querySelector('input[name="phrase"]').value !== "");
  assert.equal(await phrase().inputValue(), "6 bouteilles d'eau de 1,5 litre");
  await page.getByRole("button", { name: "Remplir l'article" }).click();
  await page.locator("[data-article-lu]").waitFor();
  const ajout = page.locator("form.ajout-rapide");
  assert.match(await ajout.locator('input[name="nom"]').inputValue(), /eau/i);
  assert.equal(await ajout.locator('input[name="quantite"]').inputValue(), "6");
  assert.deepEqual(await appeler("stocks", {}), [], "nothing saved before the household adds it");
  await captureDeuxTailles("article", async () => {
    await ouvrirStocks();
    await phrase().fill("6 bouteilles d'eau de 1,5 litre");
    await page.getByRole("button", { name: "Remplir l'article" }).click();
    await page.locator("[data-article-lu]").waitFor();
  });

  // Added by the household, then a dictated take-out: listed for
  // confirming, nothing taken out before it is applied.
  await page.getByRole("button", { name: "Ajouter un article" }).click();
  await page.waitForFunction(async () => (await window.tarvik.invoke("stocks", {})).length === 1);
  fausse({ stdout: " On a bu 2 bouteilles d'eau.\n" });
  await c.getByRole("button", { name: "Dicter : Phrase" }).click();
  await niveauEntendu(phrase());
  await page.waitForTimeout(1200);
  await c.getByRole("button", { name: "Arrêter et écrire" }).click();
  await page.waitForFunction(() => /bu 2 bouteilles/.test(document.querySelector('input[name="phrase"]').value));
  await page.getByRole("button", { name: "Décompter les sorties" }).click();
  const sortie = page.locator("[data-sorties-lues] [data-sortie]");
  await sortie.first().waitFor();
  assert.equal(await sortie.first().locator("input").inputValue(), "2");
  assert.equal((await appeler("stocks", {}))[0].quantite, 6, "nothing taken out before it is applied");
  await page.screenshot({ path: join(captures, "parole-sorties-1360.png") });
  await verifierAccessibilite(page, "dictated take-out");
});

// Each failure as the core words it, under the field that was dictated into.
const ECHECS = [
  {
    cas: "no microphone", phrase: "Aucun micro détecté.",
    avant: () => renameSync(join(audio, "entree.wav"), join(audio, "cachee.wav")),
    apres: () => renameSync(join(audio, "cachee.wav"), join(audio, "entree.wav")), sansArret: true,
  },
  { cas: "too short", phrase: "Dictée trop courte : parlez au moins une seconde.", duree: 0 },
  {
    cas: "silent", phrase: "Le micro n'a capté aucun son. Vérifiez qu'il est branché et autorisé.",
    avant: () => copyFileSync(join(audio, "silence.wav"), join(audio, "entree.wav")),
    apres: () => copyFileSync(join(audio, "parole.wav"), join(audio, "entree.wav")),
  },
  {
    cas: "no model", phrase: "Aucun modèle de dictée dans donnees/modeles.",
    pendant: () => renameSync(modele, modele + ".de-cote"), apres: () => renameSync(modele + ".de-cote", modele),
  },
  { cas: "nothing recognised", phrase: "Aucune parole reconnue. Parlez plus près du micro.", recogniseur: { stdout: "" } },
  {
    cas: "transcription failed", phrase: "La transcription a échoué : modèle illisible",
    recogniseur: { stdout: "", stderr: "modèle illisible\n", statut: 1 },
  },
];

test("each failure sentence of the core is shown under the field, which stays as it was", async () => {
  await ouvrirNote();
  for (const e of ECHECS) {
    fausse(e.recogniseur ?? { stdout: " inutile\n" });
    await note().fill("avant");
    e.avant?.();
    try {
      const c = commandes(note());
      await c.getByRole("button", { name: "Dicter : Note" }).click();
      if (!e.sansArret) {
        await c.getByRole("button", { name: "Arrêter et écrire" }).waitFor();
        e.pendant?.();
        await page.waitForTimeout(e.duree ?? 1200);
        await c.getByRole("button", { name: "Arrêter et écrire" }).click();
      }
      await c.getByRole("alert").filter({ hasText: e.phrase }).waitFor();
      assert.equal((await c.getByRole("alert").textContent()).trim(), e.phrase, e.cas);
      assert.equal(await note().inputValue(), "avant", e.cas);
      await c.getByRole("button", { name: "Dicter : Note" }).waitFor();
      if (e.cas === "silent") {
        await page.screenshot({ path: join(captures, "parole-echec-1360.png") });
        await verifierAccessibilite(page, "failure");
      }
    } finally {
      e.apres?.();
    }
  }
});

// The flood reaction sheet of the household's place, prepared: what the
// reading tests read aloud.
async function ouvrirFiche() {
  await aller("reactions");
  await page.locator('select[name="scenario"]').selectOption({ label: "Inondation" });
  await page.getByLabel("Partir tout de suite, avec les sacs prêts").check();
  await page.getByRole("button", { name: "Préparer la fiche" }).click();
  const fiche = page.locator("[data-fiche-reaction]");
  await fiche.waitFor();
  return fiche;
}

test("a reaction sheet read aloud: its passages lit in turn, paused, resumed and stopped", async () => {
  await aller("habitations");
  await page.getByRole("button", { name: "Ajouter un lieu" }).click();
  await page.getByLabel("Nom du lieu", { exact: true }).fill("Maison du test");
  await page.getByLabel("Commune", { exact: true }).fill("Lyon");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Lieu enregistré.").waitFor();
  await ouvrirFiche();
  const fiche = page.locator("[data-fiche-reaction]");
  // Each passage lit, in the order it was lit.
  await page.evaluate(() => {
    window.passagesLus = [];
    new MutationObserver((ms) => {
      for (const m of ms)
        if (m.target.classList?.contains("passage-lu")) window.passagesLus.push(m.target.innerText.trim());
    }).observe(document.querySelector("[data-fiche-reaction]"), { subtree: true, attributes: true, attributeFilter: ["class"] });
  });
  const lus = () => page.evaluate(() => window.passagesLus);
  const auMoins = (n) => page.waitForFunction((n) => window.passagesLus.length >= n, n, { timeout: 30_000 });
  await fiche.getByRole("button", { name: "Lire à voix haute" }).click();
  await fiche.getByRole("status").filter({ hasText: "Lu par la voix naturelle de Tarvik." }).waitFor();
  await auMoins(3);
  const titre = (await fiche.locator("h2").innerText()).trim();
  const [premier, deuxieme, troisieme] = await lus();
  assert.equal(premier, titre);
  // Lit in the sheet's order, one passage at a time.
  const ordre = await fiche.evaluate((f, textes) => {
    const blocs = [...f.querySelectorAll("h2, h3, p, li, tr")].map((e) => e.innerText.trim());
    return textes.map((t) => blocs.indexOf(t));
  }, [premier, deuxieme, troisieme]);
  assert.ok(ordre[0] >= 0 && ordre[0] < ordre[1] && ordre[1] < ordre[2], "passages lit in order: " + ordre);
  assert.equal(await fiche.locator(".passage-lu").count(), 1);
  await page.screenshot({ path: join(captures, "parole-lecture-1360.png") });
  await verifierAccessibilite(page, "reading aloud");

  await fiche.getByRole("button", { name: "Pause" }).click();
  const enPause = (await fiche.locator(".passage-lu").innerText()).trim();
  const nombreEnPause = (await lus()).length;
  await page.waitForTimeout(1500);
  assert.equal((await lus()).length, nombreEnPause, "nothing lit while paused");
  await fiche.getByRole("button", { name: "Reprendre" }).click();
  // Resumed from the passage it paused on, then on to the next ones.
  assert.equal((await fiche.locator(".passage-lu").innerText()).trim(), enPause);
  await auMoins(nombreEnPause + 1);
  const apres = await fiche.evaluate((f, [a, b]) => {
    const blocs = [...f.querySelectorAll("h2, h3, p, li, tr")].map((e) => e.innerText.trim());
    return [blocs.indexOf(a), blocs.indexOf(b)];
  }, [enPause, (await lus())[nombreEnPause]]);
  assert.ok(apres[0] >= 0 && apres[0] < apres[1], "resumed in order: " + apres);

  await fiche.getByRole("button", { name: "Arrêter la lecture" }).click();
  await fiche.getByRole("button", { name: "Lire à voix haute" }).waitFor();
  assert.equal(await fiche.locator(".passage-lu").count(), 0);
  const apresArret = (await lus()).length;
  await page.waitForTimeout(1500);
  assert.equal((await lus()).length, apresArret, "nothing lit once stopped");
  assert.ok(existsSync(join(audio, "sortie.wav")), "the voice played to the output");
});

test("with neither the natural voice nor a voice of the system, reading says so at once and lights nothing", async () => {
  const voixDossier = chemin("racine", "donnees", "modeles", "voix-supertonic-3");
  renameSync(voixDossier, voixDossier + "-cachee");
  try {
    // The web view offers speech synthesis with no voice behind it.
    await page.evaluate(() => { speechSynthesis.getVoices = () => []; });
    const fiche = await ouvrirFiche();
    await fiche.getByRole("button", { name: "Lire à voix haute" }).click();
    await fiche.getByRole("alert").filter({ hasText: "Aucune voix n'est disponible sur cet appareil." }).waitFor({ timeout: 5_000 });
    assert.equal(await fiche.locator(".passage-lu").count(), 0);
    await fiche.getByRole("button", { name: "Lire à voix haute" }).waitFor();
  } finally {
    renameSync(voixDossier + "-cachee", voixDossier);
  }
});

test("the reading speed and voice are device settings, and the system's voice reads at that speed", async () => {
  const vitesse = () => page.getByLabel("Vitesse de la lecture à voix haute (0,5 à 2)");
  const voix = () => page.getByLabel("Voix de la lecture à voix haute");
  const regler = async (v, n) => {
    await aller("appareil");
    await vitesse().fill(v);
    await voix().selectOption({ label: n });
    await page.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
  };
  await regler("1.5", "Voix 3");
  const r = await appeler("lire_appareil", {});
  assert.deepEqual([r.vitesse_lecture, r.voix_lecture], [1.5, 2]);
  await aller("carnet");
  await aller("appareil");
  assert.equal(await vitesse().inputValue(), "1.5");
  assert.equal(await voix().inputValue(), "2");

  // Without the natural voice, the system's reads each passage at that speed.
  const voixDossier = chemin("racine", "donnees", "modeles", "voix-supertonic-3");
  renameSync(voixDossier, voixDossier + "-cachee");
  try {
    await page.evaluate(() => {
      window.vitessesLues = [];
      window.syntheseDuSysteme = [speechSynthesis.getVoices, speechSynthesis.speak];
      speechSynthesis.getVoices = () => [{ name: "essai", lang: "fr-FR" }];
      // Each passage starts and none ends: the reading runs until stopped.
      speechSynthesis.speak = (u) => {
        window.vitessesLues.push(u.rate);
        setTimeout(() => u.onstart?.(), 10);
      };
    });
    const fiche = await ouvrirFiche();
    await fiche.getByRole("button", { name: "Lire à voix haute" }).click();
    await fiche.getByRole("status").filter({ hasText: "Lu par la voix du système" }).waitFor();
    await page.waitForFunction(() => window.vitessesLues.length >= 3);
    const vitesses = await page.evaluate(() => window.vitessesLues);
    assert.deepEqual([...new Set(vitesses)], [1.5], "each passage at the setting's speed");
    await fiche.getByRole("button", { name: "Arrêter la lecture" }).click();
    await fiche.getByRole("button", { name: "Lire à voix haute" }).waitFor();
  } finally {
    renameSync(voixDossier + "-cachee", voixDossier);
    await page.evaluate(() => { [speechSynthesis.getVoices, speechSynthesis.speak] = window.syntheseDuSysteme; });
    await regler("1", "Voix 1");
  }
});

// A new start of the window: the page asks again what is installed.
async function redemarrerFenetre() {
  await page.reload();
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByRole("button", { name: "Déverrouiller" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
}

test("without a dictation model, the listening page and each note field say how to install it", async () => {
  const sansDictee = "La dictée n'est pas installée : installez le pack de parole depuis Paramètres, Mises à jour.";
  renameSync(modele, modele + ".cache");
  try {
    await aller("ecoute");
    await page.locator("[data-ecoute-indisponible]")
      .filter({ hasText: "installez le pack de parole depuis Paramètres, Mises à jour" }).waitFor();
    await redemarrerFenetre();
    await ouvrirNote();
    const phrase = page.locator("[data-sans-dictee]");
    await phrase.filter({ hasText: sansDictee }).waitFor();
    assert.equal(await phrase.count(), 1);
    assert.equal(await note().getAttribute("aria-describedby"), await phrase.getAttribute("id"));
    assert.equal(await page.getByRole("button", { name: /^Dicter/ }).count(), 0);
    await page.screenshot({ path: join(captures, "parole-sans-dictee-1360.png") });
    await verifierAccessibilite(page, "note field without dictation");
  } finally {
    renameSync(modele + ".cache", modele);
  }
  await aller("ecoute");
  await page.locator("h2#ecoute-etat").waitFor();
  assert.equal(await page.locator("[data-ecoute-indisponible]").count(), 0);
  await redemarrerFenetre();
  await ouvrirNote();
  await commandes(note()).getByRole("button", { name: "Dicter : Note" }).waitFor();
  assert.equal(await page.locator("[data-sans-dictee]").count(), 0);
});

test("radio listening: a transmission appears in the log as it is heard, is found by search, and the log is erased once confirmed", async () => {
  fausse({ stdout: " Ici Bravo Deux, le puits est clair.\n" });
  await aller("ecoute");
  await page.getByText("Aucune émission transcrite pour l'instant.").waitFor();
  await page.getByLabel("Canal noté au journal", { exact: true }).fill("PMR 3");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de la transcription enregistrés.").waitFor();
  await page.getByRole("button", { name: "Commencer l'écoute" }).click();
  await page.getByRole("heading", { name: "Écoute en cours" }).waitFor();
  await page.locator("[data-en-attente]").waitFor();
  await page.screenshot({ path: join(captures, "parole-ecoute-radio-1360.png") });
  await verifierAccessibilite(page, "listening");
  // The speech, then its closing silence: one transmission, live.
  const entree = page.locator("[data-transmission]");
  await entree.filter({ hasText: "Ici Bravo Deux, le puits est clair." }).waitFor({ timeout: 30_000 });
  assert.match(await entree.first().innerText(), /PMR 3/);
  await page.getByRole("button", { name: "Arrêter l'écoute" }).click();
  await page.getByRole("heading", { name: "Écoute arrêtée" }).waitFor();
  assert.equal((await appeler("journal_radio", { limite: 10 })).length, 1);

  // The log read aloud: with no voice at all it says so; with the natural
  // voice the transmission is lit as it is heard.
  const journal = page.locator("[data-journal-radio]");
  const voixDossier = chemin("racine", "donnees", "modeles", "voix-supertonic-3");
  renameSync(voixDossier, voixDossier + "-cachee");
  try {
    await page.evaluate(() => { window.voixDuSysteme = speechSynthesis.getVoices; speechSynthesis.getVoices = () => []; });
    await journal.getByRole("button", { name: "Lire à voix haute" }).click();
    await journal.getByRole("alert").filter({ hasText: "Aucune voix n'est disponible sur cet appareil." }).waitFor({ timeout: 5_000 });
    assert.equal(await journal.locator(".passage-lu").count(), 0);
  } finally {
    renameSync(voixDossier + "-cachee", voixDossier);
    await page.evaluate(() => { speechSynthesis.getVoices = window.voixDuSysteme; });
  }
  await journal.getByRole("button", { name: "Lire à voix haute" }).click();
  await journal.getByRole("status").filter({ hasText: "Lu par la voix naturelle de Tarvik." }).waitFor();
  await journal.locator("[data-transmission].passage-lu").filter({ hasText: "Ici Bravo Deux, le puits est clair." })
    .waitFor({ timeout: 30_000 });
  await journal.getByRole("button", { name: "Arrêter la lecture" }).click();
  await journal.getByRole("button", { name: "Lire à voix haute" }).waitFor();

  const recherche = page.locator('input[name="journal-radio-recherche"]');
  await recherche.fill("puits");
  await entree.filter({ hasText: "le puits est clair" }).waitFor();
  await recherche.fill("citerne");
  await entree.waitFor({ state: "detached" });
  await recherche.fill("");
  await entree.first().waitFor();
  await captureDeuxTailles("journal-radio", async () => {
    await aller("ecoute");
    await entree.first().waitFor();
  });

  await page.getByRole("button", { name: "Effacer le journal d'écoute" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByRole("button", { name: "Annuler" }).click();
  assert.equal(await entree.count(), 1, "cancelled: the log stays");
  await page.getByRole("button", { name: "Effacer le journal d'écoute" }).click();
  await dialogue.getByRole("button", { name: "Effacer le journal" }).click();
  await page.getByRole("status").getByText("Journal d'écoute effacé.").waitFor();
  await page.getByText("Aucune émission transcrite pour l'instant.").waitFor();
  assert.deepEqual(await appeler("journal_radio", { limite: 10 }), []);
});

test("recording, reading and listening in the small window at 200 % text, without sideways scroll", async () => {
  fausse({ stdout: " Deuxième passage au puits.\n" });
  await page.setViewportSize(PETITE);
  await boutonMenu().waitFor();
  await tailleTexte(200);
  try {
    const vue = async (nom) => {
      assert.equal(await sansDefilementLateral(), 0, "sideways scroll of " + nom);
      await page.screenshot({ path: join(captures, "parole-" + nom + "-1000.png") });
      await verifierAccessibilite(page, nom + " at 200 %");
    };
    await ouvrirNote();
    const c = commandes(note());
    await note().fill("");
    await c.getByRole("button", { name: "Dicter : Note" }).click();
    await niveauEntendu(note());
    // At least a second of speech, whatever the time the checks below take.
    await page.waitForTimeout(1500);
    await note().scrollIntoViewIfNeeded();
    await vue("ecoute");
    await c.getByRole("button", { name: "Arrêter et écrire" }).click();
    await page.waitForFunction(() => document.querySelector('textarea[name="texte"]').value !== "");
    assert.equal(await note().inputValue(), "Deuxième passage au puits.");

    const fiche = await ouvrirFiche();
    await fiche.getByRole("button", { name: "Lire à voix haute" }).click();
    await fiche.locator(".passage-lu").waitFor();
    await page.waitForFunction(() => document.querySelector(".passage-lu")?.tagName !== "H2", null, { timeout: 30_000 });
    // The passage heard is kept in view, below the top bar.
    await page.waitForFunction(() => {
      const r = document.querySelector(".passage-lu")?.getBoundingClientRect();
      const barre = document.querySelector("header.barre").getBoundingClientRect().bottom;
      return r && r.top >= barre - 1 && r.bottom <= window.innerHeight + 1;
    }, null, { timeout: 5_000 });
    await vue("lecture");
    await fiche.getByRole("button", { name: "Arrêter la lecture" }).click();

    await aller("ecoute");
    await page.getByRole("button", { name: "Commencer l'écoute" }).click();
    await page.locator("[data-en-attente]").waitFor();
    await vue("ecoute-radio");
    await page.getByRole("button", { name: "Arrêter l'écoute" }).click();
    await page.getByRole("heading", { name: "Écoute arrêtée" }).waitFor();
  } finally {
    await tailleTexte(100);
    await page.setViewportSize(GRANDE);
  }
});
