// Address search on small packs that Python's sqlite3 wrote, with the
// sqlite3 shell running the same full-text queries as the reference.
#include "moteur/carte/adresses.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kit/bases_carte.h"
#include "tests/kit/kit.h"
#include "tests/kit/pack_uk.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;

constexpr const char* requete_shell = "SELECT rowid FROM voies_fts WHERE voies_fts MATCH ?1 ORDER BY rank, rowid LIMIT 500";

class BaseAdresses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dossier = new test::DossierTemporaire();
        chemin = test::creer_base_carte("adresses", dossier->chemin() / "carte" / "adresses.sqlite");
    }
    static void TearDownTestSuite() {
        delete dossier;
        dossier = nullptr;
    }
    base::Connexion ouvrir() { return ouvrir_base_adresses(chemin); }
    // The shell's streets for the filtered query, then its other streets
    // for the plain one while fewer than 10.
    static std::vector<std::int64_t> reference(const std::string& fts, const std::string& filtre) {
        if (filtre.empty()) return test::entiers_sqlite3(chemin, requete_shell, fts);
        auto voies = test::entiers_sqlite3(chemin, requete_shell, filtre);
        if (voies.size() < 10)
            for (auto v : test::entiers_sqlite3(chemin, requete_shell, fts))
                if (std::find(voies.begin(), voies.end(), v) == voies.end()) voies.push_back(v);
        return voies;
    }
    static test::DossierTemporaire* dossier;
    static fs::path chemin;
};
test::DossierTemporaire* BaseAdresses::dossier = nullptr;
fs::path BaseAdresses::chemin;

TEST_F(BaseAdresses, AnalysesGiveTheStreetsTheShellFindsForTheirQuery) {
    struct Cas {
        const char* texte;
        const char* zone;  // nullptr: none
        std::optional<std::int64_t> numero;
        const char* suffixe;
        const char* fts;
        const char* filtre;  // the zone's query, "" without
    };
    const Cas cas[] = {
        {"12 bis av de la Paix", nullptr, 12, "bis", R"("avenue" "paix"*)", ""},
        {"10 rue de la paix", nullptr, 10, "", R"("rue" "paix"*)", ""},
        {"10b rue x", nullptr, 10, "b", R"("rue")", ""},
        {"10 ter rue x", nullptr, 10, "ter", R"("rue")", ""},
        {"10ter rue x", nullptr, 10, "ter", R"("rue")", ""},
        {"12BIS Av Paix", nullptr, 12, "bis", R"("avenue" "paix"*)", ""},
        // Five digits are no house number: here they find a postcode.
        {"12345 paris", nullptr, std::nullopt, "", R"("12345" "paris"*)", ""},
        {"12abc paix", nullptr, std::nullopt, "", R"("12abc" "paix"*)", ""},
        {"5 rue d", nullptr, 5, "", R"("rue")", ""},
        {"rue v", nullptr, std::nullopt, "", R"("rue")", ""},
        {"v", nullptr, std::nullopt, "", "", ""},
        {"d", nullptr, std::nullopt, "", "", ""},
        {"12", nullptr, 12, "", "", ""},
        {"", nullptr, std::nullopt, "", "", ""},
        {"av", nullptr, std::nullopt, "", R"("avenue")", ""},
        {"la", nullptr, std::nullopt, "", R"("la"*)", ""},
        {"Rue du DOCTEUR Paîx", nullptr, std::nullopt, "", R"("rue" "docteur" "paîx"*)", ""},
        // What FTS5 would read as syntax is only ever a separator.
        {R"(rue "de la" paix*)", nullptr, std::nullopt, "", R"("rue" "paix"*)", ""},
        {"NEAR(paix lilas)", nullptr, std::nullopt, "", R"("near" "paix" "lilas"*)", ""},
        {"paix OR -lilas ^tilleuls", nullptr, std::nullopt, "", R"("paix" "or" "lilas" "tilleuls"*)", ""},
        {"paix AND NOT lilas:", nullptr, std::nullopt, "", R"("paix" "and" "not" "lilas"*)", ""},
        {R"(" * - ^ ( ) :)", nullptr, std::nullopt, "", "", ""},
        {"paix", "2B", std::nullopt, "", R"("paix"*)", R"(("paix"*) AND code_postal : "20"*)"},
        {"paix", "2b", std::nullopt, "", R"("paix"*)", R"(("paix"*) AND code_postal : "20"*)"},
        {"paix", "75", std::nullopt, "", R"("paix"*)", R"(("paix"*) AND code_postal : "75"*)"},
        {"lilas", "75", std::nullopt, "", R"("lilas"*)", R"(("lilas"*) AND code_postal : "75"*)"},
        {"tilleuls", "75", std::nullopt, "", R"("tilleuls"*)", R"(("tilleuls"*) AND code_postal : "75"*)"},
        // Not a département: no filter.
        {"paix", "7 5", std::nullopt, "", R"("paix"*)", ""},
    };
    auto connexion = ouvrir();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        const auto req = analyser_adresse(k.texte);
        EXPECT_EQ(req.numero, k.numero);
        EXPECT_EQ(req.suffixe, k.suffixe);
        EXPECT_EQ(req.fts, k.fts);
        const std::optional<std::string> zone = k.zone ? std::optional<std::string>(k.zone) : std::nullopt;
        const auto voies = voies_candidates(connexion, req, zone);
        if (*k.fts == '\0') {
            EXPECT_TRUE(voies.empty());
            EXPECT_TRUE(chercher_adresses(connexion, k.texte, zone).empty());
            continue;
        }
        EXPECT_EQ(voies, reference(k.fts, k.filtre));
        EXPECT_NO_THROW(chercher_adresses(connexion, k.texte, zone));
    }
}

TEST_F(BaseAdresses, TheZoneFallbackFillsNineHitsAndLeavesTenAlone) {
    auto connexion = ouvrir();
    const auto lignes = [&](const char* texte) {
        std::vector<std::string> l;
        for (const auto& a : chercher_adresses(connexion, texte, std::string("75"))) l.push_back(a.ligne + " " + a.code_postal);
        return l;
    };
    const auto neuf = lignes("lilas");
    ASSERT_EQ(neuf.size(), 10u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(neuf[i], "Rue des Lilas " + std::to_string(i + 1) + " 7500" + std::to_string(i + 1));
    // The tenth is from Lyon, and no Paris street came back twice.
    EXPECT_TRUE(neuf[9].ends_with(" 69001")) << neuf[9];
    for (const auto& l : lignes("tilleuls")) EXPECT_TRUE(l.find(" 750") != std::string::npos) << l;
    EXPECT_EQ(lignes("tilleuls").size(), 10u);
}

TEST_F(BaseAdresses, ATwoLetterZoneMovesItsStateFirst) {
    auto connexion = ouvrir();
    const auto req = analyser_adresse("main");
    ASSERT_EQ(test::entiers_sqlite3(chemin, requete_shell, req.fts), (std::vector<std::int64_t>{10, 11}));
    EXPECT_EQ(voies_candidates(connexion, req, std::string("CA")), (std::vector<std::int64_t>{11, 10}));
    EXPECT_EQ(voies_candidates(connexion, req, std::string("ca")), (std::vector<std::int64_t>{11, 10}));
    EXPECT_EQ(voies_candidates(connexion, req, std::string("TX")), (std::vector<std::int64_t>{10, 11}));
}

TEST_F(BaseAdresses, HouseNumbersAndTheirSuffixes) {
    struct Cas {
        const char* texte;
        std::vector<std::string> lignes;  // code postal after the line
        double lon, lat;                  // of the first
    };
    const Cas cas[] = {
        {"12 bis av de la paix", {"12 bis Avenue de la Paix 75008", "12 Avenue de la Paix 20200", "Avenue Paixhans 75016"}, 2.3101, 48.8701},
        // Without a suffix asked, the address without one comes first.
        {"12 av de la paix", {"12 Avenue de la Paix 75008", "12 Avenue de la Paix 20200", "Avenue Paixhans 75016"}, 2.31, 48.87},
        // An absent suffix: none first, then the others in order.
        {"12 quater av de la paix", {"12 Avenue de la Paix 75008", "12 Avenue de la Paix 20200", "Avenue Paixhans 75016"}, 2.31, 48.87},
        {"10 ter rue de la paix", {"10 ter Rue de la Paix 75002", "10 Rue de la Paix 69002", "Rue du Docteur Paix 97200"}, 2.3311, 48.8691},
        {"10b av paix", {"10 b Avenue de la Paix 75008", "Avenue Paixhans 75016", "Avenue de la Paix 20200"}, 2.3103, 48.8703},
        // A number no street has: the streets, at their own points, by rank.
        {"999 rue de la paix", {"Rue de la Paix 75002", "Rue de la Paix 69002", "Rue du Docteur Paix 97200"}, 2.35, 48.85},
        // Only the second of two equal streets holds the number: it comes first.
        {"3 roses", {"3 Allee des Roses 69003", "Rue des Roses 69003"}, 4.85, 45.75},
    };
    ASSERT_EQ(test::entiers_sqlite3(chemin, requete_shell, R"("roses"*)"), (std::vector<std::int64_t>{37, 38}));
    auto connexion = ouvrir();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        const auto adresses = chercher_adresses(connexion, k.texte, std::nullopt);
        std::vector<std::string> lignes;
        for (const auto& a : adresses) lignes.push_back(a.ligne + " " + a.code_postal);
        EXPECT_EQ(lignes, k.lignes);
        ASSERT_FALSE(adresses.empty());
        EXPECT_DOUBLE_EQ(adresses[0].lon, k.lon);
        EXPECT_DOUBLE_EQ(adresses[0].lat, k.lat);
    }
}

TEST_F(BaseAdresses, AResultCarriesItsCommuneAndDepartement) {
    auto connexion = ouvrir();
    const auto a = chercher_adresses(connexion, "docteur paix", std::nullopt);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(adresse_en_json(a[0]).dump(),
              R"({"ligne":"Rue du Docteur Paix","code_postal":"97200","commune":"Fort-de-France","insee":"97209",)"
              R"("departement":"972","lat":48.85,"lon":2.35,"distance_m":null})");
}

TEST_F(BaseAdresses, AnIndexedStreetWithoutItsRowFailsTheSearch) {
    const auto copie = dossier->chemin() / "fantome.sqlite";
    fs::copy_file(chemin, copie, fs::copy_options::overwrite_existing);
    {
        auto rw = base::Connexion::ouvrir(copie, base::Connexion::Acces::lecture_ecriture_creation);
        rw.executer("INSERT INTO voies_fts (rowid, nom, code_postal) VALUES (999, 'Rue Fantome', '75001')");
    }
    auto connexion = ouvrir_base_adresses(copie);
    EXPECT_THROW(chercher_adresses(connexion, "fantome", std::nullopt), Erreur);
    EXPECT_EQ(chercher_adresses(connexion, "victor", std::nullopt).size(), 1u);
}

TEST(DecoupageAdresses, WordsCellsAndDepartements) {
    EXPECT_EQ(decouper_mots("L'Haÿ-les-Roses ΣΟΦΟΣ 12\u00a0ter ²"),
              (std::vector<std::string>{"l", "haÿ", "les", "roses", "σοφος", "12", "ter", "²"}));
    EXPECT_EQ(decouper_mots("Saint-Malo", false), (std::vector<std::string>{"Saint", "Malo"}));
    EXPECT_EQ(decouper_mots("rue\xff\xfe" "de"), (std::vector<std::string>{"rue", "de"}));

    struct Cellule {
        double lat, lon;
        std::int64_t numero;
    };
    for (const Cellule& k : {Cellule{48.85, 2.35, 2777036470}, Cellule{-33.8688, 151.2093, 1122666241},
                             Cellule{-0.000001, -0.000001, 1799935999}, Cellule{0.0049994, 0.0050004, 1800036001}}) {
        EXPECT_EQ(numero_cellule(k.lat, k.lon), k.numero) << k.lat << " " << k.lon;
    }

    struct Code {
        const char* code;
        const char* departement;
    };
    for (const Code& k : {Code{"75056", "75"}, Code{"2a004", "2A"}, Code{"97209", "972"}, Code{"98735", "987"},
                          Code{"CA067", "CA"}, Code{"9", "9"}, Code{"97", "97"}, Code{"", ""}}) {
        EXPECT_EQ(departement_du_code(k.code), k.departement) << k.code;
    }
}

TEST(FichiersAdresses, EachTerritoryTakesItsOwnFiles) {
    struct Cas {
        std::vector<std::string> installes;
        foyer::Territoire territoire;
        std::vector<std::string> pris;
    };
    using T = foyer::Territoire;
    const Cas cas[] = {
        {{"adresses.sqlite", "adresses-us-ca.sqlite"}, T::france, {"adresses.sqlite"}},
        {{"adresses-us-ca.sqlite"}, T::france, {}},
        {{"adresses.sqlite", "adresses-us-ca.sqlite", "adresses-us-essai-tx.sqlite", "adresses-us-tx.sqlite"},
         T::etats_unis, {"adresses-us-ca.sqlite", "adresses-us-tx.sqlite"}},
        // Test files serve only while nothing else is installed.
        {{"adresses.sqlite", "adresses-us-essai-tx.sqlite"}, T::etats_unis, {"adresses-us-essai-tx.sqlite"}},
        {{"adresses.sqlite", "adresses-us-ca.sqlite"}, T::royaume_uni, {}},
    };
    for (const Cas& k : cas) {
        test::DossierTemporaire dossier;
        for (const auto& nom : k.installes) dossier.ecrire("carte/" + nom, "");
        std::vector<std::string> pris;
        for (const auto& p : fichiers_adresses(dossier.chemin(), k.territoire)) pris.push_back(p.filename().string());
        EXPECT_EQ(pris, k.pris) << k.installes.size();
    }
}

TEST(FichiersAdresses, BrokenFilesAreSkippedAndNoneLeftIsRefusedInBothLanguages) {
    test::DossierTemporaire dossier;
    dossier.ecrire("carte/adresses-us-aa.sqlite", "not a database");
    test::creer_base_carte("adresses-ca", dossier / "carte/adresses-us-ca.sqlite");
    EXPECT_EQ(bases_adresses(dossier.chemin(), foyer::Territoire::etats_unis).size(), 1u);
    try {
        bases_adresses(dossier.chemin(), foyer::Territoire::france);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "Base des adresses absente : installez la base Tarvik.");
        EXPECT_EQ(e.texte(Langue::anglais), "Address database missing: install the Tarvik base pack.");
    }
}

TEST(RechercheAdresses, SeveralFilesMergeTheZoneFirstAndDropRepeats) {
    test::DossierTemporaire dossier;
    test::creer_base_carte("adresses-ca", dossier / "carte/adresses-us-ca.sqlite");
    test::creer_base_carte("adresses-tx", dossier / "carte/adresses-us-tx.sqlite");
    const auto lignes = [&](std::optional<std::string> zone) {
        std::vector<std::string> l;
        for (const auto& a : rechercher_adresses(dossier.chemin(), foyer::Territoire::etats_unis, zone, "main"))
            l.push_back(a.ligne + " " + a.commune);
        return l;
    };
    EXPECT_EQ(lignes(std::string("TX")), (std::vector<std::string>{"Main Street Austin", "Main Street Sacramento"}));
    EXPECT_EQ(lignes(std::nullopt), (std::vector<std::string>{"Main Street Sacramento", "Main Street Austin"}));
    // The databases open before the text is read: nothing to search is no error.
    EXPECT_TRUE(rechercher_adresses(dossier.chemin(), foyer::Territoire::etats_unis, std::nullopt, "  ").empty());
    EXPECT_THROW(rechercher_adresses(dossier.chemin(), foyer::Territoire::france, std::nullopt, "  "), Erreur);
}

TEST(RechercheAdresses, TheKingdomSearchesPostcodes) {
    test::DossierTemporaire dossier;
    try {
        rechercher_adresses(dossier.chemin(), foyer::Territoire::royaume_uni, std::nullopt, "AB10");
        FAIL() << "no postcode file";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::anglais), "Address database missing: install the Tarvik base pack.");
    }
    test::creer_pack_codes_postaux_uk(dossier.chemin());
    const auto trouves = rechercher_adresses(dossier.chemin(), foyer::Territoire::royaume_uni, std::nullopt, "zz");
    ASSERT_EQ(trouves.size(), 3u);
    EXPECT_EQ(adresse_en_json(trouves[0]).dump(),
              R"({"ligne":"","code_postal":"ZZ1 1AA","commune":"Aberdeenshire","insee":"S12000034",)"
              R"("departement":"SCT","lat":57.506997,"lon":-3.4975,"distance_m":null})");
    // A council the pack lacks leaves the three fields empty; the zone's nation goes first.
    EXPECT_EQ(trouves[2].code_postal, "ZZ9 9ZZ");
    EXPECT_EQ(trouves[2].commune, "");
    const auto vides_d_abord = rechercher_adresses(dossier.chemin(), foyer::Territoire::royaume_uni, std::string(""), "zz");
    EXPECT_EQ(vides_d_abord[0].code_postal, "ZZ9 9ZZ");
}

}  // namespace
}  // namespace tarvik::carte
