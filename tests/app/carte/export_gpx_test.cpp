// The GPX export through the real registry: elements saved by the map
// command, the file in the exports folder, refusals in the interface language.
#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Saves map elements through the command, exports them by identifier and checks the file written
// or the refusal. The household base, the paths and the bench are made anew for each test, so
// identifiers and exported files never carry over. The root and the data folder are kept apart to
// show which of them receives the exports. The destructor sets French again, even when a failed
// assertion leaves a test early.
class CommandeExportGpx : public ::testing::Test {
protected:
    CommandeExportGpx() {
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier / "racine", dossier / "ailleurs/donnees"}));
    }
    ~CommandeExportGpx() override { regler_langue_interface(Langue::francais); }

    // The geometry travels as GeoJSON text inside the element, not as a nested object. Returns the
    // new identifier, or -1 after a recorded failure, so the test goes on without reading an
    // absent result.
    std::int64_t enregistrer(const std::string& nom, const std::string& genre, const std::string& geometrie) {
        const auto r = banc.appeler("enregistrer_element_carte",
                                    {{"element", {{"genre", genre}, {"nom", nom}, {"geometrie", geometrie}}}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        return r.resultat ? r.resultat->get<std::int64_t>() : -1;
    }
    std::string lire(const fs::path& chemin) {
        const auto o = lire_fichier(chemin);
        return {o.begin(), o.end()};
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandeExportGpx, WritesTheSelectionInDatabaseOrderAndAnswersItsPath) {
    const auto ligne = enregistrer("Route", "trace", R"({"type":"LineString","coordinates":[[2,48],[2.5,48.5]]})");
    const auto point = enregistrer("Puits", "point", R"({"type":"Point","coordinates":[2.35,48.85]})");
    // Saved but not selected: it must appear neither in the file nor in its name.
    enregistrer("Autre", "point", R"({"type":"Point","coordinates":[0,0]})");

    // The point is asked for first and twice. The file name still begins with Route, saved first,
    // and each element is written once.
    const auto r = banc.appeler("exporter_gpx", {{"ids", {point, ligne, point}}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // The exports folder lies under the data root, even with the data folder elsewhere.
    const auto chemin = dossier / "racine/exports/Route-et-Puits.gpx";
    EXPECT_EQ(*r.resultat, json(chemin.string()));
    // GeoJSON gives longitude then latitude, so [2.35,48.85] becomes lat 48.85 and lon 2.35. The
    // waypoint precedes the track although the track was saved first, since GPX places all
    // waypoints before tracks.
    EXPECT_EQ(lire(chemin),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<gpx version=\"1.1\" creator=\"Tarvik\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
              "  <wpt lat=\"48.85\" lon=\"2.35\">\n    <name>Puits</name>\n    <desc></desc>\n  </wpt>\n"
              "  <trk>\n    <name>Route</name>\n    <desc></desc>\n    <trkseg>\n"
              "      <trkpt lat=\"48\" lon=\"2\"/>\n      <trkpt lat=\"48.5\" lon=\"2.5\"/>\n"
              "    </trkseg>\n  </trk>\n</gpx>\n");

    // A single element gives the file its name alone, without the joining word.
    EXPECT_EQ(banc.appeler("exporter_gpx", {{"ids", {point}}}).resultat,
              json((dossier / "racine/exports/Puits.gpx").string()));
}

TEST_F(CommandeExportGpx, RefusalsFollowTheInterfaceLanguage) {
    // This geometry can be saved but not exported, so the refusal comes from the export and names
    // the element.
    const auto nuage = enregistrer("Nuage", "point", R"({"type":"MultiPoint","coordinates":[[1,2]]})");
    struct Cas {
        json ids;
        const char* francais;
        const char* anglais;
    };
    // Identifiers that match no element are answered like an empty selection.
    const Cas cas[] = {
        {json::array({41, 42}), "Aucun élément à exporter.", "Nothing to export."},
        {json::array(), "Aucun élément à exporter.", "Nothing to export."},
        // Geometry sentences exist in French only.
        {json::array({nuage}), "géométrie non prise en charge pour « Nuage » : MultiPoint",
         "géométrie non prise en charge pour « Nuage » : MultiPoint"},
    };
    for (const auto langue : {Langue::francais, Langue::anglais}) {
        regler_langue_interface(langue);
        for (const auto& c : cas)
            EXPECT_EQ(banc.appeler("exporter_gpx", {{"ids", c.ids}}).erreur,
                      langue == Langue::francais ? c.francais : c.anglais)
                << c.ids.dump();
    }
    // Each value has the wrong type or range: text instead of a list, text or a fraction as
    // identifier, null, and 18446744073709551615, which is 2^64 - 1 and beyond a signed 64-bit
    // identifier.
    for (const json& mauvais : {json("1"), json::array({"1"}), json::array({1.5}), json::array({18446744073709551615u}),
                                json(nullptr)})
        EXPECT_TRUE(banc.appeler("exporter_gpx", {{"ids", mauvais}}).erreur) << mauvais.dump();
    // None of the refusals above may leave even an empty folder behind, so the folder must not be
    // created before the export is known to succeed.
    EXPECT_FALSE(fs::exists(dossier / "racine/exports"));
}

}  // namespace
}  // namespace tarvik::app
