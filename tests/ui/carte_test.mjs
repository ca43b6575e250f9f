// The offline map page in Debian's Chromium (WebGL by SwiftShader) against
// the real core, the routing server being the stand-in of tests/fakes: a
// base map and a relief tile made at test time (fond_carte_essai.mjs),
// then what a new user does: "where am I?" in one click (from the main
// home's position while nothing measures one), a route to the meeting point
// around a danger zone, a 15-minute area on foot, a GPX file of gpsbabel's
// imported and one exported, a GPS receiver on a pty set up from the
// page, the page at 200 % text, and an American household in English.
// Each state is saved at 1000 × 680 and 1360 × 860 and checked with axe-core.
//
// The routing server listens on its fixed loopback port, so the test runs
// in a network namespace of its own (CMake starts it under `unshare -rn`).
//
//   node --test tests/ui/carte_test.mjs
//     (with TARVIK_SERVEUR_ESSAI, TARVIK_FAUX_VALHALLA and TARVIK_CAPTURES set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { allerA, arreterServeurEssai, erreurAttendue, invoquerCoeur, ouvrirChromium, portAnnonce, programmePython, verifierAccessibilite } from "./kit_interface.mjs";
import { fabriquerFondCarte, fabriquerRelief, modulePmtiles, polyline6 } from "./fond_carte_essai.mjs";

const ici = dirname(fileURLToPath(import.meta.url));
const serveurEssai = process.env.TARVIK_SERVEUR_ESSAI;
const fauxValhalla = process.env.TARVIK_FAUX_VALHALLA;
const captures = process.env.TARVIK_CAPTURES;
assert.ok(serveurEssai && fauxValhalla && captures, "TARVIK_SERVEUR_ESSAI, TARVIK_FAUX_VALHALLA and TARVIK_CAPTURES must be set");

const CODE = "cheval agrafe 42";
const ATTENTE = 20_000;
const PETITE = { width: 1000, height: 680 };
const USUELLE = { width: 1360, height: 860 };
// Where the device says we are, the meeting point, and the zone between them.
const ICI = { latitude: 48.852, longitude: 2.31 };
const MAISON = { latitude: 48.858, longitude: 2.294 };
const RDV = [2.38, 48.872];
const ZONE = [[2.34, 48.855], [2.36, 48.855], [2.36, 48.866], [2.34, 48.866], [2.34, 48.855]];

let dossier, serveur, contexte, page, origine, recepteur;
const erreursPage = [];
const reponsesSchemas = [];
const donnees = () => join(dossier, "racine", "donnees");
const enregistrement = () => join(dossier, "valhalla.jsonl");
let tuilesFaites = [];

before(async () => {
  dossier = mkdtempSync(join(tmpdir(), "tarvik-carte-"));
  mkdirSync(captures, { recursive: true });
  // The routing graph (its configuration drives the stand-in) and the server program.
  const reseau = join(donnees(), "carte", "itineraires", "reseau");
  mkdirSync(join(reseau, "tuiles"), { recursive: true });
  writeFileSync(join(reseau, "valhalla.json"), JSON.stringify({ faux: { enregistrement: enregistrement(), scenario: join(dossier, "scenario.json") } }));
  mkdirSync(join(dossier, "racine", "outils", "valhalla", "bin"), { recursive: true });
  copyFileSync(fauxValhalla, join(dossier, "racine", "outils", "valhalla", "bin", "valhalla_service"));
  execFileSync("chmod", ["755", join(dossier, "racine", "outils", "valhalla", "bin", "valhalla_service")]);
  const route = [[ICI.longitude, ICI.latitude], [2.33, 48.85], [2.37, 48.85], [2.375, 48.868], RDV];
  writeFileSync(join(dossier, "scenario.json"), JSON.stringify({
    route: { json: { trip: { legs: [{
      shape: polyline6(route),
      maneuvers: [
        { type: 1, instruction: "Partez vers l'est sur la Route de la Gare.", length: 1.6, time: 1200, begin_shape_index: 0, end_shape_index: 2 },
        { type: 10, instruction: "Tournez à gauche sur la Rue des Lilas.", length: 2.1, time: 1500, begin_shape_index: 2, end_shape_index: 4 },
        { type: 4, instruction: "Vous êtes arrivé.", length: 0, time: 0, begin_shape_index: 4, end_shape_index: 4 },
      ],
      summary: { length: 3.7, time: 2700 },
    }] } } },
    isochrone: { json: { type: "FeatureCollection", features: [{ type: "Feature", properties: { contour: 15 },
      geometry: { type: "Polygon", coordinates: [[[2.3, 48.845], [2.322, 48.849], [2.321, 48.858], [2.3, 48.86], [2.3, 48.845]]] } }] } },
  }));
  const relief = join(donnees(), "carte", "relief", "N48");
  mkdirSync(relief, { recursive: true });
  fabriquerRelief(dossier, join(relief, "N48E002.hgt"));

  serveur = spawn(serveurEssai, ["--racine", join(dossier, "racine")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0", HOME: join(dossier, "maison") },
  });
  origine = `http://127.0.0.1:${await portAnnonce(serveur, "the test server")}`;
  contexte = await ouvrirChromium(join(dossier, "profil"), USUELLE);
  // The device's own position comes once the main home has been seen alone.
  await contexte.grantPermissions(["clipboard-read", "clipboard-write"], { origin: origine });
  page = contexte.pages()[0] ?? (await contexte.newPage());
  page.setDefaultTimeout(ATTENTE);
  page.on("pageerror", (e) => erreursPage.push(String(e)));
  // No glyphs nor sprite are installed with the test map: the labels and
  // icons they would draw are missing, nothing else.
  page.on("console", (m) => {
    if (m.type() === "error" && !erreurAttendue(m)) erreursPage.push(m.text());
  });
  page.on("response", (r) => {
    const u = new URL(r.url());
    if (u.pathname.startsWith("/schemas/")) reponsesSchemas.push({ chemin: u.pathname, statut: r.status() });
  });
});

after(async () => {
  recepteur?.kill();
  await contexte?.close();
  await arreterServeurEssai(serveur);
  if (dossier) rmSync(dossier, { recursive: true, force: true });
  assert.deepEqual(erreursPage, [], "errors of the page");
});

const aller = (nom) => allerA(page, nom);
const appeler = (nom, args) => invoquerCoeur(page, nom, args);
const requetesValhalla = (chemin) =>
  existsSync(enregistrement())
    ? readFileSync(enregistrement(), "utf8").trim().split("\n").map((l) => JSON.parse(l)).filter((l) => l.chemin === chemin).map((l) => JSON.parse(l.corps))
    : [];

// The map drawn: the canvas has its size, the style is loaded and no tile is still coming.
async function carteDessinee() {
  await page.locator(".maplibregl-canvas").waitFor();
  await page.waitForFunction(() => {
    const c = document.querySelector(".maplibregl-canvas");
    return c && c.width > 100 && c.height > 100;
  });
  await page.waitForTimeout(1500);
}

// Both window sizes, each saved and checked.
async function captures2(nom) {
  for (const [taille, vue] of [["petite", PETITE], ["usuelle", USUELLE]]) {
    await page.setViewportSize(vue);
    await page.waitForTimeout(600);
    await page.locator(".progression .roue").waitFor({ state: "detached" });
    await page.screenshot({ path: join(captures, `carte-${nom}-${taille}.png`) });
    await verifierAccessibilite(page, `${nom} (${taille})`);
  }
}

test("first start, and a map page with no base map says where we are and leads to the packs", async () => {
  await page.goto(origine + "/");
  await page.getByLabel("Code de verrouillage").fill(CODE);
  await page.getByLabel("Confirmez le code").fill(CODE);
  await page.getByRole("button", { name: "Définir le code" }).click();
  await page.getByRole("button", { name: "Plus tard" }).click();
  await page.locator("main h1").filter({ hasText: "État" }).waitFor();
  // A desktop with no receiver and no location service: the main home, entered with its coordinates.
  await appeler("enregistrer_habitation", { habitation: { nom: "Maison", role: "principal", commune: "Paris", lat: MAISON.latitude, lon: MAISON.longitude,
    logement: "maison", etage: 0, espace_refuge: false, chauffage_combustion: false, groupe_electrogene: false, expositions: [], notes: "" } });
  await aller("carte");
  await page.locator("[data-sans-fond]").getByText("Aucun fond de carte n'est installé", { exact: false }).waitFor();
  // Told as a place, never measured: no age.
  assert.equal((await page.locator("[data-position]").textContent()).trim(), "Position : votre lieu principal, tel qu'indiqué dans Lieux et pièces (pas une mesure).");
  await page.locator("[data-ou-suis-je]").click();
  await page.locator("[data-description] [data-coordonnees]").getByText("48° 51′ 28,8″ N 2° 17′ 38,4″ E").waitFor();
  await captures2("lieu-principal");

  // The device's position comes first once it is allowed.
  await contexte.grantPermissions(["geolocation"], { origin: origine });
  await contexte.setGeolocation({ ...ICI, accuracy: 12 });
  await aller("etat");
  await aller("carte");
  await page.locator("[data-position]").getByText(/^\s*Position : appareil, il y a \d+ s\.\s*$/).waitFor();
  // Where we are needs no base map.
  await page.locator("[data-ou-suis-je]").click();
  await page.locator("[data-description] [data-coordonnees]").getByText("48° 51′ 7,2″ N 2° 18′ 36,0″ E").waitFor();
  await captures2("sans-fond");
  await page.getByRole("button", { name: "Ouvrir les packs de données" }).click();
  await page.locator("main h1").filter({ hasText: "Packs de données" }).waitFor();
});

test("the base map made here reads back through the pmtiles reader, and the page draws it by byte ranges", async () => {
  const archive = join(dossier, "essai.pmtiles");
  tuilesFaites = await fabriquerFondCarte(dossier, archive);
  const { PMTiles } = await modulePmtiles();
  const octets = readFileSync(archive);
  const lecteur = new PMTiles({ getKey: () => archive, getBytes: async (o, l) => ({ data: octets.buffer.slice(octets.byteOffset + o, octets.byteOffset + o + l) }) });
  await lecteur.getHeader();
  assert.equal(octets[7], 3, "PMTiles v3");
  assert.ok(tuilesFaites.length > 10, "tiles written by GDAL");
  for (const t of tuilesFaites) assert.deepEqual(Buffer.from((await lecteur.getZxy(t.z, t.x, t.y)).data), t.octets, `tile ${t.z}/${t.x}/${t.y}`);
  mkdirSync(join(donnees(), "carte", "tuiles"), { recursive: true });
  renameSync(archive, join(donnees(), "carte", "tuiles", "essai.pmtiles"));

  // A danger zone and a meeting point on a map element, as the family plan makes them.
  await appeler("enregistrer_element_carte", { element: { genre: "zone", nom: "Crue du ruisseau", couleur: "#e03131", geometrie: JSON.stringify({ type: "Polygon", coordinates: [ZONE] }) } });
  const point = await appeler("enregistrer_element_carte", { element: { genre: "point", nom: "Place du marché", geometrie: JSON.stringify({ type: "Point", coordinates: RDV }) } });
  await appeler("enregistrer_rendez_vous", { rendezVous: { id: null, niveau: "quartier", nom: "Devant l'église", adresse: "", element_carte_id: point, habitation_id: null, trajet_fait_le: null, notes: "", contact_id: null } });

  const plan = await appeler("plan_familial", {});
  assert.deepEqual(plan.rendez_vous.map((r) => [r.nom, r.libelle_niveau, r.element?.position]), [["Devant l'église", "Hors du quartier", RDV]]);
  await aller("etat");
  await aller("carte");
  await carteDessinee();
  const tuiles = reponsesSchemas.filter((r) => r.chemin === "/schemas/pelmun/tuiles/essai.pmtiles");
  assert.ok(tuiles.length >= 2 && tuiles.every((r) => r.statut === 206), "the archive read by ranges: " + JSON.stringify(tuiles));
  assert.ok(reponsesSchemas.some((r) => r.chemin.startsWith("/schemas/relief/") && r.statut === 200), "the hillshade's elevation tiles");
  await page.locator("[data-position]").getByText("Position : appareil", { exact: false }).waitFor();
  await captures2("fond");
});

test("where am I, in one click", async () => {
  await page.locator("[data-ou-suis-je]").click();
  const description = page.locator("[data-description]");
  await description.waitFor();
  assert.equal(await description.locator("[data-coordonnees]").textContent(), "48° 51′ 7,2″ N 2° 18′ 36,0″ E");
  await description.getByText("48.85200, 2.31000").waitFor();
  await description.getByRole("button", { name: "Copier les coordonnées" }).click();
  await description.getByText("Coordonnées copiées.").waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "48.85200, 2.31000");
  await captures2("ou-suis-je");
});

test("a route to the meeting point around the danger zone", async () => {
  await page.locator("[data-outil=itineraire]").click();
  assert.equal(await page.getByLabel("Aller à").locator("option:checked").textContent(), "Devant l'église (Hors du quartier)");
  assert.ok(await page.getByLabel("Crue du ruisseau").isChecked(), "a zone of the household avoided unless unticked");
  await page.locator("[data-calculer-itineraire]").click();
  const resultat = page.locator("[data-itineraire]");
  await resultat.getByText("Tournez à gauche sur la Rue des Lilas.").waitFor();
  const [requete] = requetesValhalla("/route");
  assert.equal(requete.costing, "pedestrian");
  assert.deepEqual(requete.locations, [{ lon: ICI.longitude, lat: ICI.latitude }, { lon: RDV[0], lat: RDV[1] }]);
  assert.deepEqual(requete.exclude_polygons, [ZONE], "the danger zone avoided");
  // The relief under the route: its climb, and the time it costs on foot.
  await resultat.getByText(/^Montée \d+ m, descente \d+ m$/).waitFor();
  await resultat.locator("figure.altitude svg polyline").waitFor();
  assert.match(await resultat.locator("p strong").textContent(), /^\d+,\d km, environ \d+ min$/);
  // Each step's number whole beside the panel's edge, "10." included.
  const numeros = await resultat.locator("ol.etapes").evaluate((ol) => {
    const style = getComputedStyle(ol.querySelector("li"));
    const mesure = document.createElement("canvas").getContext("2d");
    mesure.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    return { marge: parseFloat(getComputedStyle(ol).paddingLeft), numero: mesure.measureText("10. ").width, gauche: ol.getBoundingClientRect().left - ol.closest(".panneau").getBoundingClientRect().left };
  });
  assert.ok(numeros.marge >= numeros.numero && numeros.gauche >= 0, JSON.stringify(numeros));
  await captures2("itineraire");
});

test("a route through a stop, each leg by its own means", async () => {
  await appeler("enregistrer_element_carte", { element: { genre: "point", nom: "Pont de pierre", geometrie: JSON.stringify({ type: "Point", coordinates: [2.33, 48.85] }) } });
  await aller("etat");
  await aller("carte");
  await carteDessinee();
  const avant = requetesValhalla("/route").length;
  await page.getByRole("button", { name: "Ajouter une étape" }).click();
  await page.getByLabel("Étape 1", { exact: true }).selectOption({ label: "Pont de pierre" });
  await page.getByLabel("Moyen jusqu'à l'étape 1").selectOption({ label: "À vélo" });
  assert.equal(await page.getByLabel("Moyen pour la fin du trajet").inputValue(), "pied");
  await page.locator("[data-calculer-itineraire]").click();
  await page.locator("[data-troncons] li").nth(1).waitFor();
  const [velo, pied] = requetesValhalla("/route").slice(avant);
  assert.equal(velo.costing, "bicycle");
  assert.deepEqual(velo.locations, [{ lon: ICI.longitude, lat: ICI.latitude }, { lon: 2.33, lat: 48.85 }]);
  assert.equal(pied.costing, "pedestrian");
  assert.deepEqual(pied.locations.at(-1), { lon: RDV[0], lat: RDV[1] });
  assert.match(await page.locator("[data-troncons] li").first().textContent(), /^À vélo : \d+,\d km, \d+ min$/);
  await page.getByRole("button", { name: "Retirer l'étape 1" }).click();
});

test("a 15-minute area on foot", async () => {
  await page.locator("[data-outil=zone]").click();
  assert.equal(await page.getByLabel("En combien de temps").inputValue(), "15");
  await page.locator("[data-calculer-zone]").click();
  await page.locator("[data-zone]").getByText("Zone bleue : atteignable en 15 minutes (À pied).").waitFor();
  const [requete] = requetesValhalla("/isochrone");
  assert.equal(requete.costing, "pedestrian");
  assert.deepEqual(requete.contours, [{ time: 15 }]);
  assert.deepEqual(requete.locations, [{ lon: ICI.longitude, lat: ICI.latitude }]);
  await captures2("zone");
});

test("a point's bubble gives its elevation from the installed relief", async () => {
  const carte = page.locator(".carte");
  const boite = await carte.boundingBox();
  await page.mouse.click(boite.x + boite.width / 2, boite.y + boite.height / 2);
  await page.locator(".maplibregl-popup").getByText(/^Altitude : \d+ m$/).waitFor();
  await page.locator(".maplibregl-popup-close-button").click();
});

test("the relief: contour lines over the view, what can be seen from a point, radio links and coverage", async () => {
  await page.locator("[data-outil=relief]").click();
  await page.getByLabel("Courbes de niveau").check();
  const courbes = page.locator("[data-courbes]");
  await courbes.getByText(/^Courbes tous les (10|20|50|100) m \((\d+) ligne\(s\)\)/).waitFor();
  assert.ok(Number(/\((\d+) ligne/.exec(await courbes.textContent())[1]) > 0, "lines around the hill");

  const boite = await page.locator(".carte").boundingBox();
  await page.mouse.click(boite.x + boite.width / 2, boite.y + boite.height / 2);
  await page.locator(".maplibregl-popup").getByRole("button", { name: "Ce qui se voit d'ici" }).click();
  await page.locator("[data-vue]").waitFor();
  const vue = (await page.locator("[data-vue]").textContent()).replace(/\s+/g, " ");
  assert.match(vue, /Jaune : visible \(\d+ % du disque\)\. Gris : caché par le relief\. Yeux à \d+ m d'altitude\./);

  await page.getByLabel("Ma position").check();
  await page.getByLabel("Devant l'église (Hors du quartier)").check();
  await page.locator("[data-calculer-liaisons]").click();
  await page.locator("[data-liaisons] li").first().waitFor();
  const liaisons = await page.locator("[data-liaisons] li").evaluateAll((l) => l.map((e) => e.textContent.replace(/\s+/g, " ").trim()));
  assert.equal(liaisons.length, 1, "one pair of stations: " + liaisons);
  assert.match(liaisons[0], /^Ma position – Devant l'église \(Hors du quartier\) : \d+,\d km, marge [-−]?\d+ dB/);
  await page.locator("[data-calculer-couverture]").click();
  await page.locator("[data-couverture]").waitFor();
  assert.match((await page.locator("[data-couverture]").textContent()).replace(/\s+/g, " "), /Hypothèses : réglage .+, 869,525 MHz/);
  await captures2("relief-radio");
});

test("a GPX file of gpsbabel's imported, then a selection exported with its path", async () => {
  const csv = join(dossier, "points.csv");
  writeFileSync(csv, "name,lat,lon,alt,date,time\nSource du Bief,48.861,2.333,40,2026/05/01,08:00:00\nAbri forestier,48.866,2.351,,,\n");
  const gpx = join(dossier, "points.gpx");
  execFileSync("gpsbabel", ["-i", "unicsv", "-f", csv, "-o", "gpx", "-F", gpx]);
  await page.locator("[data-outil=elements]").click();
  await page.getByLabel("Importer un fichier GPX").setInputFiles(gpx);
  await page.locator(".annonce").getByText("GPX importé : 2 point(s), 0 tracé(s).").waitFor();
  await page.locator('li[data-element="Abri forestier"]').waitFor();
  await page.locator('li[data-element="Source du Bief"]').getByRole("checkbox").check();
  await page.locator('li[data-element="Place du marché"]').getByRole("checkbox").check();
  await page.locator("[data-exporter]").click();
  const chemin = await page.locator("[data-exporte] code").textContent();
  assert.ok(existsSync(chemin), "the file written: " + chemin);
  // Named after what it holds, in the map's order.
  assert.equal(chemin.split("/").at(-1), "Place-du-marché-et-Source-du-Bief.gpx");
  const relu = execFileSync("gpsbabel", ["-i", "gpx", "-f", chemin, "-o", "unicsv", "-F", "-"], { encoding: "utf8" });
  assert.match(relu, /Place du marché/);
  assert.doesNotMatch(relu, /Abri forestier/);
  // The spring's elevation and time as the file brought them, not in its description.
  const [entete, ...lignes] = relu.trim().split(/\r?\n/);
  assert.equal(entete, "No,Latitude,Longitude,Name,Altitude,Description,Date,Time");
  const source = lignes.find((l) => l.includes("Source du Bief"));
  assert.match(source, /^\d+,48\.861000,2\.333000,"Source du Bief",40\.0,"[^"]*",2026\/05\/01,08:00:00$/, relu);
  assert.doesNotMatch(source, /d'après le fichier/);
  await captures2("elements");
});

test("a GPX name too long to keep is cut, and the summary says so", async () => {
  const gpx = join(dossier, "long.gpx");
  writeFileSync(gpx, `<gpx><wpt lat="48.87" lon="2.34"><name>Citerne ${"x".repeat(300)}</name></wpt></gpx>`);
  await page.getByLabel("Importer un fichier GPX").setInputFiles(gpx);
  await page.locator(".annonce").getByText("GPX importé : 1 point(s), 0 tracé(s). Textes trop longs coupés : 1 élément(s).").waitFor();
  await page.locator(`li[data-element="Citerne ${"x".repeat(192)}…"]`).waitFor();
});

test("an item deleted only once confirmed", async () => {
  const ligne = page.locator('li[data-element="Abri forestier"]');
  await ligne.getByRole("button", { name: "Supprimer Abri forestier" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Annuler" }).click();
  await ligne.waitFor();
  await ligne.getByRole("button", { name: "Supprimer Abri forestier" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer" }).click();
  await ligne.waitFor({ state: "detached" });
  assert.ok(!(await appeler("elements_carte", {})).some((e) => e.nom === "Abri forestier"));
});

test("search as one types: the places found while the address pack is missing, one of them taken as the destination", async () => {
  execFileSync(programmePython(), [join(ici, "..", "donnees", "carte", "creer_bases_carte.py"), "lieux", join(donnees(), "carte", "lieux.sqlite")]);
  await page.getByRole("searchbox", { name: "Chercher une adresse ou un lieu" }).pressSequentially("saint mal", { delay: 40 });
  const trouves = page.locator("[data-resultats] button");
  await trouves.first().waitFor();
  assert.deepEqual((await trouves.allTextContents()).map((t) => t.replace(/\s+/g, " ").trim()).slice(0, 2), ["Saint-Malo", "Saint-Malo-de-Guersac"]);
  assert.equal(await page.getByRole("alert").count(), 0, "no error for the missing address pack");
  await trouves.first().click();
  assert.equal(await page.getByLabel("Aller à").locator("option:checked").textContent(), "Saint-Malo");
});

test("a point shared by radio opens the map centred on it, with its marker", async () => {
  await appeler("partager_point_radio", { nom: "Abri du parc", note: "", categorie: "abri", latitude: 48.86, longitude: 2.33, infos: null, remplace: null });
  await aller("recus_radio");
  await page.getByRole("button", { name: "Voir sur la carte : Abri du parc" }).click();
  await page.locator("[data-lieu-ouvert]").getByText("Ouvert sur « Abri du parc » : 48,86, 2,33").waitFor();
  await carteDessinee();
  // The marker's tip is the point, at the middle of the map's canvas (its
  // box also holds the shadow under the tip: a few pixels).
  const canevas = await page.locator(".maplibregl-canvas").boundingBox();
  const marqueur = await page.locator("[data-marqueur-lieu]").boundingBox();
  const ecart = { x: marqueur.x + marqueur.width / 2 - (canevas.x + canevas.width / 2), y: marqueur.y + marqueur.height - (canevas.y + canevas.height / 2) };
  assert.ok(Math.abs(ecart.x) < 3 && ecart.y >= 0 && ecart.y < 12, JSON.stringify(ecart));
  await captures2("lieu-partage");
});

const echapper = (texte) => texte.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
// A receiver on a fresh pty linked at `lien`, sending where the device is.
async function brancherGps(lien) {
  const p = spawn(programmePython(), [join(ici, "gps_sur_pty.py"), lien, String(ICI.latitude), String(ICI.longitude)], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((ok, ko) => {
    p.stdout.once("data", ok);
    p.once("exit", () => ko(new Error("the pty receiver ended")));
  });
  return p;
}
async function debrancherGps() {
  const fini = new Promise((r) => recepteur.once("exit", r));
  recepteur.kill();
  await fini;
  recepteur = null;
}

test("the GPS receiver set up from the map's position panel: its fix, pulled out and found again, and the same field in the settings", async () => {
  const lien = join(dossier, "gps");
  recepteur = await brancherGps(lien);
  await aller("etat");
  await aller("carte");
  await carteDessinee();
  const reglage = page.locator("[data-reglage-gps]");
  await reglage.locator("summary").click();
  await reglage.getByText("Aucun récepteur GPS n'est réglé.").waitFor();
  await reglage.getByLabel("Autre port série").check();
  await reglage.getByLabel("Chemin du port série").fill(lien);
  await reglage.getByRole("button", { name: "Utiliser ce récepteur" }).click();
  const etat = reglage.locator("[data-etat-gps]");
  const recu = new RegExp(`^Récepteur GPS sur ${echapper(lien)} : position reçue il y a \\d+ s, 8 satellites\\.$`);
  await etat.getByText(recu).waitFor();
  assert.equal((await appeler("lire_parametres", {})).messagerie.port_gps, lien, "the port is a setting");
  await page.locator("[data-position]").getByText(/^\s*Position : récepteur GPS, il y a \d+ s\.\s*$/).waitFor();
  await captures2("gps");

  await debrancherGps();
  const absent = `Impossible d'ouvrir le récepteur GPS sur ${lien} : ce port n'existe pas. Le récepteur est-il branché ?`;
  await etat.getByText(absent, { exact: true }).waitFor();
  await page.locator("[data-erreur-gps]").getByText(absent, { exact: true }).waitFor();
  await captures2("gps-debranche");
  recepteur = await brancherGps(lien);
  await etat.getByText(recu).waitFor();

  await aller("parametres");
  const champ = page.locator("[data-port-gps]");
  await champ.locator("[data-etat-gps]").getByText(recu).waitFor();
  assert.ok(await champ.getByLabel("Autre port série").isChecked());
  assert.equal(await champ.getByLabel("Chemin du port série").inputValue(), lien);
  await captures2("parametres-gps");
  // Saved with the rest of the settings, the port stays as chosen.
  await page.getByRole("button", { name: "Enregistrer", exact: true }).first().click();
  await page.getByRole("status").getByText("Réglages enregistrés.").waitFor();
  assert.equal((await appeler("lire_parametres", {})).messagerie.port_gps, lien);
});

test("at 200 % text the panel goes below the map, which keeps at least half the width, and the page scrolls, not the panel", async () => {
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill("200");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
  for (const vue of [PETITE, USUELLE]) {
    await page.setViewportSize(vue);
    await aller("carte");
    await carteDessinee();
    // The stations' list holds the long name of the GPX test.
    await page.locator("[data-outil=relief]").click();
    const mesure = await page.evaluate(() => {
      const boite = (s) => document.querySelector(s).getBoundingClientRect();
      const panneau = document.querySelector(".panneau");
      return { page: boite(".disposition").width, carte: boite(".carte").width, interne: panneau.scrollHeight - panneau.clientHeight,
        deborde: panneau.scrollWidth - panneau.clientWidth, cote: document.documentElement.scrollWidth - window.innerWidth };
    });
    assert.ok(mesure.carte >= mesure.page / 2 && mesure.interne <= 1 && mesure.deborde <= 1 && mesure.cote <= 1, JSON.stringify({ vue, ...mesure }));
    const bouton = page.locator("[data-ou-suis-je]");
    await bouton.scrollIntoViewIfNeeded();
    const b = await bouton.boundingBox();
    assert.ok(b.y >= 0 && b.y + b.height <= vue.height, "the whole button in sight: " + JSON.stringify(b));
  }
  await page.locator("[data-ou-suis-je]").click();
  await page.locator("[data-description]").waitFor();
  await captures2("texte-200");
  await aller("appareil");
  await page.getByLabel("Taille du texte (%)").fill("100");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
});

test("an American household in English: miles and feet on the map, the receiver's sentences in English", async () => {
  await appeler("choisir_territoire", { id: "us", etat: "LA", comte: null, langue: "en" });
  await aller("appareil");
  await page.getByLabel("Langue").selectOption("en");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("status").getByText("Device settings saved.").waitFor();
  await aller("carte");
  await carteDessinee();
  await page.locator("[data-outil=itineraire]").click();
  await page.locator("[data-calculer-itineraire]").click();
  const resultat = page.locator("[data-itineraire]");
  await resultat.locator("ol.etapes li").first().waitFor();
  // 3.7 km is 2.3 miles.
  assert.match(await resultat.locator("p strong").textContent(), /^2\.3 mi, about \d+ min$/);
  await resultat.getByText(/^Climb \d+ ft, descent \d+ ft$/).waitFor();
  assert.match(await resultat.locator("ol.etapes li").first().textContent(), /\(1 mi\)$/);
  assert.match(await resultat.locator("figcaption").textContent(), /^Elevation along the route, from \d+ ft to \d+ ft$/);
  await page.locator("[data-outil=relief]").click();
  assert.deepEqual(await page.locator("#rayon-vue option").allTextContents(), ["0.5 mi", "1 mi", "3 mi", "6 mi"]);
  assert.equal(await page.getByLabel("Eye height (ft)").inputValue(), "5.5");
  assert.equal(await page.getByLabel("Antenna height (ft)").inputValue(), "6.5");
  await page.getByLabel("My position").check();
  await page.getByLabel("Devant l'église (Hors du quartier)").check();
  await page.locator("[data-calculer-liaisons]").click();
  assert.match((await page.locator("[data-liaisons] li").first().textContent()).replace(/\s+/g, " "), /^ ?My position – Devant l'église \(Hors du quartier\): \d+(\.\d)? mi, margin/);
  await debrancherGps();
  const lien = join(dossier, "gps");
  await page.locator("[data-erreur-gps]").getByText(`Cannot open the GPS receiver on ${lien}: there is no such port. Is the receiver plugged in?`, { exact: true }).waitFor();
  await captures2("us-anglais");
  // An antenna height typed in feet is sent in metres: 33 ft is 10.06 m.
  await page.getByLabel("Antenna height (ft)").fill("33");
  await page.getByLabel("Antenna height (ft)").press("Tab");
  const demande = page.waitForRequest((r) => new URL(r.url()).pathname === "/ipc/couverture_radio");
  await page.locator("[data-calculer-couverture]").click();
  const couverture = (await demande).postDataJSON();
  await page.locator("[data-couverture]").waitFor();
  assert.ok(Math.abs(couverture.hauteurM - 10.0584) < 1e-9 && Math.abs(couverture.rayonKm - 3 * 1.609344) < 1e-9, JSON.stringify(couverture));
  await aller("appareil");
  await page.getByLabel("Language").selectOption("fr");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByRole("status").getByText("Réglages de l'appareil enregistrés.").waitFor();
});

test("a base archive that does not read is said in words", async () => {
  await aller("etat");
  writeFileSync(join(donnees(), "carte", "tuiles", "essai.pmtiles"), Buffer.alloc(4096, 7));
  await aller("carte");
  await page.getByRole("alert").getByText("Le fond de carte « essai.pmtiles » ne se lit pas", { exact: false }).waitFor();
});
