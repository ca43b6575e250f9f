/*
 * Runs the risk site loader over a temporary folder filled with JSON layers and SQLite databases,
 * and compares what comes back as one flat string. That string carries order, name, kind, radius
 * and iodine mark together, so one comparison covers them. The loader's cache and clock live
 * outside the fixture, so both are reset around a test, and a test that changes files must empty
 * the cache or move the clock before it asks again. The cases cover source order, repeats, bad
 * rows, radii given as text, cache life and the size cap.
 */
#include "moteur/preparation/sites_risques.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "tests/kit/kit.h"
#include "tests/kit/locale_francaise.h"

namespace tarvik::preparation {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SitesRisques : public ::testing::Test {
protected:
    void SetUp() override {
        vider_cache_sites_risques();
        // The loader takes its time from instant, so a test ages the cache by adding seconds
        // instead of waiting.
        regler_horloge_sites_risques([this] { return instant; });
    }
    void TearDown() override {
        // The lambda set in SetUp captures this. Left in place, it would read a destroyed fixture
        // at the next load.
        regler_horloge_sites_risques([] { return std::chrono::steady_clock::now(); });
        vider_cache_sites_risques();
    }
    // Opens the database, or creates it, then runs the statements. A second call with the same
    // name adds rows to the existing table, which the cache test relies on.
    void base(const std::string& nom, const std::string& sql) {
        fs::create_directories(dossier / "carte");
        base::Connexion::ouvrir(dossier / ("carte/" + nom), base::Connexion::Acces::lecture_ecriture_creation).executer(sql);
    }
    // No answer at all and an empty list give different strings, so a test can tell them apart. A
    // full entry reads Alpha;nucleaire;20000m;iode.
    std::string liste() {
        const auto sites = charger_sites_risques(dossier.chemin());
        if (!sites) return "<rien>";
        std::string s;
        for (const auto& site : *sites) {
            s += (s.empty() ? "" : "|") + site.nom + ";" + site.genre;
            // Kilometres become whole metres by truncation: a radius of 2500.5 m is held as 2.5005
            // km and prints as 2500m.
            if (site.rayon_km) s += ";" + std::to_string(static_cast<int>(*site.rayon_km * 1000)) + "m";
            if (site.iode) s += ";iode";
        }
        return s;
    }
    test::DossierTemporaire dossier;
    std::chrono::steady_clock::time_point instant{};
};

// Takes the coordinates as free JSON, so a test can pass a position of the wrong type, such as the
// text "4" for a longitude.
json nucleaire(json proprietes, json coordonnees) {
    return {{"type", "Feature"}, {"properties", proprietes}, {"geometry", {{"type", "Point"}, {"coordinates", coordonnees}}}};
}

TEST_F(SitesRisques, OrdreDesSourcesRayonsIodeEtRepetitions) {
    // An empty site name falls back to nom_inst. The iodine mark comes from the text "t", not from
    // the boolean true. A zero, negative or unreadable radius is dropped but its site stays, while
    // a feature without a numeric position, or one that is no object, disappears. The second Alpha
    // has the same name and place as the first and is still kept, since both come from one file.
    const json features = {
        nucleaire({{"site", "Alpha"}, {"rayon_ppi", "20000"}, {"risque_iode", "t"}}, {4.0, 45.0}),
        nucleaire({{"site", ""}, {"nom_inst", "Beta"}, {"rayon_ppi", 20000}, {"risque_iode", true}}, {5, 46}),
        nucleaire({{"rayon_ppi", 0}}, {6.0, 47.0}),
        nucleaire({{"site", "Moins"}, {"rayon_ppi", -5}}, {6.0, 47.0}),
        nucleaire({{"site", "Texte"}, {"rayon_ppi", "vingt"}}, {6.0, 47.0}),
        nucleaire({{"site", "Alpha"}, {"rayon_ppi", 2500.5}}, {4.0, 45.0}),
        nucleaire({{"site", "Sans position"}}, {"4", 45}),
        json("pas un objet"),
    };
    dossier.ecrire("carte/sources/risques/installations_nucleaires.json", json{{"features", features}}.dump());
    // A commune is added in brackets, giving Usine (Lyon). An empty one leaves the name alone, and
    // an entry without latitude is left out.
    dossier.ecrire("carte/sources/risques/seveso.json",
                   json{{"results",
                         {{{"nom_ets", "Usine"}, {"commune", "Lyon"}, {"longitude", 4.8}, {"latitude", 45.7}},
                          {{"nom_ets", "Dépôt"}, {"commune", ""}, {"longitude", 4}, {"latitude", 45}},
                          {{"nom_ets", "Sans latitude"}, {"longitude", 4}}}}}
                       .dump());
    // Repeats are matched by name and position, not by kind: the first row is industrial, yet it
    // falls to the nuclear Alpha 0.00005 degrees away.
    base("risques-uk.sqlite",
         "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL, rayon_km REAL);"
         "INSERT INTO risques VALUES ('Alpha', 'industriel', 4.00005, 44.99995, 3);"  // a repeat: dropped
         "INSERT INTO risques VALUES ('Alpha', 'nucleaire', 4.0, 45.00011, NULL);"    // 0.0001 or more away: kept
         "INSERT INTO risques VALUES ('Autre', 'industriel', 4.0, 45.0, 30);"
         "INSERT INTO risques VALUES ('Calder', 'nucleaire', -3, 54, NULL);");
    // Read only without the nuclear file; lieux-europe never.
    base("lieux.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL);"
                         "INSERT INTO risques VALUES ('Lieux', 'seveso', 1, 1);");
    base("lieux-europe.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL);"
                                "INSERT INTO risques VALUES ('Europe', 'seveso', 1, 1);");
    // Created before lieux-a but read after it: A comes before B in the expected string. Its Usine
    // (Lyon) repeats the Seveso layer's entry.
    base("lieux-b.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL);"
                           "INSERT INTO risques VALUES ('Usine (Lyon)', 'seveso', 4.8, 45.7);"
                           "INSERT INTO risques VALUES ('B', 'seveso', 2, 2);");
    base("lieux-a.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL);"
                           "INSERT INTO risques VALUES ('A', 'seveso', 2, 2);");
    // A database without the risques table adds nothing and does not spoil the others.
    base("lieux-c.sqlite", "CREATE TABLE autre (x);");
    // A bad row discards that database's whole list.
    base("lieux-d.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL);"
                           "INSERT INTO risques VALUES ('D', 'seveso', 2, 2);"
                           "INSERT INTO risques VALUES ('D2', 'seveso', 'x', 2);");

    EXPECT_EQ(liste(),
              "Alpha;nucleaire;20000m;iode|Beta;nucleaire;20000m|;nucleaire|Moins;nucleaire|Texte;nucleaire|"
              "Alpha;nucleaire;2500m|Usine (Lyon);seveso|Dépôt;seveso|"
              "Alpha;nucleaire|Autre;seveso;30000m|Calder;nucleaire|A;seveso|B;seveso");

    // Without the nuclear file: no Seveso sites, and lieux.sqlite is read.
    fs::remove(dossier / "carte/sources/risques/installations_nucleaires.json");
    // The clock has not moved, so without this the answer cached above would come back.
    vider_cache_sites_risques();
    // With the JSON sites gone, rows dropped earlier as repeats appear: the UK Alpha with its 3
    // km, and Usine (Lyon) from lieux-b.
    EXPECT_EQ(liste(), "Alpha;seveso;3000m|Alpha;nucleaire|Autre;seveso;30000m|Calder;nucleaire|Lieux;seveso|A;seveso|"
                       "Usine (Lyon);seveso|B;seveso");
}

// The window runs under the user's locale: a radius written as text is read
// in C's form all the same, with its point, and never with a comma.
TEST_F(SitesRisques, RayonEnTexteLuAvecSonPointSousLaLocaleFrancaise) {
    // A leading space and a plus sign are accepted. A comma or trailing text voids the whole
    // radius, so "1500 m" does not become 1500.
    const json features = {
        nucleaire({{"site", "Point"}, {"rayon_ppi", "2500.5"}}, {4.0, 45.0}),
        nucleaire({{"site", "Signe"}, {"rayon_ppi", " +1200.25"}}, {4.0, 45.0}),
        nucleaire({{"site", "Virgule"}, {"rayon_ppi", "1500,5"}}, {4.0, 45.0}),
        nucleaire({{"site", "Suite"}, {"rayon_ppi", "1500 m"}}, {4.0, 45.0}),
    };
    dossier.ecrire("carte/sources/risques/installations_nucleaires.json", json{{"features", features}}.dump());
    const test::LocaleFrancaise francais;
    EXPECT_EQ(liste(), "Point;nucleaire;2500m|Signe;nucleaire;1200m|Virgule;nucleaire|Suite;nucleaire");
}

TEST_F(SitesRisques, RienEstDistinctDUneListeVideEtResteEnCache300Secondes) {
    // The absence of an answer is cached too, which is why the database created next stays unseen
    // at 299 seconds.
    EXPECT_EQ(liste(), "<rien>");
    base("risques-uk.sqlite", "CREATE TABLE risques (nom TEXT, genre TEXT, lon REAL, lat REAL, rayon_km REAL);");
    instant += std::chrono::seconds(299);
    EXPECT_EQ(liste(), "<rien>");
    // At exactly 300 seconds the entry has expired. The table exists but has no rows, hence an
    // empty list.
    instant += std::chrono::seconds(1);
    EXPECT_EQ(liste(), "");
    base("risques-uk.sqlite", "INSERT INTO risques VALUES ('N', 'industriel', 1, 2, NULL);");
    EXPECT_EQ(liste(), "");
    // The 300 seconds run from the last reload, not from the first call.
    instant += std::chrono::seconds(300);
    EXPECT_EQ(liste(), "N;seveso");
    // A wrongly typed UK row removes the UK list alone.
    base("risques-uk.sqlite", "INSERT INTO risques VALUES ('M', 'x', 1, 2, 'loin');");
    instant += std::chrono::seconds(300);
    // SQLite keeps 'loin' as text even in a REAL column. The UK list was the sole source here, so
    // losing it leaves no answer rather than an empty list.
    EXPECT_EQ(liste(), "<rien>");
}

// A layer file past the cap (sparse here: 16 GiB, no disk taken) is judged
// by its size and never read: its sites are missing, its name is given, and
// the other sources still answer.
TEST_F(SitesRisques, CoucheTropGrandeNommeeEtLesAutresSourcesGardees) {
    const std::string risques = "carte/sources/risques/";
    // The file must exist before resize_file can stretch it, hence the empty write first.
    auto creuse = [&](const std::string& nom, std::uint64_t taille) {
        dossier.ecrire(risques + nom, "");
        fs::resize_file(dossier / (risques + nom), taille);
    };
    const auto un_site = json{{"features", {nucleaire({{"site", "Alpha"}}, {4.0, 45.0})}}}.dump();
    struct Cas {
        const char* nucleaire;  // "creux": a sparse file of `taille` bytes
        // An empty string means that no Seveso file is written.
        const char* seveso;
        std::uint64_t taille;
        const char* attendu;
        std::vector<std::string> refuses;
    } cas[] = {
        {"creux", "", 16ull << 30, "<rien>", {risques + "installations_nucleaires.json"}},
        {"un", "creux", 16ull << 30, "Alpha;nucleaire", {risques + "seveso.json"}},
        {"un", "creux", taille_max_couche_risques + 1, "Alpha;nucleaire", {risques + "seveso.json"}},
        // At the cap the file is read: zeros are no JSON, and no refusal.
        {"un", "creux", taille_max_couche_risques, "Alpha;nucleaire", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.nucleaire) + " " + c.seveso + " " + std::to_string(c.taille));
        // Removes the previous case's layers, so a Seveso file cannot carry over into a case that
        // has none.
        fs::remove_all(dossier / "carte");
        vider_cache_sites_risques();
        if (std::string(c.nucleaire) == "creux") creuse("installations_nucleaires.json", c.taille);
        else dossier.ecrire(risques + "installations_nucleaires.json", un_site);
        if (std::string(c.seveso) == "creux") creuse("seveso.json", c.taille);
        EXPECT_EQ(liste(), c.attendu);
        EXPECT_EQ(charger_couche_risques(dossier.chemin()).refuses, c.refuses);  // kept with the cached answer
    }
}

}  // namespace
}  // namespace tarvik::preparation
