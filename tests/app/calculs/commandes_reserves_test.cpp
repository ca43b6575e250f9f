// The commands of the household's reserves: medicine rotation, shopping
// list, resources simulation, go-bags and the stock inventory file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/articles_stock.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;

class CommandesReserves : public ::testing::Test {
protected:
    CommandesReserves() {
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier / "racine", dossier / "donnees"}));
    }
    void executer(const std::string& sql) { foyer->connexion.executer(sql); }
    void stock(const std::string& categorie, const std::string& nom, double quantite, const std::string& unite = "",
               const std::string& emplacement = "", std::optional<std::string> peremption = std::nullopt,
               std::optional<double> litres = std::nullopt, std::optional<double> kcal = std::nullopt) {
        objets::enregistrer_article_stock(foyer->connexion, {std::nullopt, categorie, nom, quantite, unite, emplacement,
                                                             peremption, litres, kcal});
    }
    fs::path exports() const { return dossier / "racine" / "exports"; }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

// Python's csv module, as a spreadsheet user's script would read the file.
constexpr const char* lecteur_csv = R"(import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    print(json.dumps(list(csv.reader(f, delimiter=";")), ensure_ascii=False))
)";

TEST_F(CommandesReserves, TheInventoryFileReadsBackWithPythonsCsvModule) {
    EXPECT_EQ(banc.appeler("exporter_inventaire_csv").erreur, "Aucun article en stock à exporter.");
    EXPECT_FALSE(fs::exists(exports()));

    stock("eau", "Bouteilles", 1.5, "L", "Cellier", "2027-03-01", 1.5);
    stock("nourriture", "Riz; basmati", 0.3333, "kg", "", "2026-05-01", std::nullopt, 3500);
    stock("nourriture", "Thon \"à l'huile\"", 0.0004, "boîte", "Placard\nhaut");
    stock("hygiene", "=HYPERLINK(\"http://x\")", 2);
    stock("armes", "Carabine", 1);
    stock("munitions", "Cartouches", 50);

    const auto r = banc.appeler("exporter_inventaire_csv");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    const fs::path chemin = r.resultat->get<std::string>();
    EXPECT_EQ(chemin, exports() / ("inventaire-stocks-" + foyer::texte_du_jour(objets::jours_depuis_epoque()) + ".csv"));
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Its page to print beside it, as private, with the category labels.
    const auto page = fs::path(chemin).replace_extension(".fods");
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(tarvik::test::lire_texte(page).find("<text:p>Inventaire des stocks</text:p>"), std::string::npos);
    EXPECT_NE(tarvik::test::lire_texte(page).find("<text:p>Hygiène</text:p>"), std::string::npos);

    const std::string brut = tarvik::test::lire_texte(chemin);
    EXPECT_EQ(brut.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(brut.find('\r'), std::string::npos);
    EXPECT_EQ(brut.back(), '\n');
    EXPECT_NE(brut.find(";\"Thon \"\"à l'huile\"\"\";0;"), std::string::npos) << brut;

    const fs::path script = dossier.ecrire("lire.py", lecteur_csv);
    const auto sortie = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                             tarvik::test::guillemets(script.string()) + " " +
                                             tarvik::test::guillemets(chemin.string()));
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    const auto lignes = nlohmann::json::parse(sortie.texte);
    const nlohmann::json attendu = {
        {"Catégorie", "Article", "Quantité", "Unité", "Emplacement", "Péremption", "Litres par unité", "kcal par unité"},
        {"Eau", "Bouteilles", "1,5", "L", "Cellier", "2027-03-01", "1,5", ""},
        {"Hygiène", "'=HYPERLINK(\"http://x\")", "2", "", "", "", "", ""},
        {"Nourriture", "Riz; basmati", "0,333", "kg", "", "2026-05-01", "", "3500"},
        {"Nourriture", "Thon \"à l'huile\"", "0", "boîte", "Placard\nhaut", "", "", ""},
    };
    EXPECT_EQ(lignes, attendu);
}

TEST_F(CommandesReserves, ASecondExportTheSameDayKeepsTheFirstFile) {
    stock("eau", "Bouteilles", 6, "L");
    const auto premier = banc.appeler("exporter_inventaire_csv").resultat->get<std::string>();
    // The user edits the first file in a spreadsheet and keeps it.
    const std::string garde = "gardé par l'utilisateur\n";
    std::ofstream(premier) << garde;
    stock("eau", "Bidons", 2, "L");
    const auto second = banc.appeler("exporter_inventaire_csv").resultat->get<std::string>();
    const auto troisieme = banc.appeler("exporter_inventaire_csv").resultat->get<std::string>();
    const std::string base = premier.substr(0, premier.size() - 4);
    EXPECT_EQ(second, base + "-2.csv");
    EXPECT_EQ(troisieme, base + "-3.csv");
    EXPECT_EQ(tarvik::test::lire_texte(premier), garde);
    EXPECT_NE(tarvik::test::lire_texte(second).find("Bidons"), std::string::npos);
    std::vector<std::string> fichiers;
    for (const auto& e : fs::directory_iterator(exports())) fichiers.push_back(e.path().filename().string());
    std::sort(fichiers.begin(), fichiers.end());
    // Each file with its page to print, and no temporary file left behind.
    const auto nom = [&](const std::string& chemin, const char* extension) {
        return fs::path(chemin).replace_extension(extension).filename().string();
    };
    std::vector<std::string> attendus = {nom(premier, ".csv"), nom(premier, ".fods"), nom(second, ".csv"),
                                         nom(second, ".fods"), nom(troisieme, ".csv"), nom(troisieme, ".fods")};
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(fichiers, attendus);
}

TEST_F(CommandesReserves, AnUnwritableExportsFolderAnswersTheSystemsSentence) {
    stock("eau", "Bouteilles", 6, "L");
    dossier.ecrire("racine/exports", "");  // a file where the folder should be
    EXPECT_EQ(banc.appeler("exporter_inventaire_csv").erreur, "Not a directory");
}

TEST_F(CommandesReserves, OnlyWeaponsGiveTheHeaderAlone) {
    stock("armes", "Carabine", 1);
    const auto r = banc.appeler("exporter_inventaire_csv");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(tarvik::test::lire_texte(r.resultat->get<std::string>()),
              "\xEF\xBB\xBF" "Catégorie;Article;Quantité;Unité;Emplacement;Péremption;Litres par unité;kcal par unité\n");
}

TEST_F(CommandesReserves, ShoppingListOfAnEmptyHousehold) {
    const struct {
        const char* territoire;
        std::size_t lignes;
    } cas[] = {{"fr", 34}, {"uk", 33}};
    for (const auto& c : cas) {
        foyer::ecrire_reglage(foyer->connexion, "territoire", c.territoire);
        const auto r = banc.appeler("liste_de_courses", {{"jours", 3}});
        ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
        EXPECT_EQ(r.resultat->at("manquants").size(), c.lignes) << c.territoire;
        EXPECT_TRUE(r.resultat->value("message_manquants", nlohmann::json("absent")).is_null()) << c.territoire;
        EXPECT_EQ(r.texte.find(R"({"besoins":{"jours":3.0,)"), 0u) << r.texte.substr(0, 40);
    }
    EXPECT_EQ(banc.appeler("liste_de_courses", {{"jours", -1}}).erreur, "The duration must be a positive number of days.");
    EXPECT_TRUE(banc.appeler("liste_de_courses").erreur);
}

// A radio on a shelf of the secondary place and a power bank in the house
// are held, as the equipment review counts them; a battery charger holds
// no batteries.
TEST_F(CommandesReserves, ShoppingListCountsTheHouseholdsObjects) {
    executer(R"(
INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'secondaire');
INSERT INTO objets (habitation_id, genre, nom, quantite) VALUES (1, 'batterie-externe', '', 1), (2, 'radio', '', 1),
  (1, 'chargeur-piles', '', 1), (1, 'rechaud', '', 1);
INSERT INTO objets (habitation_id, genre, nom, quantite, retire_le) VALUES (1, 'couverture-survie', '', 1, '2025-01-01');)");
    const auto r = banc.appeler("liste_de_courses", {{"jours", 3}});
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    std::vector<std::string> noms;
    for (const auto& m : r.resultat->at("manquants")) noms.push_back(m.at("nom"));
    const auto manque = [&](const char* nom) { return std::find(noms.begin(), noms.end(), nom) != noms.end(); };
    EXPECT_FALSE(manque("Radio à piles ou à dynamo"));
    EXPECT_FALSE(manque("Batterie externe"));
    EXPECT_FALSE(manque("Réchaud de camping"));
    EXPECT_TRUE(manque("Piles de rechange"));
    EXPECT_TRUE(manque("Couverture de survie")) << "a removed object is no longer held";
    EXPECT_EQ(noms.size(), 31u);
}

// The French rows would ask a household holding a Flashlight for a "Lampe
// de poche ou frontale": without a list of its own the territory gets none,
// and a sentence in the interface language says so.
TEST_F(CommandesReserves, AUsHouseholdGetsNoOtherCountrysList) {
    struct RemiseEnFrancais {
        ~RemiseEnFrancais() { regler_langue_interface(Langue::francais); }
    } remise;
    foyer::ecrire_reglage(foyer->connexion, "territoire", "us");
    stock("energie", "Flashlight", 1);
    const struct {
        Langue langue;
        const char* message;
    } cas[] = {
        {Langue::francais,
         "La liste des articles à avoir n'existe que pour la France et le Royaume-Uni : elle n'est pas disponible pour "
         "votre territoire, et Tarvik n'y met pas celle d'un autre pays."},
        {Langue::anglais,
         "The list of supplies to have exists for France and the United Kingdom only: it is not available for your "
         "territory, and Tarvik does not put another country's list in its place."},
    };
    for (const auto& c : cas) {
        regler_langue_interface(c.langue);
        const auto r = banc.appeler("liste_de_courses", {{"jours", 3}});
        ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
        EXPECT_TRUE(r.resultat->at("manquants").is_null()) << r.resultat->at("manquants").dump().substr(0, 80);
        EXPECT_EQ(r.resultat->value("message_manquants", nlohmann::json()), std::string(c.message));
        // The rest of the answer is the territory's own.
        EXPECT_EQ(r.resultat->at("source_traitements").at("document"), "tarvik-preparedness-us");
        EXPECT_TRUE(r.resultat->at("besoins").is_object());
    }
}

TEST_F(CommandesReserves, RotationSimulationAndBagsAnswer) {
    executer(
        "INSERT INTO membres (prenom, categorie, traitements) VALUES ('Léa', 'adulte', 'Levothyrox le matin');"
        "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'secondaire');");
    stock("medicaments", "Levothyrox 75 µg", 28, "boîte", "", "2027-01-01");
    executer("INSERT INTO consommations (article_id, quantite) SELECT id, 2 FROM stock_articles");

    const auto rotation = banc.appeler("rotation_medicaments");
    ASSERT_TRUE(rotation.resultat) << rotation.erreur.value_or("");
    const auto& ligne = rotation.resultat->at("medicaments").at(0);
    EXPECT_EQ(ligne.at("consomme"), 2.0);
    EXPECT_EQ(ligne.at("par_jour"), 2.0);
    EXPECT_EQ(ligne.at("pour"), nlohmann::json::array({"Léa"}));
    EXPECT_EQ(rotation.resultat->at("traitements").at(0).at("articles"), nlohmann::json::array({"Levothyrox 75 µg"}));

    const auto chalet = banc.appeler("ressources_simulation", {{"lieu", "refuge"}, {"refugeId", 2}, {"jours", 3}});
    ASSERT_TRUE(chalet.resultat) << chalet.erreur.value_or("");
    EXPECT_EQ(chalet.resultat->at("equipements").size(), 12u);
    EXPECT_EQ(banc.appeler("ressources_simulation", {{"lieu", "refuge"}, {"refugeId", nullptr}, {"jours", 3}}).erreur,
              "Lieu introuvable.");
    EXPECT_EQ(banc.appeler("ressources_simulation", {{"lieu", "refuge"}, {"refugeId", 1}, {"jours", 3}}).erreur,
              "Lieu introuvable.");
    EXPECT_EQ(banc.appeler("ressources_simulation", {{"lieu", "Domicile"}, {"jours", 3}}).erreur,
              "Lieu inconnu : Domicile.");

    const auto sacs = banc.appeler("sacs_du_foyer");
    ASSERT_TRUE(sacs.resultat) << sacs.erreur.value_or("");
    ASSERT_EQ(sacs.resultat->size(), 1u);
    EXPECT_EQ(sacs.resultat->at(0).at("membre").at("prenom"), "Léa");
    EXPECT_NE(sacs.texte.find(R"("leger":false,"compris":true})"),
              std::string::npos)
        << sacs.texte;
}

TEST_F(CommandesReserves, AHouseholdWithoutMembersHasNoBags) {
    const auto r = banc.appeler("sacs_du_foyer");
    EXPECT_EQ(r.texte, "[]");
}

}  // namespace
}  // namespace tarvik::app
