// The map commands through the real registry: the elevation at a point over
// a GDAL-made tile, and the map elements listed, saved and deleted.
#include <gtest/gtest.h>

#include <cmath>

#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Banc : test::BancCommandes {
    Banc() {
        etats.enregistrer(foyer_);
        etats.enregistrer(relief_);
    }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<carte::Relief> relief_ = std::make_shared<carte::Relief>(dossier / "carte/relief");
};

TEST(CommandesCarte, AltitudeArrondieOuNulle) {
    Banc banc;
    const auto tuile = tarvik::test::tuile_gdal(banc.dossier / "carte/relief", 48, 2);
    const double pas = 1.0 / 1200;
    // A quarter of the way between two samples of one row, rounded to whole metres.
    const double lat = 48 + 1000 * pas, lon = 2 + 420.25 * pas;
    const double a = tarvik::test::altitude_gdal(tuile, lat, 2 + 420 * pas);
    const double b = tarvik::test::altitude_gdal(tuile, lat, 2 + 421 * pas);
    const auto r = banc.appeler("altitude_point", {{"point", {lon, lat}}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(*r.resultat, json(std::round(0.75 * a + 0.25 * b)));
    EXPECT_TRUE(r.resultat->is_number_float());
    EXPECT_EQ(banc.appeler("altitude_point", {{"point", {2.5, 10.5}}}).resultat, json(nullptr));
    for (const json& mauvais : {json{2.5}, json{2.5, 48.5, 1}, json{"2.5", 48.5}, json("2.5,48.5")})
        EXPECT_TRUE(banc.appeler("altitude_point", {{"point", mauvais}}).erreur) << mauvais;
    EXPECT_TRUE(banc.appeler("altitude_point").erreur);
}

// Halves away from zero, and a point whose samples are all voids has no
// elevation (null), not 0 m. Tiles of side 2: the centre is the mean of four.
TEST(CommandesCarte, AltitudeDemiEtVides) {
    Banc banc;
    const auto ecrire = [&](int lat, std::int16_t a, std::int16_t b) {
        std::string octets;
        for (const std::int16_t v : {a, b, a, b}) {
            octets += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
            octets += static_cast<char>(v & 0xFF);
        }
        const auto chemin = carte::chemin_tuile_relief(banc.dossier / "carte/relief", lat, 2, "hgt");
        banc.dossier.ecrire(fs::relative(chemin, banc.dossier.chemin()).string(), octets);
    };
    ecrire(48, 35, 36);
    ecrire(-49, -35, -36);
    ecrire(50, -32768, -32768);
    for (const auto& [lat, attendu] : {std::pair{48.5, json(36.0)}, {-48.5, json(-36.0)}, {50.5, json(nullptr)}}) {
        const auto r = banc.appeler("altitude_point", {{"point", {2.5, lat}}});
        ASSERT_TRUE(r.resultat) << *r.erreur;
        EXPECT_EQ(r.texte, attendu.dump()) << lat;
    }
}

TEST(CommandesCarte, ElementsEnregistresListesEtSupprimes) {
    Banc banc;
    const json point = {{"genre", "point"}, {"nom", "Abri"}, {"notes", ""}, {"couleur", "#0b7285"},
                        {"geometrie", R"({"type":"Point","coordinates":[2.35,48.85]})"}};
    const auto id = banc.appeler("enregistrer_element_carte", {{"element", point}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    auto partage = point;
    partage["objet_radio"] = "+17";
    partage["nom"] = "Partagé";
    const auto id2 = banc.appeler("enregistrer_element_carte", {{"element", partage}});
    ASSERT_TRUE(id2.resultat) << *id2.erreur;

    const auto liste = banc.appeler("elements_carte");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    ASSERT_EQ(liste.resultat->size(), 2u);
    EXPECT_EQ(liste.texte.find(R"([{"id":)"), 0u);
    EXPECT_EQ((*liste.resultat)[0]["categorie"], "");
    EXPECT_EQ((*liste.resultat)[0]["trajet"], json(nullptr));

    // A radio identifier that is not a plain unsigned number keeps the element.
    for (const char* mauvais : {"17 ", "-17", "", "+"}) {
        banc.foyer_->connexion.executer("UPDATE elements_carte SET objet_radio = '" + std::string(mauvais) +
                                        "' WHERE id = " + id2.resultat->dump());
        const auto r = banc.appeler("supprimer_element_carte", {{"id", *id2.resultat}});
        ASSERT_TRUE(r.erreur) << mauvais;
        EXPECT_EQ(*r.erreur, "Identifiant invalide : " + std::string(mauvais));
    }
    EXPECT_EQ(banc.appeler("supprimer_element_carte", {{"id", *id.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("elements_carte").resultat->size(), 1u);
    EXPECT_TRUE(banc.appeler("supprimer_element_carte", {{"id", *id.resultat}}).erreur);
}

}  // namespace
}  // namespace tarvik::app
