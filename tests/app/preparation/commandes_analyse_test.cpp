#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>

#include "app/chemins/chemins.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/sites_risques.h"
#include "moteur/preparation/verifications_points.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The answer of one household checked against its file under
// tests/donnees/preparation/analyse; TARVIK_REECRIRE_ATTENDUS=1 rewrites the
// files from the answers (to be read before they are committed).
std::string attendu(const std::string& nom) {
    std::ifstream f(tarvik::test::donnees_test() + "/preparation/analyse/" + nom);
    std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!texte.empty() && texte.back() == '\n') texte.pop_back();
    return texte;
}
void reecrire(const std::string& nom, const std::string& texte) {
    std::ofstream(tarvik::test::donnees_test() + "/preparation/analyse/" + nom) << texte << "\n";
}

json nucleaire(const char* nom, double lon, double lat, std::optional<double> rayon_m, bool iode) {
    json proprietes = {{"site", nom}, {"risque_iode", iode ? "t" : "f"}};
    if (rayon_m) proprietes["rayon_ppi"] = *rayon_m;
    return {{"type", "Feature"},
            {"properties", proprietes},
            {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}}};
}

// The latitude at `km` due north of (lon, 45) by the review's own distance,
// never past it.
double au_nord(double km) {
    double lat = 45.0 + km * 360.0 / (12742.0 * M_PI);
    while (preparation::distance_haversine_km(2.0, 45.0, 2.0, lat) > km) lat = std::nextafter(lat, 0.0);
    return lat;
}

class CommandeAnalyse : public ::testing::Test {
protected:
    CommandeAnalyse() {
        preparation::vider_cache_sites_risques();
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin()}));
    }
    ~CommandeAnalyse() override { preparation::vider_cache_sites_risques(); }

    // Two adults and a dog, a little water, a place at (2, 45) with two
    // rooms; nothing here depends on today's date.
    void foyer_type(const char* territoire) {
        foyer::ecrire_reglage(foyer->connexion, "territoire", territoire);
        foyer->connexion.executer(R"(
INSERT INTO membres (id, prenom, categorie, annee_naissance) VALUES (1, 'Léa', 'adulte', 1985), (2, 'Tom', 'adulte', 1983),
  (3, 'Rex', 'animal', NULL);
INSERT INTO sac_articles (membre_id, nom, quantite, present) VALUES (1, 'Lampe frontale', 1, 1), (1, 'Sifflet', 1, 0);
INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement) VALUES
  ('eau', 'Bidon', 5, 'L', 'Cave'), ('nourriture', 'Conserves', 6, 'boîte', 'Cellier');
INSERT INTO habitations (id, nom, role, lat, lon, logement, etage, expositions, pieces) VALUES
  (1, 'Maison', 'principal', 45.0, 2.0, 'appartement', 3, 'inondation',
   '[{"niveau":0,"usage":"cuisine","nom":"Cuisine","uid":"a","equipements":["extincteur","detecteur-fumee"]},
     {"niveau":1,"usage":"bureau","nom":"Bureau","uid":"b","equipements":["ordinateur-fixe"]}]');
INSERT INTO habitation_scenarios VALUES (1, 'socle'), (1, 'coupure');)");
    }
    void sites_nucleaires(const std::vector<json>& sites) {
        dossier.ecrire("carte/sources/risques/installations_nucleaires.json", json{{"features", sites}}.dump());
    }
    void verifier(const std::string& fichier) {
        const auto r = banc.appeler("analyser_habitation", {{"habitationId", 1}});
        ASSERT_FALSE(r.erreur) << *r.erreur;
        // Parsed in order: the key order of the answer is part of what is checked.
        const auto texte = nlohmann::ordered_json::parse(r.texte).dump(2);
        if (std::getenv("TARVIK_REECRIRE_ATTENDUS")) reecrire(fichier, texte);
        EXPECT_EQ(texte, attendu(fichier));
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandeAnalyse, FranceInsideASitesOwnRadius) {
    foyer_type("fr");
    sites_nucleaires({nucleaire("Centrale du Val", 2.0, au_nord(12.4), 20000, true)});
    verifier("fr-rayon-propre.json");
}

TEST_F(CommandeAnalyse, FranceInsideTheDefaultRadius) {
    foyer_type("fr");
    sites_nucleaires({nucleaire("", 2.0, au_nord(19.5), std::nullopt, false)});
    verifier("fr-rayon-defaut.json");
}

TEST_F(CommandeAnalyse, UnitedStatesIngestionZoneEndsAt80Point5Km) {
    foyer_type("us");
    sites_nucleaires({nucleaire("Plant A", 2.0, au_nord(80.5), 16093, false)});
    verifier("us-80-5-km.json");
    preparation::vider_cache_sites_risques();
    sites_nucleaires({nucleaire("Plant A", 2.0, au_nord(80.6), 16093, false)});
    verifier("us-80-6-km.json");
}

TEST_F(CommandeAnalyse, UnitedKingdomComahSite) {
    foyer_type("uk");
    fs::create_directories(dossier / "carte");
    auto uk = base::Connexion::ouvrir(dossier / "carte/risques-uk.sqlite", base::Connexion::Acces::lecture_ecriture_creation);
    uk.preparer("CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL, rayon_km REAL)").pas();
    uk.preparer("INSERT INTO risques VALUES ('Works Ltd', 'industriel', 2.0, ?1, NULL)").lier(1, au_nord(4.2)).pas();
    verifier("uk-comah.json");
}

TEST_F(CommandeAnalyse, MissingMapDataAndUnknownPlace) {
    foyer_type("fr");
    const auto r = banc.appeler("analyser_habitation", {{"habitationId", 1}});
    ASSERT_TRUE(r.resultat);
    const auto& j = *r.resultat;
    EXPECT_EQ(j["donnees_risques"], false);
    EXPECT_TRUE(j["centrale"].is_null());
    EXPECT_TRUE(j["inondation_carte"].is_null());
    EXPECT_EQ(j["recommandations"].dump().find("\"cle\":\"sites-risques\"") != std::string::npos, true);
    EXPECT_EQ(banc.appeler("analyser_habitation", {{"habitationId", 9}}).erreur, "Lieu d'habitation introuvable.");
    EXPECT_TRUE(banc.appeler("analyser_habitation", {{"habitationId", "1"}}).erreur);
}

// A layer file too large to read (a sparse 16 GiB file) leaves the review
// whole, without that layer, and its finding names the file.
TEST_F(CommandeAnalyse, OversizedLayerFileIsNamedAndTheReviewGoesOn) {
    foyer_type("fr");
    const auto texte_sites_risques = [&] {
        const auto r = banc.appeler("analyser_habitation", {{"habitationId", 1}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        std::string texte = "<absent>";
        if (r.resultat)
            for (const auto& f : (*r.resultat)["recommandations"])
                if (f["cle"] == "sites-risques") texte = f["texte"];
        return std::pair(r.resultat ? (*r.resultat)["centrale"].is_null() : true, texte);
    };
    const auto creuse = [&](const char* nom) {
        const auto chemin = dossier.ecrire(std::string("carte/sources/risques/") + nom, "");
        fs::resize_file(chemin, 16ull << 30);
    };

    creuse("installations_nucleaires.json");
    EXPECT_EQ(texte_sites_risques(),
              std::pair(true, std::string("Le fichier « carte/sources/risques/installations_nucleaires.json » de la "
                                          "carte dépasse 64 Mio : il n'est pas lu et les sites à risque qu'il liste ne "
                                          "sont pas pris en compte.")));

    preparation::vider_cache_sites_risques();
    sites_nucleaires({nucleaire("Centrale du Val", 2.0, au_nord(12.4), 20000, true)});
    creuse("seveso.json");
    foyer::ecrire_reglage(foyer->connexion, "territoire", "uk");
    EXPECT_EQ(texte_sites_risques(),
              std::pair(false, std::string("The map file “carte/sources/risques/seveso.json” is larger than 64 MiB: it "
                                           "is not read and the hazard sites it lists are not taken into account.")));
}

// The place's analysis, the home page's count and the board's count read
// the same household facts: a weapon the storage review flags is a priority
// finding on every path.
TEST_F(CommandeAnalyse, AWeaponStoredNowhereIsAPriorityFindingOnEveryPath) {
    foyer_type("fr");
    foyer->connexion.executer(R"(
INSERT INTO stock_articles (id, categorie, nom, quantite, unite) VALUES (10, 'armes', 'Carabine', 1, 'pièce');
INSERT INTO stock_armes (article_id, classement, conservation) VALUES (10, 'B', 'aucune');)");
    banc.etats.enregistrer(std::make_shared<EtatParametres>(dossier / "parametres.json",
                                                            dossier / "parametres-personnels.json",
                                                            Parametres::par_defaut()));
    const auto prioritaires = [](const json& recommandations) {
        std::set<std::string> cles;
        for (const auto& r : recommandations)
            if (r["niveau"] == "prioritaire") cles.insert(r["cle"].get<std::string>());
        return cles;
    };

    const auto armes = banc.appeler("bilan_armes");
    ASSERT_TRUE(armes.resultat) << *armes.erreur;
    ASSERT_TRUE(prioritaires((*armes.resultat)["recommandations"]).contains("armes-coffre-obligatoire"));

    const auto analyse = banc.appeler("analyser_habitation", {{"habitationId", 1}});
    ASSERT_TRUE(analyse.resultat) << *analyse.erreur;
    const auto cles = prioritaires((*analyse.resultat)["recommandations"]);
    EXPECT_TRUE(cles.contains("armes-coffre-obligatoire"));

    const auto etat = banc.appeler("etat_general");
    ASSERT_TRUE(etat.resultat) << *etat.erreur;
    EXPECT_EQ((*etat.resultat)["prioritaires"], cles.size());

    const auto tableau = banc.appeler("etat_notifications");
    ASSERT_TRUE(tableau.resultat) << *tableau.erreur;
    std::optional<json> n;
    for (const auto& a : (*tableau.resultat)["alertes"])
        if (a["cle"] == "prep-prioritaires") n = a["valeurs"]["n"];
    // The board leaves out the findings its own items already carry.
    std::size_t attendu = cles.size();
    for (const char* propre : {"objets-perimes", "ramonage", "perimes"}) attendu -= cles.count(propre);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, attendu);
}

}  // namespace
}  // namespace tarvik::app
