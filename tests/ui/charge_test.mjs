// A household at scale in the real interface against the real core: the
// objects page and Stocks timed from the click to their first rows, with
// 20 rows and then with 20,000 objects and 5,000 stock articles (all made
// through the commands), and a one-click take-out timed to its redrawn row.
// The first rows must show within 300 ms or twice the small household's
// time, whichever is larger; a take-out must redraw within 100 ms.
//
//   node --test tests/ui/charge_test.mjs   (with TARVIK_SERVEUR_ESSAI set)
//
// With TARVIK_CHARGE_FOYER=<folder> the household is kept there: a later
// run given the same folder unlocks it and measures again without the
// quarter of an hour of filling, reusing the small household's figures.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const ici = dirname(fileURLToPath(import.meta.url));
const racineSources = join(ici, "..", "..");
const { chromium } = createRequire(join(racineSources, "ui", "package.json"))("playwright-core");
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
assert.ok(serveurEssai, "TARVIK_SERVEUR_ESSAI must be set");

const OBJETS = 20_000;
const ARTICLES = 5_000;
const CODE = "cheval agrafe 42";
const garde = process.env.TARVIK_CHARGE_FOYER;
let dossier, serveur, contexte, page;
const chiffres = {};
// The small household's figures and the mark of a finished filling, in a kept folder.
const fichierPetit = () => join(dossier, "petit.json");
const marqueRempli = () => join(dossier, "rempli");
const dejaRempli = () => garde && existsSync(marqueRempli()) && existsSync(fichierPetit());

before(async () => {
  if (garde) mkdirSync(garde, { recursive: true });
  dossier = garde ?? mkdtempSync(join(tmpdir(), "tarvik-charge-"));
  // A filling cut short starts again from nothing.
  if (garde && !dejaRempli()) for (const d of ["racine", "maison", "profil"]) rmSync(join(dossier, d), { recursive: true, force: true });
  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison") },
  });
  const port = await new Promise((resolve, reject) => {
    let lu = "";
    serveur.stdout.on("data", (d) => {
      const m = /port (\d+)/.exec((lu += d));
      if (m) resolve(m[1]);
    });
    serveur.on("exit", (code) => reject(new Error("the test server stopped: " + code)));
  });
  contexte = await chromium.launchPersistentContext(join(dossier, "profil"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport: { width: 1360, height: 860 },
    locale: "fr-FR",
  });
  await contexte.addInitScript({ path: join(ici, "pont_essai.js") });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(120_000);
  await page.goto(`http://127.0.0.1:${port}/`);
  if (dejaRempli()) {
    await page.getByLabel("Code de verrouillage").fill(CODE);
    await page.getByRole("button", { name: "Déverrouiller" }).click();
  } else {
    await page.getByLabel("Code de verrouillage").fill(CODE);
    await page.getByLabel("Confirmez le code").fill(CODE);
    await page.getByRole("button", { name: "Définir le code" }).click();
    await page.getByRole("button", { name: "Plus tard" }).click();
  }
  await page.locator("h1").filter({ hasText: "État" }).waitFor();
});

after(async () => {
  console.log("figures (ms): " + JSON.stringify(chiffres));
  await contexte?.close();
  if (serveur) {
    const fini = new Promise((r) => serveur.on("exit", r));
    serveur.stdin.end();
    await fini;
  }
  if (dossier && !garde) rmSync(dossier, { recursive: true, force: true });
});

// Rows made through the commands, many at a time.
const remplir = (objets, articles, depuis) =>
  page.evaluate(
    async ({ objets, articles, depuis }) => {
      const invoke = window.tarvik.invoke;
      let [maison] = await invoke("habitations", {});
      if (!maison) {
        await invoke("enregistrer_membre", { membre: { id: null, prenom: "Alicia", categorie: "adulte", annee_naissance: 1984, poids_kg: null, traitements: "", allergies: "", notes: "" } });
        await invoke("enregistrer_habitation", {
          habitation: {
            id: null, nom: "Maison", role: "principal", adresse: "", code_postal: "", commune: "", logement: "maison", etage: 0,
            espace_refuge: false, chauffage_combustion: false, groupe_electrogene: false, expositions: [], notes: "",
            pieces: ["Cuisine", "Séjour", "Cellier", "Garage", "Chambre", "Grenier"].map((nom) => ({ niveau: 0, usage: "autre", nom })),
          },
        });
        [maison] = await invoke("habitations", {});
      }
      const genres = ["lampe-frontale", "extincteur", "radio", "couverture-survie", "trousse-secours", "boussole"];
      const par = async (n, faire) => {
        for (let i = 0; i < n; i += 50) await Promise.all(Array.from({ length: Math.min(50, n - i) }, (_, k) => faire(depuis + i + k)));
      };
      await par(objets, (i) =>
        invoke("enregistrer_objet", {
          objet: { id: null, habitation_id: maison.id, piece_uid: maison.pieces[i % maison.pieces.length].uid, genre: genres[i % genres.length], nom: `Objet ${i}`, quantite: 1 + (i % 3) },
        }),
      );
      const categories = ["eau", "nourriture", "medicaments", "hygiene", "energie", "outillage"];
      await par(articles, (i) => {
        const d = new Date(Date.UTC(2027, 0, 1) + (i % 700) * 86_400_000).toISOString().slice(0, 10);
        return invoke("enregistrer_article_stock", {
          article: { id: null, categorie: categories[i % categories.length], nom: `Article ${i}`, quantite: 5 + (i % 7), unite: "unité", emplacement: "", peremption: d, litres_par_unite: null, kcal_par_unite: null },
        });
      });
    },
    { objets, articles, depuis },
  );

// From the click on the page's button to its first row drawn, in the page.
async function jusquAuxLignes(nom, selecteur) {
  await page.locator('nav button[data-page="etat"]').click();
  await page.locator("h1").filter({ hasText: "État" }).waitFor();
  await page.waitForTimeout(300);
  return page.evaluate(
    async ([nom, selecteur]) => {
      const debut = performance.now();
      document.querySelector(`nav button[data-page="${nom}"]`).click();
      while (!document.querySelector(selecteur)) await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return Math.round(performance.now() - debut);
    },
    [nom, selecteur],
  );
}

// From the click on a row's take-out to the row showing its new quantity,
// once the page has nothing under way (its figures read).
const sortie = async () => {
  await page.locator(".progression .roue").waitFor({ state: "detached" });
  return page.evaluate(async () => {
    const ligne = [...document.querySelectorAll("li[data-article]")].find((l) => !l.querySelector("button[aria-label^='Sortir —']").disabled);
    const quantite = ligne.querySelector("[data-quantite]");
    const avant = quantite.textContent;
    const debut = performance.now();
    ligne.querySelector("button[aria-label^='Sortir —']").click();
    while (quantite.isConnected && quantite.textContent === avant) await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return Math.round(performance.now() - debut);
  });
};

const noeuds = () => page.evaluate(() => document.getElementsByTagName("*").length);

// The core's part of the objects page: the command alone, from the page.
const commande = (nom, args) =>
  page.evaluate(
    async ([nom, args]) => {
      const [maison] = await window.tarvik.invoke("habitations", {});
      const debut = performance.now();
      await window.tarvik.invoke(nom, args.lieu ? { habitationId: maison.id, ...args.reste } : args.reste);
      return Math.round(performance.now() - debut);
    },
    [nom, args],
  );

async function mesurer(taille) {
  // The best of three: the first opening also loads the page's code.
  const meilleur = async (mesure) => Math.min(await mesure(), await mesure(), await mesure());
  chiffres[`objets_${taille}`] = await meilleur(() => jusquAuxLignes("equipement", "li[data-objet]"));
  chiffres[`noeuds_objets_${taille}`] = await noeuds();
  chiffres[`stocks_${taille}`] = await meilleur(() => jusquAuxLignes("stocks", "li[data-article]"));
  chiffres[`noeuds_stocks_${taille}`] = await noeuds();
  chiffres[`sortie_${taille}`] = await meilleur(sortie);
  chiffres[`coeur_habitations_${taille}`] = await meilleur(() => commande("habitations", { reste: {} }));
  chiffres[`coeur_premiere_page_${taille}`] = await meilleur(() => commande("objets", { lieu: true, reste: { limite: 60 } }));
}

test("a household of 20 rows, then 20,000 objects and 5,000 stock articles", async () => {
  if (dejaRempli()) {
    Object.assign(chiffres, JSON.parse(readFileSync(fichierPetit(), "utf8")));
  } else {
    await remplir(20, 20, 0);
    await mesurer("petit");
    if (garde) writeFileSync(fichierPetit(), JSON.stringify(chiffres));
    await remplir(OBJETS - 20, ARTICLES - 20, 20);
    if (garde) writeFileSync(marqueRempli(), "");
  }
  await mesurer("grand");
  const seuil = (petit) => Math.max(300, 2 * petit);
  assert.ok(chiffres.objets_grand <= seuil(chiffres.objets_petit), `objects page: ${JSON.stringify(chiffres)}`);
  assert.ok(chiffres.stocks_grand <= seuil(chiffres.stocks_petit), `Stocks: ${JSON.stringify(chiffres)}`);
  assert.ok(chiffres.sortie_grand <= 100, `take-out: ${JSON.stringify(chiffres)}`);
});
