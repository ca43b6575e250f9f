// The group's radio map on the offline map page, in Debian's Chromium
// against the real core (its station store, no radio attached: items wait
// to be sent): a point shared from a touch on the map, confirmed, added
// to, followed with what is new on it counted, withdrawn once confirmed;
// a household element shared and unshared with its followed place moving
// along; a household sheet with a position drawn, and our own published
// from the panel; a point shared with its details. Each state is saved at
// 1000 × 680 and 1360 × 860 and checked with axe-core.
//
//   node --test tests/ui/carte_radio_test.mjs
//     (with TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { allerA, arreterServeurEssai, erreurAttendue, invoquerCoeur, ouvrirChromium, portAnnonce, verifierAccessibilite } from "./kit_interface.mjs";
import { fabriquerFondCarte } from "./fond_carte_essai.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && captures, "TARVIK_SERVEUR_ESSAI and TARVIK_CAPTURES must be set");

const CODE = "cheval agrafe 42";
const PETITE = { width: 1000, height: 680 };
const USUELLE = { width: 1360, height: 860 };
const ICI = { latitude: 48.852, longitude: 2.31 };
const PUITS = [2.335, 48.866];

let dossier, serveur, contexte, page, origine;
const erreursPage = [];
const donnees = () => join(dossier, "racine", "donnees");

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-carte-radio-"));
  mkdirSync(captures, { recursive: true });
  mkdirSync(join(donnees(), "carte", "tuiles"), { recursive: true });
  await fabriquerFondCarte(dossier, join(donnees(), "carte", "tuiles", "essai.pmtiles"));
  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison") },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  contexte = await ouvrirChromium(join(dossier, "profil"), USUELLE);
  await contexte.grantPermissions(["geolocation"], { origin: origine });
  await contexte.setGeolocation({ ...ICI, accuracy: 12 });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(20_000);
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

const aller = (nom) => allerA(page, nom);
const appeler = (nom, args) => invoquerCoeur(page, nom, args);
const objets = () => appeler("objets_radio", {});
const panneau = () => page.locator("[data-panneau=radio]");
const fiche = (nom) => page.locator(`[data-objet-radio="${nom}"]`);
const annonce = (texte) => page.locator(".annonce").getByText(texte, { exact: true }).waitFor();

// The map page afresh (the radio layer reads the store when it opens), on the radio panel.
async function carteRadio() {
  await aller("etat");
  await aller("carte");
  await page.locator(".maplibregl-canvas").waitFor();
  await page.waitForFunction(() => (document.querySelector(".maplibregl-canvas")?.width ?? 0) > 100);
  await page.locator("[data-outil=radio]").click();
  await panneau().locator("[data-radio-resume]").waitFor();
  await page.waitForTimeout(800);
}

async function captures2(nom) {
  for (const [taille, vue] of [["petite", PETITE], ["usuelle", USUELLE]]) {
    await page.setViewportSize(vue);
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(captures, `carte-radio-${nom}-${taille}.png`) });
    await verifierAccessibilite(page, `${nom} (${taille})`);
  }
}

test("first start, then an empty radio map says so", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
  await appeler("enregistrer_element_carte", { element: { genre: "point", nom: "Puits communal", geometrie: JSON.stringify({ type: "Point", coordinates: PUITS }) } });
  await carteRadio();
  assert.equal((await panneau().locator("[data-radio-resume]").textContent()).trim(), "0 objet(s) sur la carte radio, 0 en attente d'envoi.");
  await panneau().getByText("Rien sur la carte radio pour l'instant.").waitFor();
  await panneau().getByText("Aucune fiche de foyer reçue.").waitFor();
});

test("a point touched on the map is shared in two clicks, drawn from the store's answer, and the core's sentence shows when it is refused", async () => {
  const boite = await page.locator(".carte").boundingBox();
  await page.mouse.click(boite.x + boite.width / 2, boite.y + boite.height / 2);
  // The touched point as the bubble reads it out, to a tenth of a second.
  const lu = /^(\d+)° (\d+)′ ([\d,]+)″ N (\d+)° (\d+)′ ([\d,]+)″ E$/.exec(await page.locator(".maplibregl-popup .bulle p").first().textContent());
  const degres = (d, m, s) => +d + +m / 60 + parseFloat(s.replace(",", ".")) / 3600;
  const touche = [degres(lu[1], lu[2], lu[3]), degres(lu[4], lu[5], lu[6])];
  await page.locator(".maplibregl-popup").getByRole("button", { name: "Partager ce point par radio" }).click();
  const formulaire = page.locator("[data-partage-point]");
  await formulaire.getByLabel("Catégorie").selectOption({ label: "Danger" });
  await formulaire.getByRole("button", { name: "Partager avec le groupe" }).click();
  await formulaire.getByRole("alert").getByText("Donnez un nom au point ou à la zone.").waitFor();
  assert.deepEqual(await objets(), [], "nothing stored after a refusal");

  await formulaire.getByLabel("Nom").fill("Pont effondré");
  await formulaire.getByLabel("Notes").fill("Passage par le gué");
  await formulaire.getByRole("button", { name: "Partager avec le groupe" }).click();
  await annonce("« Pont effondré » partagé sur la carte radio.");
  const [point] = await objets();
  assert.equal(point.nom, "Pont effondré");
  assert.equal(point.categorie, "danger");
  assert.equal(point.en_attente, true);
  assert.ok(Math.abs(point.coordonnees[0][0] - touche[0]) < 0.0001 && Math.abs(point.coordonnees[0][1] - touche[1]) < 0.0001, JSON.stringify([point.coordonnees, touche]));
  const marque = page.locator(".marque-radio", { hasText: "Pont effondré" });
  await marque.waitFor();
  assert.match(await marque.getAttribute("class"), /danger/);
  const ouverte = fiche("Pont effondré");
  await ouverte.getByText("Danger · point · de ce poste", { exact: false }).waitFor();
  await ouverte.getByText("En attente d'envoi par la radio.").waitFor();
  await ouverte.getByText("Passage par le gué").waitFor();
  await panneau().locator("[data-radio-resume]").getByText("1 objet(s) sur la carte radio, 1 en attente d'envoi.").waitFor();
  await captures2("point-partage");
});

test("a zone of the store listed and opened, not confirmable; the marker opens its point without the map's bubble", async () => {
  await appeler("partager_zone_radio", { nom: "Crue de la Seille", categorie: "danger", sommets: [[48.86, 2.3], [48.86, 2.32], [48.87, 2.32]], remplace: null });
  await carteRadio();
  const liste = panneau().locator("[data-objets-radio] li");
  assert.deepEqual((await liste.locator("strong").allTextContents()).sort(), ["Crue de la Seille", "Pont effondré"]);
  await panneau().locator("[data-objets-radio] button", { hasText: "Crue de la Seille" }).click();
  await fiche("Crue de la Seille").getByText("Danger · zone", { exact: false }).waitFor();
  assert.equal(await fiche("Crue de la Seille").getByRole("button", { name: "Confirmer : toujours là" }).count(), 0, "a zone is not confirmed");
  // The map afresh, as one finds it: the point's marker opens the point.
  await carteRadio();
  await page.locator(".marque-radio", { hasText: "Pont effondré" }).click();
  await fiche("Pont effondré").waitFor();
  assert.equal(await page.locator(".maplibregl-popup").count(), 0, "no bubble under the marker");
});

test("confirming a point stores a new version; an empty addition gets the core's sentence, a real one is listed", async () => {
  const avant = (await objets()).find((o) => o.nom === "Pont effondré");
  await page.waitForTimeout(20);
  const ouverte = fiche("Pont effondré");
  await ouverte.getByRole("button", { name: "Confirmer : toujours là" }).click();
  await annonce("« Pont effondré » confirmé : toujours là.");
  const apres = (await objets()).find((o) => o.nom === "Pont effondré");
  assert.ok(apres.le_ms > avant.le_ms, "a new version stamped now");
  await ouverte.locator("[data-signale]").getByText(/^Signalé (à l'instant|il y a 1 min)/).waitFor();

  await ouverte.getByText("Ajouter une information pour le groupe").click();
  await ouverte.getByLabel("Type d'information").selectOption({ label: "Alerte" });
  await ouverte.getByRole("button", { name: "Ajouter" }).click();
  await ouverte.getByRole("alert").getByText("Ajoutez un commentaire ou précisez un changement d'état.").waitFor();
  await ouverte.getByLabel("Gravité").selectOption({ label: "gravité élevée" });
  await ouverte.getByLabel("Commentaire").fill("Le tablier cède encore");
  await ouverte.getByRole("button", { name: "Ajouter" }).click();
  await annonce("Information ajoutée, envoyée au groupe par la radio.");
  await ouverte.locator("[data-ajouts] li").getByText("Alerte · gravité élevée · Le tablier cède encore", { exact: false }).waitFor();
  const [c] = (await objets()).find((o) => o.nom === "Pont effondré").contributions;
  assert.deepEqual([c.genre, c.etat, c.gravite, c.texte], ["alerte", null, "elevee", "Le tablier cède encore"]);
  await captures2("contribution");
});

test("a followed place counts what came after the last look, and looking clears it", async () => {
  const ouverte = fiche("Pont effondré");
  await ouverte.getByRole("button", { name: "Suivre" }).click();
  await annonce("Vous suivez « Pont effondré ».");
  const id = (await objets()).find((o) => o.nom === "Pont effondré").id;
  const [suivi] = await appeler("abonnements_spots", {});
  assert.equal(suivi.cle_spot, "radio:" + id);
  // Then the household element, followed from the panel.
  await panneau().getByLabel("Suivre un élément du foyer").selectOption({ label: "Puits communal" });
  await panneau().getByRole("button", { name: "Suivre", exact: true }).last().click();
  await annonce("Vous suivez « Puits communal ».");
  await panneau().locator("[data-elements-suivis]").getByText("Puits communal").waitFor();

  // What another device of the household adds while nobody looks.
  await page.waitForTimeout(20);
  const puits = (await appeler("elements_carte", {})).find((e) => e.nom === "Puits communal");
  await appeler("contribuer_spot_local", { cleSpot: "radio:" + id, genre: "observation", etat: null, gravite: null, texte: "Vu de la colline" });
  await appeler("contribuer_spot_local", { cleSpot: "local:" + puits.id, genre: "mise-a-jour", etat: "partiel", gravite: null, texte: "" });
  await page.locator("[data-panneau=radio] .fiche button", { hasText: "Fermer" }).click();
  await carteRadio();
  const ligne = panneau().locator("[data-objets-radio] li", { hasText: "Pont effondré" });
  assert.equal(await ligne.locator("[data-nouveaux]").textContent(), "1 nouveau(x)");
  assert.equal(await panneau().locator("[data-elements-suivis] [data-nouveaux]").textContent(), "1 nouveau(x)");
  await page.locator("[data-outil=radio] .pastille").getByText("2 nouveau(x)").waitFor();
  await page.locator(".marque-radio", { hasText: "Pont effondré (1 nouveau(x))" }).waitFor();
  await panneau().locator("[data-radio-resume]").getByText("2 nouveauté(s) sur les lieux suivis").waitFor();
  await captures2("nouveautes");

  await ligne.getByRole("button").click();
  await fiche("Pont effondré").locator("[data-ajouts]").getByText("Vu de la colline", { exact: false }).waitFor();
  await ligne.locator("[data-nouveaux]").waitFor({ state: "detached" });
  const vu = (await appeler("abonnements_spots", {})).find((a) => a.cle_spot === "radio:" + id);
  assert.ok(vu.vu_le_ms > suivi.vu_le_ms, "seen now");
  await panneau().locator("[data-elements-suivis] button", { hasText: "Puits communal" }).click();
  const element = page.locator('[data-element-suivi="Puits communal"]');
  await element.locator("[data-ajouts]").getByText("Mise à jour · partiel", { exact: false }).waitFor();
  // A note of one's own stays in the household, under the element's key.
  await element.getByText("Ajouter une note pour le foyer").click();
  await element.getByLabel("Commentaire").fill("  Eau trouble  ");
  await element.getByRole("button", { name: "Ajouter" }).click();
  await annonce("Note ajoutée pour le foyer.");
  await element.locator("[data-ajouts] li").getByText("Observation · Eau trouble", { exact: false }).waitFor();
  const note = (await appeler("contributions_locales_spots", {})).at(-1);
  assert.deepEqual([note.cle_spot, note.genre, note.texte, note.auteur], ["local:" + puits.id, "observation", "Eau trouble", ""]);
  await page.locator("[data-outil=radio] .pastille").waitFor({ state: "detached" });
});

test("a household element shared by radio takes its followed place along, and back when unshared", async () => {
  await page.locator("[data-outil=elements]").click();
  await page.getByRole("button", { name: "Partager Puits communal par radio" }).click();
  await annonce("« Puits communal » partagé sur la carte radio.");
  const partage = (await objets()).find((o) => o.nom === "Puits communal");
  assert.deepEqual(partage.coordonnees, [[PUITS[1], PUITS[0]]]);
  const element = (await appeler("elements_carte", {})).find((e) => e.nom === "Puits communal");
  assert.equal(element.objet_radio, partage.id);
  assert.ok((await appeler("abonnements_spots", {})).some((a) => a.cle_spot === "radio:" + partage.id), "the followed place moved to the radio key");
  await page.locator(".marque-radio", { hasText: "Puits communal" }).waitFor();

  await page.getByRole("button", { name: "Ne plus partager Puits communal par radio" }).click();
  await annonce("« Puits communal » n'est plus partagé par radio.");
  assert.ok(!(await objets()).some((o) => o.nom === "Puits communal"), "withdrawn from the store's list");
  assert.ok((await appeler("abonnements_spots", {})).some((a) => a.cle_spot === "local:" + element.id), "and back to the element's key");
  await page.locator(".marque-radio", { hasText: "Puits communal" }).waitFor({ state: "detached" });

  // A line drawn by hand goes out as a route, each leg off the roads.
  await appeler("enregistrer_element_carte", { element: { genre: "trace", nom: "Chemin du bas", geometrie: JSON.stringify({ type: "LineString", coordinates: [[2.3, 48.85], [2.31, 48.853], [2.32, 48.851]] }) } });
  await carteRadio();
  await page.locator("[data-outil=elements]").click();
  await page.getByRole("button", { name: "Partager Chemin du bas par radio" }).click();
  await annonce("« Chemin du bas » partagé sur la carte radio.");
  const route = (await objets()).find((o) => o.nom === "Chemin du bas");
  assert.deepEqual([route.forme, route.profils, route.coordonnees.length], ["trajet", ["hors-piste", "hors-piste"], 3]);
  await page.locator("[data-outil=radio]").click();
  await panneau().locator("[data-objets-radio] button", { hasText: "Chemin du bas" }).click();
  await fiche("Chemin du bas").getByText("Itinéraire · trajet", { exact: false }).waitFor();
  await fiche("Chemin du bas").getByText("Hors piste (ligne droite), Hors piste (ligne droite)").waitFor();
  assert.equal(await fiche("Chemin du bas").getByRole("button", { name: "Confirmer : toujours là" }).count(), 0, "only points are confirmed");
  await captures2("trajet");
});

test("a household sheet with a position is drawn where it says", async () => {
  await appeler("creer_canal_prive", { nom: "Voisins", prereglage: "long-fast" });
  await appeler("partager_foyer_radio", {
    partage: { nom: "Les Martin", position: true, membres: [{ prenom: "Léa", categorie: "adulte", annee_naissance: 1990 }], ressources: [{ code: "eau", valeur: 40 }] },
  });
  await carteRadio();
  const fiche = panneau().locator('[data-foyers-radio] li[data-foyer="Les Martin"]');
  assert.match((await fiche.textContent()).replace(/\s+/g, " "), /Les Martin ce poste, (à l'instant|il y a 1 min) 1 membre\(s\) · eau 40 L/);
  await page.locator(".marque-foyer", { hasText: "Foyer Les Martin" }).waitFor();
  await captures2("foyer");
});

test("our own household sheet is published from the panel, with the members and resources chosen, and published again in place", async () => {
  const membre = (prenom, categorie, annee) => ({ membre: { id: null, prenom, categorie, annee_naissance: annee, poids_kg: null, traitements: "", allergies: "", notes: "" } });
  await appeler("enregistrer_membre", membre("Paul", "adulte", 1980));
  await appeler("enregistrer_membre", membre("Zoé", "enfant", 2015));
  await carteRadio();
  await panneau().locator("[data-commencer-fiche]").click();
  const formulaire = panneau().locator("[data-fiche-foyer]");
  await formulaire.getByLabel("Nom du foyer (vide : l'indicatif du poste)").fill("Les Durand");
  await formulaire.getByLabel("Zoé (2015)").uncheck();
  await formulaire.getByLabel("eau (litres)").fill("120");
  await formulaire.getByLabel("puits").fill("1");
  await captures2("fiche-foyer");
  await formulaire.getByRole("button", { name: "Publier la fiche" }).click();
  await annonce("Fiche du foyer « Les Durand » publiée sur la carte radio.");
  const propre = (await appeler("foyers_radio", {})).filter((f) => f.de === 0);
  assert.equal(propre.length, 1, JSON.stringify(propre));
  assert.equal(propre[0].nom, "Les Durand");
  assert.equal(propre[0].position, null);
  assert.deepEqual(propre[0].membres, [{ prenom: "Paul", categorie: "adulte", annee_naissance: 1980 }]);
  assert.deepEqual(propre[0].ressources, [{ code: "eau", valeur: 120 }, { code: "puits", valeur: 1 }]);
  await panneau().locator('[data-foyers-radio] li[data-foyer="Les Durand"]').waitFor();

  // Again, with the position: the same sheet, its identifier kept.
  await panneau().locator("[data-commencer-fiche]").click();
  await formulaire.getByLabel("Nom du foyer (vide : l'indicatif du poste)").fill("Les Durand");
  await formulaire.getByLabel("Joindre la position du poste").check();
  await formulaire.getByRole("button", { name: "Publier la fiche" }).click();
  await annonce("Fiche du foyer « Les Durand » publiée sur la carte radio.");
  const apres = (await appeler("foyers_radio", {})).filter((f) => f.de === 0);
  assert.equal(apres.length, 1);
  assert.equal(apres[0].id, propre[0].id);
  assert.ok(apres[0].position, "the station's position this time");
  assert.deepEqual(apres[0].membres.map((m) => m.prenom), ["Paul", "Zoé"]);
});

test("a point shared with its details shows them back from the store", async () => {
  const boite = await page.locator(".carte").boundingBox();
  await page.mouse.click(boite.x + boite.width / 3, boite.y + boite.height / 3);
  await page.locator(".maplibregl-popup").getByRole("button", { name: "Partager ce point par radio" }).click();
  const formulaire = page.locator("[data-partage-point]");
  await formulaire.getByLabel("Nom").fill("Citerne");
  await formulaire.getByLabel("Catégorie").selectOption({ label: "Eau" });
  await formulaire.locator("summary", { hasText: "Détails du point" }).click();
  await formulaire.getByLabel("Fiabilité").selectOption({ label: "rapporté" });
  await formulaire.getByLabel("Accès").selectOption({ label: "accès à pied" });
  await formulaire.getByLabel("Quantité").fill("2000 L");
  await formulaire.getByLabel("Horaires").fill("8h-12h");
  await formulaire.getByLabel("Contact").fill("Mairie");
  await formulaire.getByLabel("Mots-clés (séparés par des virgules)").fill("potable, , gratuit");
  await captures2("details-point");
  await formulaire.getByRole("button", { name: "Partager avec le groupe" }).click();
  await annonce("« Citerne » partagé sur la carte radio.");
  const citerne = (await objets()).find((o) => o.nom === "Citerne");
  assert.deepEqual(citerne.infos, {
    etat: "actif", gravite: "normale", fiabilite: "rapporte", acces: "pied", quantite: "2000 L", horaires: "8h-12h", contact: "Mairie", attributs: ["potable", "gratuit"],
  });
  await fiche("Citerne").getByText("actif · gravité normale · rapporté · accès à pied · 2000 L · 8h-12h · Mairie · potable · gratuit").waitFor();
});

test("withdrawing asks first, then the object leaves the map", async () => {
  await panneau().locator("[data-objets-radio] button", { hasText: "Pont effondré" }).click();
  await fiche("Pont effondré").getByRole("button", { name: "Retirer de la carte radio" }).click();
  const dialogue = page.getByRole("dialog");
  await dialogue.getByText("« Pont effondré » disparaîtra de la carte radio de tout le groupe.").waitFor();
  await captures2("retrait");
  await dialogue.getByRole("button", { name: "Annuler" }).click();
  assert.ok((await objets()).some((o) => o.nom === "Pont effondré"));
  await fiche("Pont effondré").getByRole("button", { name: "Retirer de la carte radio" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Retirer de la carte radio" }).click();
  await annonce("« Pont effondré » retiré de la carte radio.");
  await page.locator(".marque-radio", { hasText: "Pont effondré" }).waitFor({ state: "detached" });
  assert.deepEqual((await objets()).map((o) => o.nom).sort(), ["Chemin du bas", "Citerne", "Crue de la Seille"]);
});

test("an object heard from another station shows where it came from, who confirmed it and its details", async () => {
  // No module is attached here: the one object heard over the air is added
  // to the core's own answer, in the shape the core lists it.
  const noeud = 0xabcd;
  const id = ((BigInt(noeud) << 32n) + 7n).toString();
  const maintenant = Date.now();
  const entendu = {
    id, forme: "point", categorie: "eau", nom: "Source du Bief", note: "", coordonnees: [[48.858, 2.318]], de: 0x1234,
    le_ms: maintenant - 180_000, en_attente: false, profils: [], signale_le_ms: maintenant - 120_000, confirme: true,
    infos: { etat: "partiel", gravite: "elevee", fiabilite: "rapporte", acces: "pied", quantite: "200 L par jour", horaires: "", contact: "", attributs: ["potable"] },
    contributions: [{ id: ((BigInt(0x1234) << 32n) + 2n).toString(), cible: id, genre: "confirmation", etat: null, gravite: null, texte: "", de: 0x1234, le_ms: maintenant - 120_000, en_attente: false }],
    derniere_activite_ms: maintenant - 120_000,
  };
  await page.route("**/ipc/objets_radio", async (route) => {
    const reponse = await route.fetch();
    await route.fulfill({ response: reponse, json: [...(await reponse.json()), entendu] });
  });
  try {
    await carteRadio();
    await page.locator(".marque-radio", { hasText: "Source du Bief" }).click();
    const ouverte = fiche("Source du Bief");
    await ouverte.getByText("Eau · point · de !00001234, il y a 3 min").waitFor();
    await ouverte.locator("[data-signale]").getByText("Signalé il y a 2 min · confirmé par un autre poste").waitFor();
    await ouverte.getByText("partiel · gravité élevée · rapporté · accès à pied · 200 L par jour · potable").waitFor();
    await ouverte.locator("[data-ajouts] li").getByText("Confirmation (!00001234, il y a 2 min)").waitFor();
    assert.equal(await ouverte.locator("[data-en-attente]").count(), 0, "nothing of ours waits to be sent");
    // The core's store does not hold it: its sentence, nothing else.
    await ouverte.getByRole("button", { name: "Confirmer : toujours là" }).click();
    await ouverte.getByRole("alert").getByText("Point ou zone introuvable.").waitFor();
    await captures2("entendu");
  } finally {
    await page.unroute("**/ipc/objets_radio");
  }
});

test("every text of the radio map in both languages, and none of the French in the English page", async () => {
  const lire = (nom) => JSON.parse(readFileSync(join(ici, "..", "..", "ui", "src", "dictionnaires", nom), "utf8"));
  const [fr, en] = [lire("fr.json"), lire("en.json")];
  assert.deepEqual(Object.keys(en.carte_radio).sort(), Object.keys(fr.carte_radio).sort());
  // The keys the panel names, whole or as a family over the core's codes.
  const src = join(ici, "..", "..", "ui", "src");
  const source = [
    ...readdirSync(join(src, "composants", "carte")).map((f) => join(src, "composants", "carte", f)),
    join(src, "pages", "Carte.svelte"),
    join(src, "lib", "carte_radio_etat.svelte.ts"),
  ]
    .map((f) => readFileSync(f, "utf8"))
    .join("\n");
  for (const [, cle] of source.matchAll(/"carte_radio\.([a-z_-]+)"/g))
    assert.ok(cle in fr.carte_radio || Object.keys(fr.carte_radio).some((k) => k.startsWith(cle)), cle);
  // Each code of the page's lists, and the zone and route categories the core answers.
  const listes = readFileSync(join(ici, "..", "..", "ui", "src", "lib", "carte_radio.ts"), "utf8");
  const famille = { CATEGORIES_POINT: "cat_", GENRES_CONTRIBUTION: "genre_", ETATS: "etat_", GRAVITES: "gravite_" };
  for (const [liste, prefixe] of Object.entries(famille)) {
    const corps = new RegExp(`${liste} = \\[([^\\]]+)\\]`).exec(listes)[1];
    const valeurs = [...corps.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
    assert.ok(valeurs.length >= 4, liste);
    for (const v of valeurs) assert.ok(prefixe + v in fr.carte_radio, prefixe + v);
  }
  for (const c of ["repli", "chasse", "peche", "cueillette", "ressources", "contaminee", "itineraire"]) assert.ok("cat_" + c in fr.carte_radio, c);
  for (const c of ["eau", "nourriture", "medicaments", "hygiene", "energie", "outillage", "semences", "batterie-solaire", "groupe-electrogene", "puits"])
    assert.ok("ressource_" + c in fr.carte_radio, c);
  assert.ok(fr.carte.outil_radio && en.carte.outil_radio);

  await aller("appareil");
  await page.locator('select[name="langue"]').selectOption("en");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.locator("main h1").filter({ hasText: "Device settings" }).waitFor();
  await carteRadio();
  await panneau().locator("[data-objets-radio] button", { hasText: "Crue de la Seille" }).click();
  await page.locator('[data-objet-radio="Crue de la Seille"]').getByText("Danger · zone · from this station", { exact: false }).waitFor();
  const texte = await page.locator("main").innerText();
  for (const [cle, phrase] of Object.entries(fr.carte_radio))
    for (const morceau of phrase.split(/\{\w+\}/).map((x) => x.trim()))
      if (morceau.split(/\s+/).length >= 3 && morceau !== en.carte_radio[cle]) assert.ok(!texte.includes(morceau), `"${morceau}" (${cle}) in English`);
  await captures2("anglais");
});
