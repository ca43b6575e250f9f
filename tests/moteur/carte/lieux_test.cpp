// Place search and point description on small packs that Python's sqlite3
// wrote.
#include "moteur/carte/lieux.h"

#include <gtest/gtest.h>

#include "moteur/carte/description.h"
#include "moteur/commun/texte.h"
#include "tests/kit/bases_carte.h"
#include "tests/kit/kit.h"
#include "tests/kit/pack_uk.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;
using T = foyer::Territoire;

// The quotes make FTS5 take OR and NEAR as plain words instead of operators, and the star after
// the closing quote makes each word match as a prefix. Hyphens, quotes and brackets in the query
// only separate words.
TEST(MotsLieux, WordsKeepTheirCaseAsPrefixPhrases) {
    EXPECT_EQ(joindre(mots_lieux("saint malo"), " "), R"("saint"* "malo"*)");
    EXPECT_EQ(joindre(mots_lieux(R"(Saint-Malo "OR" NEAR(x*))"), " "), R"("Saint"* "Malo"* "OR"* "NEAR"* "x"*)");
    EXPECT_TRUE(mots_lieux(" - \" * ").empty());
}

TEST(BasesLieux, EachTerritoryTakesItsOwnFiles) {
    struct Cas {
        std::vector<std::string> installes;
        T territoire;
        std::vector<std::string> pris;
    };
    const std::vector<std::string> tous{"lieux.sqlite", "lieux-europe.sqlite", "lieux-royaume-uni.sqlite",
                                        "lieux-us.sqlite", "lieux-us-essai-a.sqlite"};
    // The order of the result is checked too. France also takes the United Kingdom file; the
    // national lieux-us.sqlite displaces the test file, which serves when the national one is
    // absent. The United Kingdom does not fall back to lieux.sqlite: without its own file the list
    // is empty.
    const Cas cas[] = {
        {tous, T::france, {"lieux.sqlite", "lieux-royaume-uni.sqlite"}},
        {tous, T::etats_unis, {"lieux-us.sqlite"}},
        {{"lieux.sqlite", "lieux-us-essai-a.sqlite"}, T::etats_unis, {"lieux-us-essai-a.sqlite"}},
        // Without the national file a state file keeps the test files beside it.
        {{"lieux-us-ca.sqlite", "lieux-us-essai-a.sqlite"}, T::etats_unis, {"lieux-us-ca.sqlite", "lieux-us-essai-a.sqlite"}},
        {tous, T::royaume_uni, {"lieux-royaume-uni.sqlite"}},
        {{"lieux.sqlite"}, T::royaume_uni, {}},
    };
    for (const Cas& k : cas) {
        test::DossierTemporaire dossier;
        // The files are empty, so their names alone must decide the choice. Each case has its own
        // folder, or files from one case would be picked up in the next.
        for (const auto& nom : k.installes) dossier.ecrire("carte/" + nom, "");
        std::vector<std::string> pris;
        for (const auto& p : bases_lieux_du_territoire(dossier.chemin(), k.territoire)) pris.push_back(p.filename().string());
        EXPECT_EQ(pris, k.pris) << k.installes.size() << " " << static_cast<int>(k.territoire);
    }
}

TEST(TriLieux, RankThenPopulationThenShorterName) {
    std::vector<LieuTrouve> l{{"Longueville", "town", 0, 0, 2, 500}, {"Sans", "town", 0, 0, 2, std::nullopt},
                              {"Ville", "town", 0, 0, 2, 500}, {"Grand", "city", 0, 0, 2, 9000},
                              {"Premier", "hamlet", 0, 0, 1, std::nullopt}};
    // The last two fields are rank and population. Premier comes first by rank 1 though it has no
    // population; within rank 2, Grand leads with 9000, Ville and Longueville tie at 500 and the
    // shorter name goes first, and Sans, with no population, comes last despite its short name.
    trier_lieux(l);
    std::vector<std::string> noms;
    for (const auto& x : l) noms.push_back(x.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Premier", "Grand", "Ville", "Longueville", "Sans"}));
}

TEST(RechercheLieux, FilesMergeAndTheSameTownComesOnce) {
    test::DossierTemporaire dossier;
    test::creer_base_carte("lieux", dossier / "carte/lieux.sqlite");
    test::creer_base_carte("lieux-bis", dossier / "carte/lieux-royaume-uni.sqlite");
    std::string vus;
    for (const auto& l : rechercher_lieux(dossier.chemin(), T::france, "saint malo"))
        vus += l.nom + "/" + l.genre + " ";
    // The copy 0.00005 degree away is the same town; the village 0.0003 away is not.
    EXPECT_EQ(vus, "Saint-Malo/town Saint-Malo-de-Guersac/village Saint-Malo-en-Donziois/village Saint-Malo/village ");
    EXPECT_EQ(lieu_en_json(rechercher_lieux(dossier.chemin(), T::france, "Guersac")[0]).dump(),
              R"({"nom":"Saint-Malo-de-Guersac","genre":"village","lon":-2.1761,"lat":47.3539})");
}

TEST(RechercheLieux, NoFileForTheTerritoryIsRefusedInBothLanguages) {
    test::DossierTemporaire dossier;
    test::creer_base_carte("lieux", dossier / "carte/lieux.sqlite");
    // With no word to look for, the search returns before the missing file matters; the same
    // territory with a real word is refused just below.
    EXPECT_TRUE(rechercher_lieux(dossier.chemin(), T::royaume_uni, " ,; ").empty());
    try {
        rechercher_lieux(dossier.chemin(), T::royaume_uni, "malo");
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "Index des lieux absent : installez la base Tarvik.");
        EXPECT_EQ(e.texte(Langue::anglais), "Place index missing: install the Tarvik base pack.");
    }
    // A broken file is an error, not an empty answer.
    dossier.ecrire("carte/lieux-zz.sqlite", "not a database");
    // The valid lieux.sqlite is still in the folder: one unreadable file among those taken is
    // enough to fail the whole search, unlike decrire_position, which passes it over.
    EXPECT_THROW(rechercher_lieux(dossier.chemin(), T::france, "malo"), Erreur);
}

class Description : public ::testing::Test {
protected:
    // Runs before each test on a new folder, so a test may delete, replace or corrupt a pack
    // without touching the others. France reads both place files, in this order.
    void SetUp() override {
        test::creer_base_carte("description", dossier / "carte/adresses.sqlite");
        test::creer_base_carte("lieux-description", dossier / "carte/lieux.sqlite");
        test::creer_base_carte("lieux-description-bis", dossier / "carte/lieux-royaume-uni.sqlite");
    }
    test::DossierTemporaire dossier;
};

TEST_F(Description, TheRingsStopWhereTheBestAddressIsSure) {
    struct Cas {
        double lon;
        const char* ligne;  // nullptr: none
        double distance;
    };
    // At 45 degrees a cell is 393.6 m wide: 700 m is not settled by the first
    // ring and is by the second, before the street indexed in the fourth.
    const Cas cas[] = {{5.000001, "7 Rue Est", 700}, {6.000001, "9 bis Rue Ouest B", 650}, {7.000001, nullptr, 0}};
    auto connexion = ouvrir_base_adresses(dossier / "carte/adresses.sqlite");
    for (const Cas& k : cas) {
        // The longitudes sit 0.000001 degree past a cell's edge, so one ring around the point's
        // cell covers only about 393.6 m on that side and two cover 787.2 m, which is past both
        // 700 and 650: a nearer address can no longer turn up.
        const auto a = adresse_la_plus_proche(connexion, 45.0025, k.lon);
        ASSERT_EQ(a.has_value(), k.ligne != nullptr) << k.lon;
        if (!a) continue;
        EXPECT_EQ(a->ligne, k.ligne);
        EXPECT_NEAR(*a->distance_m, k.distance, 0.5);
        EXPECT_EQ(a->departement, "69");
    }
}

TEST_F(Description, ThePlaceIsTheNearestTownOfTheBoxFromTheEarlierFile) {
    // A suburb at the point and a city 0.12 degree north are never taken;
    // "Bourg Nord" and "Bourg Sud" lie 0.05 degree either side.
    const auto d = decrire_position(dossier.chemin(), T::france, 45.0, 5.0);
    ASSERT_TRUE(d.lieu);
    EXPECT_EQ(d.lieu->nom, "Bourg Nord");
    EXPECT_EQ(description_en_json(d)["lieu"].dump(), R"({"nom":"Bourg Nord","genre":"village","lon":5.0,"lat":45.05})");
    fs::remove(dossier / "carte/lieux.sqlite");
    EXPECT_EQ(decrire_position(dossier.chemin(), T::france, 45.0, 5.0).lieu->nom, "Bourg Sud");
}

// A pack whose name runs past a mebibyte is no pack of ours: the searches
// refuse it instead of reading it once a match, and the description passes
// it over for the files that still serve.
TEST_F(Description, AHugeNameInAPackIsRefusedNotRead) {
    const std::string geant(2 << 20, 'x');
    {
        auto a = base::Connexion::ouvrir(dossier / "carte/adresses-geantes.sqlite",
                                         base::Connexion::Acces::lecture_ecriture_creation);
        a.executer(
            "CREATE TABLE communes (id INTEGER PRIMARY KEY, nom TEXT, insee TEXT);"
            "CREATE TABLE voies (id INTEGER PRIMARY KEY, nom TEXT, code_postal TEXT, commune INTEGER, lon INTEGER, lat INTEGER);"
            "CREATE VIRTUAL TABLE voies_fts USING fts5(nom, code_postal);"
            "CREATE TABLE adresses (voie INTEGER, numero INTEGER, suffixe TEXT, lon INTEGER, lat INTEGER);"
            "CREATE TABLE cellules (cellule INTEGER, voie INTEGER);"
            "INSERT INTO communes VALUES (1, 'Bourg', '69001');"
            "INSERT INTO voies_fts (rowid, nom, code_postal) VALUES (1, 'Rue Geante', '69000');");
        // The full-text index holds only the short name, so the query matches and the oversized
        // text is met when the row itself is read. Street coordinates are whole millionths of a
        // degree: 5000000 is 5.0.
        a.preparer("INSERT INTO voies VALUES (1, ?1, '69000', 1, 5000000, 45000000)").lier(1, "Rue Geante " + geant).pas();
        // Without this row the street would not be found from the point described below, and the
        // address would be empty for the wrong reason.
        a.preparer("INSERT INTO cellules VALUES (?1, 1)").lier(1, numero_cellule(45.0, 5.0)).pas();
        a.executer("INSERT INTO adresses VALUES (1, 1, '', 5000000, 45000000)");
        auto l = base::Connexion::ouvrir(dossier / "carte/lieux-geants.sqlite",
                                         base::Connexion::Acces::lecture_ecriture_creation);
        l.executer(
            "CREATE TABLE lieux (id INTEGER PRIMARY KEY, nom TEXT, genre TEXT, lon REAL, lat REAL, rang INTEGER, population INTEGER);"
            "CREATE VIRTUAL TABLE lieux_fts USING fts5(nom);"
            "INSERT INTO lieux_fts (rowid, nom) VALUES (1, 'Bourg Geant');");
        // A town exactly at the described point, at distance 0: it would win over Bourg Nord if
        // its pack were not passed over.
        l.preparer("INSERT INTO lieux VALUES (1, ?1, 'town', 5.0, 45.0, 1, 100)").lier(1, "Bourg Geant " + geant).pas();
    }
    // The rename overwrites the fixture's address pack, leaving the oversized one as the only
    // source of addresses; both connections went out of scope just above.
    fs::rename(dossier / "carte/adresses-geantes.sqlite", dossier / "carte/adresses.sqlite");
    EXPECT_THROW(rechercher_adresses(dossier.chemin(), T::france, std::nullopt, "rue geante"), Erreur);
    EXPECT_THROW(rechercher_lieux(dossier.chemin(), T::france, "bourg geant"), Erreur);
    const auto d = decrire_position(dossier.chemin(), T::france, 45.0, 5.0);
    EXPECT_FALSE(d.adresse);
    ASSERT_TRUE(d.lieu);
    // Compared inside EXPECT_TRUE, with 40 bytes printed, because EXPECT_EQ would dump the whole
    // two-mebibyte name on a failure.
    EXPECT_TRUE(d.lieu->nom == "Bourg Nord") << d.lieu->nom.substr(0, 40);
}

TEST_F(Description, MissingOrBrokenDatabasesOnlyEmptyTheirPart) {
    dossier.ecrire("carte/adresses.sqlite", "not a database");
    dossier.ecrire("carte/lieux.sqlite", "not a database");
    const auto d = decrire_position(dossier.chemin(), T::france, 45.0, 5.0);
    EXPECT_FALSE(d.adresse);
    ASSERT_TRUE(d.lieu);
    EXPECT_EQ(d.lieu->nom, "Bourg Sud");
    const auto vide = decrire_position(dossier / "absent", T::royaume_uni, 45.0, 5.0);
    // Even with no folder at all the four keys are present, each null.
    EXPECT_EQ(description_en_json(vide).dump(), R"({"adresse":null,"lieu":null,"code_postal_uk":null,"conseil_uk":null})");
}

TEST(DescriptionUk, APostcodeWithoutCouncilTakesTheOutlines) {
    test::DossierTemporaire dossier;
    const auto pack = test::creer_pack_codes_postaux_uk(dossier.chemin());
    {
        // A postcode inside Manchester's made-up outline, its council unknown.
        auto rw = base::Connexion::ouvrir(pack, base::Connexion::Acces::lecture_ecriture_creation);
        // The cell number is worked out in the SQL: 57250000 / 5000 + 18000 = 29450 and -1750000 /
        // 5000 + 36000 = 35650, giving 2945035650. The added 18000 and 36000 keep both parts from
        // going negative down to -90 and -180 degrees.
        rw.executer("INSERT INTO codes_postaux VALUES ('ZZ2 2AA', -1750000, 57250000, '');"
                    "INSERT INTO cellules VALUES ((57250000 / 5000 + 18000) * 100000 + (-1750000 / 5000) + 36000, 'ZZ2 2AA');");
    }
    const auto d = decrire_position(dossier.chemin(), T::royaume_uni, 57.2501, -1.7501);
    ASSERT_TRUE(d.code_postal_uk);
    EXPECT_EQ(d.code_postal_uk->code_postal.code, "ZZ2 2AA");
    // The council found by outline goes to conseil_uk alone; the postcode keeps its own field
    // empty, so the two sources stay distinguishable.
    EXPECT_FALSE(d.code_postal_uk->code_postal.conseil);
    ASSERT_TRUE(d.conseil_uk);
    EXPECT_EQ(d.conseil_uk->code, "E08000003");
    // The postcode's own council wins over the outline.
    const auto aberdeen = decrire_position(dossier.chemin(), T::royaume_uni, 57.5025, -3.4975);
    ASSERT_TRUE(aberdeen.conseil_uk);
    EXPECT_EQ(aberdeen.conseil_uk->code, "S12000034");
    const auto json = description_en_json(aberdeen);
    EXPECT_EQ(json["code_postal_uk"]["conseil"]["code"], "S12000034");
    EXPECT_TRUE(json["code_postal_uk"]["distance_m"].is_number());
    EXPECT_TRUE(json["adresse"].is_null());
}

}  // namespace
}  // namespace tarvik::carte
