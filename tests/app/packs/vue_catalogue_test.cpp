#include "app/packs/vue_catalogue.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/dotation/dotation.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

constexpr const char* catalogue_essai = R"({
  "format": 1, "adresse": " ", "serveurs": {"us": "https://us.exemple/"}, "exclus_diffusion_commerciale": [],
  "packs": [
    {"id": "base", "nom": "Base", "categorie": "C", "resume": "R", "octets": 5, "gratuit": true,
     "temoins": ["index/pelmun.sqlite"], "complements": ["modeles/voix.onnx"], "themes": ["bibliotheque"]},
    {"id": "carte-us", "nom": "Carte US", "categorie": "C", "resume": "R", "octets": 123,
     "temoins": ["carte/tuiles/us.pmtiles", "carte/itineraires/reseau/zones/us-a"], "themes": ["fond-de-carte"],
     "territoire": "us", "aussi": ["uk"]},
    {"id": "ensemble", "nom": "Ensemble", "categorie": "C", "resume": "R", "contenu": ["base"],
     "inclut": ["base", "fonction", "bientot", "absent"], "memoire_min_go": 6},
    {"id": "fonction", "nom": "Fonction", "categorie": "C", "resume": "R", "fonction": true},
    {"id": "bientot", "nom": "Bientôt", "categorie": "C", "resume": "R", "temoins": ["x"], "avec": ["base"],
     "bientot": true, "composant": true, "retire": true, "territoire": "fr", "aussi": []},
    {"id": "zone-uk", "nom": "Zone", "categorie": "C", "resume": "R", "temoins": ["carte/itineraires/reseau/zones/b"],
     "territoire": "uk"}
  ],
  "terminaux": [
    {"id": "kit-fr", "nom": "Kit", "resume": "R", "contenu": ["radio"],
     "liens": [{"adresse": "https://l.exemple", "libelle": "L"}]},
    {"id": "kit-us", "nom": "Kit US", "resume": "R", "contenu": [], "territoire": "us"}
  ]
})";

class VueCatalogue : public ::testing::Test {
protected:
    VueCatalogue() : etat(std::make_shared<EtatPacks>(Chemins{dossier.chemin(), donnees}, lire_catalogue(catalogue_essai))) {
        fs::create_directories(donnees);
    }
    void poser(const std::string& relatif, const std::string& contenu = "") { dossier.ecrire("donnees/" + relatif, contenu); }
    // The view's compact text, with each `libre` (the real disk's) checked and set to 0.
    std::string texte(std::string_view territoire) {
        nlohmann::ordered_json vue = vue_catalogue(*etat, territoire);
        for (auto& p : vue["packs"]) {
            EXPECT_TRUE(p["libre"].is_number_unsigned()) << p["id"];
            p["libre"] = 0;
        }
        return vue.dump();
    }
    bool installe(const std::string& id) { return pack_installe(*etat, trouver_pack(etat->catalogue.packs, id)); }

    tarvik::test::DossierTemporaire dossier;
    fs::path donnees = dossier / "donnees";
    std::shared_ptr<EtatPacks> etat;
};

TEST_F(VueCatalogue, InstalledStateOfPacksAndBundles) {
    EXPECT_FALSE(installe("base"));
    EXPECT_FALSE(installe("ensemble")) << "its one counted member is missing";
    EXPECT_FALSE(installe("fonction")) << "no witnesses: never installed";
    poser("index/pelmun.sqlite");
    EXPECT_TRUE(installe("base"));
    EXPECT_TRUE(installe("ensemble")) << "feature, coming-soon and unknown members are passed over";

    // One witness of two missing; a folder counts as a witness.
    poser("carte/tuiles/us.pmtiles");
    EXPECT_FALSE(installe("carte-us"));
    fs::create_directories(donnees / "carte/itineraires/reseau/zones/us-a");
    EXPECT_TRUE(installe("carte-us"));

    // A bundle whose members are all passed over is installed.
    Catalogue c;
    c.packs = {Pack{.id = "f", .fonction = true}, Pack{.id = "b", .temoins = {"absent"}, .bientot = true},
               Pack{.id = "e", .inclut = {"f", "b", "inconnu"}}, Pack{.id = "boucle", .inclut = {"autre"}},
               Pack{.id = "autre", .inclut = {"boucle"}}};
    const LieuxDonnees lieux(donnees);
    EXPECT_TRUE(pack_installe(c, lieux, c.packs[2]));
    EXPECT_FALSE(pack_installe(c, lieux, c.packs[3])) << "a bundle that includes itself never ends: not installed";
}

TEST_F(VueCatalogue, AWitnessOnTheChosenCardCounts) {
    const fs::path carte = dossier / "carte-sd";
    dossier.ecrire("carte-sd/donnees/index/pelmun.sqlite", "");
    poser("stockage.json", json{{"carte", carte.string()}}.dump());
    EXPECT_TRUE(installe("base"));
    // The card's download folder holds a pack's partial files; a base pack's stay inside.
    EXPECT_EQ(dossier_telechargements(*etat, trouver_pack(etat->catalogue.packs, "carte-us")),
              carte / "donnees/telechargements/carte-us");
    EXPECT_EQ(dossier_telechargements(*etat, trouver_pack(etat->catalogue.packs, "base")),
              donnees / "telechargements/base");
    fs::remove_all(carte);
    EXPECT_EQ(dossier_telechargements(*etat, trouver_pack(etat->catalogue.packs, "carte-us")),
              donnees / "telechargements/carte-us")
        << "an absent card: the internal folder";
}

TEST_F(VueCatalogue, DownloadedBytesFollowLinksAndCountAPlainFile) {
    poser("telechargements/carte-us/a.bin", "1234");
    poser("telechargements/carte-us/sous/b", "56");
    EXPECT_EQ(taille_dossier(donnees / "telechargements/carte-us"), 6u);
    const fs::path ailleurs = dossier.ecrire("ailleurs/gros", std::string(100, 'x'));
    fs::create_symlink(ailleurs, donnees / "telechargements/carte-us/lien");
    fs::create_directory_symlink(ailleurs.parent_path(), donnees / "telechargements/carte-us/dossier-lien");
    EXPECT_EQ(taille_dossier(donnees / "telechargements/carte-us"), 206u) << "links are followed";
    EXPECT_EQ(taille_dossier(donnees / "telechargements/carte-us/a.bin"), 4u) << "a plain file is its size";
    EXPECT_EQ(taille_dossier(donnees / "telechargements/absent"), 0u);
    fs::create_directory_symlink(donnees / "telechargements/carte-us", donnees / "telechargements/lien");
    EXPECT_EQ(taille_dossier(donnees / "telechargements/lien"), 206u) << "a link to the folder is the folder";
    // A link back to a parent is counted once, not followed for ever.
    fs::create_directory_symlink(donnees / "telechargements/carte-us", donnees / "telechargements/carte-us/sous/boucle");
    EXPECT_EQ(taille_dossier(donnees / "telechargements/carte-us"), 206u);
}

TEST_F(VueCatalogue, ViewOfEachTerritoryAsCompactJson) {
    poser("index/pelmun.sqlite");
    poser("telechargements/carte-us/a.bin", "1234");
    poser("telechargements/carte-us/sous/b", "56");
    // An installed road graph with two zones of the network "amerique": the
    // older one is due for an update; "b", unstamped, is of the network
    // "reseau" by its name, older than the stamped "c".
    poser("carte/itineraires/reseau/valhalla.json", "{}");
    fs::create_directories(donnees / "carte/itineraires/reseau/tuiles");
    poser("carte/itineraires/reseau/zones/us-a", "Construction du graphe : amerique 2026-01-10\n");
    poser("carte/itineraires/reseau/zones/us-b", "Construction du graphe : amerique 2026-02-10\n");
    poser("carte/itineraires/reseau/zones/b", "");
    poser("carte/itineraires/reseau/zones/c", "Construction du graphe : reseau 2025-12-01\n");
    etat->en_cours = "carte-us";

    const std::string terminaux =
        R"("terminaux":[{"id":"kit-fr","nom":"Kit","resume":"R","contenu":["radio"],"liens":[{"libelle":"L","adresse":"https://l.exemple"}]},)"
        R"({"id":"kit-us","nom":"Kit US","resume":"R","contenu":[],"liens":[],"territoire":"us"}]})";
    const std::string carte_us =
        R"({"id":"carte-us","nom":"Carte US","categorie":"C","resume":"R","contenu":[],"octets":123,"gratuit":false,)"
        R"("temoins":["carte/tuiles/us.pmtiles","carte/itineraires/reseau/zones/us-a"],"complements":[],"inclut":[],)"
        R"("avec":[],"fonction":false,"memoire_min_go":null,"bientot":false,"composant":false,"retire":false,)"
        R"("themes":["fond-de-carte"],"territoire":"us","aussi":["uk"],"installe":false,"en_cours":true,)"
        R"("telecharge":6,"libre":0,"a_mettre_a_jour":true,"incomplet":false})";
    EXPECT_EQ(texte("fr"),
              R"({"serveur":false,"packs":[)"
              R"({"id":"base","nom":"Base","categorie":"C","resume":"R","contenu":[],"octets":5,"gratuit":true,)"
              R"("temoins":["index/pelmun.sqlite"],"complements":["modeles/voix.onnx"],"inclut":[],"avec":[],)"
              R"("fonction":false,"memoire_min_go":null,"bientot":false,"composant":false,"retire":false,)"
              R"("themes":["bibliotheque"],"installe":true,"en_cours":false,"telecharge":0,"libre":0,)"
              R"("a_mettre_a_jour":false,"incomplet":true},)"
              R"({"id":"ensemble","nom":"Ensemble","categorie":"C","resume":"R","contenu":["base"],"octets":0,)"
              R"("gratuit":false,"temoins":[],"complements":[],"inclut":["base","fonction","bientot","absent"],)"
              R"("avec":[],"fonction":false,"memoire_min_go":6,"bientot":false,"composant":false,"retire":false,)"
              R"("themes":[],"installe":true,"en_cours":false,"telecharge":0,"libre":0,"a_mettre_a_jour":false,)"
              R"("incomplet":false},)"
              R"({"id":"fonction","nom":"Fonction","categorie":"C","resume":"R","contenu":[],"octets":0,)"
              R"("gratuit":false,"temoins":[],"complements":[],"inclut":[],"avec":[],"fonction":true,)"
              R"("memoire_min_go":null,"bientot":false,"composant":false,"retire":false,"themes":[],)"
              R"("installe":false,"en_cours":false,"telecharge":0,"libre":0,"a_mettre_a_jour":false,"incomplet":false},)"
              R"({"id":"bientot","nom":"Bientôt","categorie":"C","resume":"R","contenu":[],"octets":0,)"
              R"("gratuit":false,"temoins":["x"],"complements":[],"inclut":[],"avec":["base"],"fonction":false,)"
              R"("memoire_min_go":null,"bientot":true,"composant":true,"retire":true,"themes":[],"territoire":"fr",)"
              R"("installe":false,"en_cours":false,"telecharge":0,"libre":0,"a_mettre_a_jour":false,"incomplet":false}],)" +
                  terminaux);
    EXPECT_EQ(texte("us"), R"({"serveur":true,"packs":[)" + carte_us + "]," + terminaux);
    EXPECT_EQ(texte("uk"),
              R"({"serveur":false,"packs":[)" + carte_us +
                  R"(,{"id":"zone-uk","nom":"Zone","categorie":"C","resume":"R","contenu":[],"octets":0,)"
                  R"("gratuit":false,"temoins":["carte/itineraires/reseau/zones/b"],"complements":[],"inclut":[],)"
                  R"("avec":[],"fonction":false,"memoire_min_go":null,"bientot":false,"composant":false,)"
                  R"("retire":false,"themes":[],"territoire":"uk","installe":true,"en_cours":false,"telecharge":0,)"
                  R"("libre":0,"a_mettre_a_jour":true,"incomplet":false}],)" +
                  terminaux);

    // The key order as a reader that keeps it sees it.
    const fs::path fichier = dossier.ecrire("vue.json", texte("uk"));
    const auto sortie = tarvik::test::lancer(
        tarvik::test::programme_python() +
        " -c 'import json,sys\n"
        "d = json.load(open(sys.argv[1]), object_pairs_hook=lambda p: p)\n"
        "print(\",\".join(k for k, _ in d))\n"
        "for k, v in d[1:]:\n"
        "    print(\"\\n\".join(\",\".join(c for c, _ in o) for o in v))' " +
        tarvik::test::guillemets(fichier.string()));
    ASSERT_EQ(sortie.code, 0);
    const std::string ordre_pack =
        "id,nom,categorie,resume,contenu,octets,gratuit,temoins,complements,inclut,avec,fonction,memoire_min_go,"
        "bientot,composant,retire,themes,territoire,";
    const std::string etats = "installe,en_cours,telecharge,libre,a_mettre_a_jour,incomplet\n";
    EXPECT_EQ(sortie.texte, "serveur,packs,terminaux\n" + ordre_pack + "aussi," + etats + ordre_pack + etats +
                                "id,nom,resume,contenu,liens\nid,nom,resume,contenu,liens,territoire\n");
}

TEST_F(VueCatalogue, AnEmptyCatalogueGivesEmptyLists) {
    EtatPacks vide(Chemins{dossier.chemin(), donnees}, Catalogue{});
    EXPECT_EQ(vue_catalogue(vide, "fr").dump(), R"({"serveur":false,"packs":[],"terminaux":[]})");
}

TEST_F(VueCatalogue, TheCommandListsThePacksOfTheHouseholdsTerritory) {
    test::BancCommandes banc;
    banc.etats.enregistrer(etat);
    auto foyer = std::make_shared<foyer::EtatFoyer>();
    banc.etats.enregistrer(foyer);
    const auto ids = [&] {
        const auto r = banc.appeler("catalogue_packs");
        EXPECT_FALSE(r.erreur) << *r.erreur;
        std::string cles;
        const auto vue = nlohmann::ordered_json::parse(r.texte);
        for (const auto& e : vue.items()) cles += e.key() + ",";
        EXPECT_EQ(cles, "serveur,packs,terminaux,") << "the view's keys alone";
        std::vector<std::string> liste;
        for (const auto& p : r.resultat->at("packs")) liste.push_back(p["id"]);
        return liste;
    };
    const auto territoire = [&](const char* code) {
        std::lock_guard garde(foyer->verrou);
        foyer::ecrire_reglage(foyer->connexion, "territoire", code);
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"base", "ensemble", "fonction", "bientot"})) << "no setting: France";
    territoire("us");
    EXPECT_EQ(ids(), (std::vector<std::string>{"carte-us"}));
    territoire("uk");
    EXPECT_EQ(ids(), (std::vector<std::string>{"carte-us", "zone-uk"}));
    territoire("mars");
    EXPECT_EQ(ids(), (std::vector<std::string>{"base", "ensemble", "fonction", "bientot"})) << "unknown: France";
}

TEST_F(VueCatalogue, TheAllocationProfileAsksTheTerritorysList) {
    Etats etats;
    etats.enregistrer(etat);
    etats.enregistrer(creer_etat_parametres(donnees));
    etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    const ServicesDotation services = contexte_dotation(etats, donnees, nullptr).services;
    ASSERT_TRUE(services.pack_installe);
    EXPECT_TRUE(services.installer_pack);
    poser("carte/tuiles/us.pmtiles");
    fs::create_directories(donnees / "carte/itineraires/reseau/zones/us-a");
    EXPECT_TRUE(services.pack_installe("carte-us", foyer::Territoire::royaume_uni));
    EXPECT_FALSE(services.pack_installe("carte-us", foyer::Territoire::france)) << "not in the French list";
    EXPECT_FALSE(services.pack_installe("inconnu", foyer::Territoire::etats_unis));
    EXPECT_FALSE(services.pack_installe("base", foyer::Territoire::france));
}

}  // namespace
}  // namespace tarvik::app
