#include "moteur/preparation/inondation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::preparation {
namespace {

namespace fs = std::filesystem;

// Builds a pack database with Debian's python3-polyline; fails the test when the script fails.
void creer_base(const test::DossierTemporaire& dossier, const std::string& nom, const std::vector<nlohmann::json>& zones) {
    const auto description = dossier.ecrire("description-" + nom + ".json", nlohmann::json(zones).dump());
    const auto base = dossier / ("carte/" + nom);
    fs::create_directories(base.parent_path());
    const std::string commande = tarvik::test::programme_python() + " '" + tarvik::test::donnees_test() + "/preparation/creer_zones.py' '" +
                                 base.string() + "' '" + description.string() + "'";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
}

nlohmann::json carre(double ouest, double sud, double est, double nord) {
    return {{ouest, sud}, {est, sud}, {est, nord}, {ouest, nord}};
}

// Rings as a vector: a braced list of one ring must not collapse into the ring itself.
nlohmann::json zone(int id, const char* genre, const char* nom, const char* tri, std::vector<nlohmann::json> anneaux) {
    return {{"id", id}, {"genre", genre}, {"nom", nom}, {"tri", tri}, {"anneaux", anneaux}};
}

std::string noms(const std::vector<ZoneInondable>& zones) {
    std::string s;
    for (const auto& z : zones) s += (s.empty() ? "" : ",") + z.nom;
    return s;
}

TEST(Inondation, TrouEtEmpriseEtDeuxBases) {
    test::DossierTemporaire dossier;
    // A zone with a hole, and a triangle whose box holds (2.1, 1.9) but whose outline does not.
    creer_base(dossier, "zones-inondables.sqlite",
               {zone(1, "debordement", "Loire", "FR_TRI_VAL_DE_LOIRE", {carre(0, 0, 2, 2), carre(0.5, 0.5, 1.5, 1.5)}),
                zone(2, "ruissellement", "Triangle", "sans", {{{2, 1}, {3, 1}, {3, 2}}})});
    // The second database repeats zone 1 and adds one, with a ring cut to two points.
    creer_base(dossier, "zones-inondables-est.sqlite",
               {zone(7, "debordement", "Loire", "FR_TRI_VAL_DE_LOIRE", {carre(0, 0, 2, 2), carre(0.5, 0.5, 1.5, 1.5)}),
                zone(8, "submersion", "Côte", "X_TRI__PARIS_", {carre(-1, -1, 3, 3)}),
                zone(9, "submersion", "Coupé", "", {{{-1, -1}, {3, 3}}})});
    dossier.ecrire("carte/zones-inondables-vide.sqlite", "pas une base");
    fs::create_directories(dossier / "carte/zones-inondables-dossier.sqlite");

    auto bases = bases_zones_inondables(dossier.chemin());
    ASSERT_EQ(bases.size(), 2u);
    struct Cas {
        double lon, lat;
        const char* noms;
    };
    for (const Cas& k : {Cas{0.25, 0.25, "Loire,Côte"}, Cas{1, 1, "Côte"}, Cas{2.1, 1.9, "Côte"},
                         Cas{2.5, 1.2, "Triangle,Côte"}, Cas{5, 5, ""}})
        EXPECT_EQ(noms(zones_inondables_au_point(bases, k.lon, k.lat)), k.noms) << k.lon << " " << k.lat;
    const auto z = zones_inondables_au_point(bases, 0.25, 0.25);
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].nom_tri, "Val De Loire");
    EXPECT_EQ(z[1].nom_tri, "Paris");
}

TEST(Inondation, BornesOuestEtSudIncluses) {
    test::DossierTemporaire dossier;
    // Declared boxes wider than the square: only the box test decides at its edges,
    // and the square's own outline holds the whole box.
    creer_base(dossier, "zones-inondables.sqlite",
               {{{"id", 1}, {"genre", "g"}, {"nom", "Boîte"}, {"tri", ""},
                 {"texte", ""}, {"emprise", {1.0, 1.0, 2.0, 2.0}}},
                zone(2, "g", "Carré", "", {carre(0.5, 0.5, 2.5, 2.5)})});
    auto bases = bases_zones_inondables(dossier.chemin());
    // The empty outline holds nothing; the square's western side holds its points by parity.
    EXPECT_EQ(noms(zones_inondables_au_point(bases, 0.5, 1.0)), "Carré");
    auto resserre = [&](double ouest, double sud) {
        base::Connexion::ouvrir(dossier / "carte/zones-inondables.sqlite", base::Connexion::Acces::lecture_ecriture_creation)
            .executer("UPDATE zones_emprises SET ouest = " + std::to_string(ouest) + ", sud = " + std::to_string(sud) +
                      " WHERE id = 2");
    };
    resserre(1.0, 1.0);
    bases = bases_zones_inondables(dossier.chemin());
    EXPECT_EQ(noms(zones_inondables_au_point(bases, 1.0, 1.0)), "Carré");
    EXPECT_EQ(noms(zones_inondables_au_point(bases, 0.999999, 1.0)), "");
    EXPECT_EQ(noms(zones_inondables_au_point(bases, 1.0, 0.999999)), "");
}

TEST(Inondation, AnneauxEspacesDoublesEtNomsDeTri) {
    test::DossierTemporaire dossier;
    creer_base(dossier, "zones-inondables.sqlite",
               {{{"id", 1}, {"genre", "g"}, {"nom", "Double espace"}, {"tri", "A_TRI_ÉTANG_SALÉ"},
                 {"anneaux", {carre(0, 0, 2, 2), carre(0.5, 0.5, 1.5, 1.5)}}, {"separateur", "  "}}});
    auto bases = bases_zones_inondables(dossier.chemin());
    EXPECT_TRUE(zones_inondables_au_point(bases, 1.0, 1.0).empty());
    const auto z = zones_inondables_au_point(bases, 1.75, 1.0);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].nom_tri, "Étang Salé");
    EXPECT_EQ(nom_tri("SANS_TRI"), "");
}

TEST(Inondation, AbsencesEtErreurs) {
    test::DossierTemporaire dossier;
    EXPECT_EQ(test::message_de([&] { bases_zones_inondables(dossier.chemin()); }), "aucune base des zones inondables");
    EXPECT_FALSE(recherche_inondation(dossier.chemin()));
    fs::create_directories(dossier / "carte/zones-inondables.sqlite");
    EXPECT_EQ(test::message_de([&] { bases_zones_inondables(dossier.chemin()); }), "aucune base des zones inondables");
    fs::remove(dossier / "carte/zones-inondables.sqlite");

    // A NULL name makes the whole lookup fail, hence no answer through the lookup.
    creer_base(dossier, "zones-inondables.sqlite", {zone(1, "g", "Nom", "", {carre(0, 0, 2, 2)})});
    base::Connexion::ouvrir(dossier / "carte/zones-inondables.sqlite", base::Connexion::Acces::lecture_ecriture_creation)
        .executer("INSERT INTO zones_emprises VALUES (2, 0, 2, 0, 2); INSERT INTO zones VALUES (2, 'g', NULL, '', '')");
    const auto recherche = recherche_inondation(dossier.chemin());
    ASSERT_TRUE(recherche);
    EXPECT_FALSE((*recherche)(1, 1));
    EXPECT_TRUE((*recherche)(5, 5));
    EXPECT_TRUE((*recherche)(5, 5)->empty());
}

}  // namespace
}  // namespace tarvik::preparation
