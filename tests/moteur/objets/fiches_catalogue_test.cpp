/*
 * Pins the catalogue's data and the lookups over it to literal totals and hand-picked kinds. The
 * first group walks classes_genres(), fetches each kind's sheet with fiche_du_genre() and checks
 * gestures, formats, usefulness levels and keeping figures. The second counts the yes/no
 * predicates over the same rows, then checks that the joined listing pairs each row with the sheet
 * of its own kind. The tests share no state and write nothing, so their order does not matter. A
 * deliberate change to the catalogue has to come with new expected figures here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "moteur/objets/catalogue.h"

namespace tarvik::objets {
namespace {

// One pass gathers the running totals and checks each sheet's own rules; the totals are compared
// once the loop ends. They cross-check each other: the per-code counts 98 + 23 + 13 + 4 + 8 + 52 +
// 1 + 1 add up to the 200 gestures.
TEST(FichesCatalogue, EveryKindHasOneSheetWithTheStatedGesturesAndFormats) {
    std::set<std::string_view> vus;
    std::map<std::string_view, int> par_code;
    int genres_gestes = 0, gestes = 0, genres_formats = 0, formats = 0, avec_kcal = 0, avec_volume = 0;
    for (const auto& c : classes_genres()) {
        const auto* f = fiche_du_genre(c.genre);
        // Has to stop the test: the lines below dereference the sheet.
        ASSERT_NE(f, nullptr) << c.genre;
        EXPECT_EQ(f->genre, c.genre);
        // insert() reports false for a key already there, so a kind listed twice fails here.
        EXPECT_TRUE(vus.insert(f->genre).second) << c.genre;
        EXPECT_LE(f->gestes.size(), 3u) << c.genre;
        genres_gestes += !f->gestes.empty();
        gestes += static_cast<int>(f->gestes.size());
        for (std::size_t i = 0; i < f->gestes.size(); ++i) {
            ++par_code[texte_du_geste(f->gestes[i].geste)];
            EXPECT_GT(f->gestes[i].mois, 0) << c.genre;
            if (i > 0) {
                // Strictly increasing enum values mean two things: gestures are stored in code
                // order, and no sheet holds the same gesture twice.
                EXPECT_LT(f->gestes[i - 1].geste, f->gestes[i].geste) << c.genre;
            }
        }
        genres_formats += !f->formats.empty();
        formats += static_cast<int>(f->formats.size());
        std::set<std::string_view> cles;
        for (const auto& fo : f->formats) {
            EXPECT_TRUE(cles.insert(fo.cle).second) << c.genre << " " << fo.cle;
            EXPECT_GT(fo.poids_g, 0) << c.genre << " " << fo.cle;
        }
        // front() on an empty list is undefined, hence the guard. A sheet without formats can
        // still state figures of its own, as cafe does with 0 kcal.
        if (!f->formats.empty()) {
            // The kind's own figures are its first format's.
            EXPECT_EQ(f->poids_g, f->formats.front().poids_g) << c.genre;
            EXPECT_EQ(f->kcal, f->formats.front().kcal) << c.genre;
            EXPECT_EQ(f->volume_l, f->formats.front().volume_l) << c.genre;
        }
        // Counts figures that are stated, not figures above zero: cafe's 0 kcal adds one here.
        avec_kcal += f->kcal.has_value();
        avec_volume += f->volume_l.has_value();
        for (auto niveau : {f->utilite.maison, f->utilite.a_pied, f->utilite.voiture}) EXPECT_LE(niveau, 3) << c.genre;
    }
    EXPECT_EQ(genres_gestes, 186);
    EXPECT_EQ(gestes, 200);
    // Only codes met in the loop get a key in par_code, so the comparison fails both on an
    // unlisted code and on a listed one that no sheet uses any more.
    const std::map<std::string_view, int> attendus = {{"verifier", 98}, {"piles", 23},     {"recharger", 13},
                                                      {"revision", 4},  {"remplacer", 8},  {"peremption", 52},
                                                      {"vidange", 1},   {"controle-technique", 1}};
    EXPECT_EQ(par_code, attendus);
    EXPECT_EQ(genres_formats, 24);
    EXPECT_EQ(formats, 128);
    EXPECT_EQ(avec_kcal, 19);
    EXPECT_EQ(avec_volume, 17);
    // Kinds are matched on exact bytes: a capital or a trailing space finds nothing. The free kind
    // "libre" has no sheet either, so callers must expect null for it.
    for (auto cle : {"libre", "", "Piles", "piles "}) EXPECT_EQ(fiche_du_genre(cle), nullptr) << cle;
}

TEST(FichesCatalogue, EveryKindBackingAGuideSheetIsUsefulSomewhere) {
    // The equipment review weighs each such kind by these levels; one at 0
    // everywhere would give no need.
    for (const auto& c : classes_genres()) {
        // Kinds without a guide sheet may be at 0 everywhere, as cafe is in the table below.
        if (!c.fiche) continue;
        const auto u = fiche_du_genre(c.genre)->utilite;
        EXPECT_GT(std::max({u.maison, u.a_pied, u.voiture}), 0) << c.genre;
    }
    struct Cas {
        std::string_view genre;
        int maison, a_pied, voiture;
    };
    for (const auto& [genre, maison, a_pied, voiture] : std::vector<Cas>{
             {"detecteur-fumee", 3, 0, 0}, {"station", 3, 0, 2}, {"sac-a-dos", 1, 3, 3}, {"cuve-fioul", 1, 0, 0},
             // The sheet's levels stand over the kit lists' (3, 2, 2 for the radio).
             {"radio", 3, 3, 3},
             // No sheet levels: the kit lists', or nothing.
             {"lingettes", 2, 2, 2}, {"gants-nitrile", 2, 0, 0}, {"cafe", 0, 0, 0}, {"lanterne-solaire", 0, 0, 0}}) {
        const auto u = fiche_du_genre(genre)->utilite;
        // Compared as one vector, so a failure prints the three levels together.
        EXPECT_EQ(std::vector<int>({u.maison, u.a_pied, u.voiture}), std::vector<int>({maison, a_pied, voiture}))
            << genre;
    }
    // Useless by car, so no need when leaving by car; the car kit is essential there.
    EXPECT_EQ(fiche_du_genre("panneau-solaire")->utilite.voiture, 0);
    EXPECT_EQ(fiche_du_genre("kit-voiture")->utilite.voiture, 3);
}

TEST(FichesCatalogue, GestureCodesReadBackFromTheirText) {
    // Runs over the values 0 to 7, the same eight codes as in the totals above. A ninth code would
    // go untested until this bound is raised.
    for (auto code = std::uint8_t{0}; code < 8; ++code) {
        const auto geste = static_cast<CodeGeste>(code);
        EXPECT_EQ(geste_du_texte(texte_du_geste(geste)), geste) << int(code);
    }
    // The text has a hyphen where the enumerator has an underscore. The round trip above would
    // pass with either spelling, so the exact one is pinned here, and the underscore form is
    // refused below.
    EXPECT_EQ(texte_du_geste(CodeGeste::controle_technique), "controle-technique");
    for (auto texte : {"controle_technique", "Verifier", "", "entretien"}) EXPECT_EQ(geste_du_texte(texte), std::nullopt);
}

TEST(FichesCatalogue, FiguresOfSomeSheets) {
    struct Cas {
        std::string_view genre;
        std::optional<double> poids_g, kcal, volume_l;
    };
    // nullopt means that no figure is stated, which is not the same as zero: cafe has 0 kcal,
    // station has none at all.
    for (const auto& [genre, poids, kcal, volume] : std::vector<Cas>{
             {"station", 12000, std::nullopt, std::nullopt},
             {"eau", 1550, std::nullopt, 1.5},
             {"epicerie", 960, 8280, 1},
             {"lait-longue-conservation", 1050, 460, 1},
             {"conserves", 450, 60, std::nullopt},
             {"sac-a-dos", 250, std::nullopt, 5},
             {"voiture", 1300000, std::nullopt, std::nullopt},
             {"cafe", std::nullopt, 0, std::nullopt},  // no weight is stated for it
             {"jerrican", std::nullopt, std::nullopt, 20},
         }) {
        const auto* f = fiche_du_genre(genre);
        ASSERT_NE(f, nullptr) << genre;
        EXPECT_EQ(f->poids_g, poids) << genre;
        EXPECT_EQ(f->kcal, kcal) << genre;
        EXPECT_EQ(f->volume_l, volume) << genre;
    }
    const auto* eau = fiche_du_genre("eau");
    // Stops the test if the count is off, since index 5 is read next.
    ASSERT_EQ(eau->formats.size(), 7u);
    EXPECT_EQ(eau->formats[5].cle, "gallon");
    EXPECT_EQ(eau->formats[5].volume_l, 3.785);
    EXPECT_EQ(eau->formats[5].poids_g, 3850);
    const auto* voiture = fiche_du_genre("voiture");
    ASSERT_EQ(voiture->gestes.size(), 3u);
    // The inspection comes last because gestures are sorted by code. Its sheet number belongs to
    // the gesture and is optional: the car's first gesture has none.
    EXPECT_EQ(voiture->gestes[2].geste, CodeGeste::controle_technique);
    EXPECT_EQ(voiture->gestes[2].mois, 24);
    EXPECT_EQ(voiture->gestes[2].fiche, 46);
    EXPECT_EQ(voiture->gestes[0].fiche, std::nullopt);
}

TEST(FichesCatalogue, CanonicalFormat) {
    // A key that the kind knows comes back unchanged. Any other falls back to the kind's default,
    // so "lr6", "" and "AAA" all give "aa" for piles. The lookup is per kind: "aa" means nothing
    // to lampe-torche, which has no formats and gives "", as do unknown and free kinds.
    const std::vector<std::tuple<std::string_view, std::string_view, std::string>> cas = {
        {"piles", "aaa", "aaa"},
        {"piles", "18650", "18650"},
        {"piles", "lr6", "aa"},
        {"piles", "", "aa"},
        {"piles", "AAA", "aa"},  // exact bytes
        {"eau", "gallon", "gallon"},
        {"lampe-torche", "aa", ""},
        {"inconnu", "aa", ""},
        {"libre", "", ""},
    };
    for (const auto& [genre, format, attendu] : cas) EXPECT_EQ(format_du_catalogue(genre, format), attendu) << genre << "/" << format;
}

TEST(FichesCatalogue, KeepingFiguresOfAFormat) {
    struct Cas {
        std::string_view genre, format;
        std::optional<double> kcal, poids_g;
        std::optional<std::uint16_t> mois;
    };
    // Weight and calories come from the chosen format, and an unknown format falls back to the
    // first: "inconnu" gives 1750 kcal for 500 g, where "riz" gives 3500 for 1000 g. The months
    // come from the format when it states them (auditive, 36), else from the kind's gesture
    // (18650, 120).
    for (const auto& [genre, format, kcal, poids, mois] : std::vector<Cas>{
             {"piles", "18650", std::nullopt, 47, 120},  // no keeping period of its own: the kind's gesture
             {"piles", "auditive", std::nullopt, 0.3, 36},
             {"aliments-secs", "riz", 3500, 1000, 24},
             {"aliments-secs", "soupe", 280, 80, 18},
             {"aliments-secs", "inconnu", 1750, 500, 24},  // the first format
             {"lyophilises", "boite", 2500, 1000, 300},
             {"lampe-torche", "", std::nullopt, 150, std::nullopt},
             {"cafe", "", 0, std::nullopt, 18},  // no formats: the sheet itself
         }) {
        const auto c = conservation_du_format(genre, format);
        ASSERT_TRUE(c.has_value()) << genre;
        EXPECT_EQ(c->kcal, kcal) << genre << "/" << format;
        EXPECT_EQ(c->poids_g, poids) << genre << "/" << format;
        EXPECT_EQ(c->mois, mois) << genre << "/" << format;
    }
    // Only a missing sheet gives no result at all. A kind with a sheet gives one even when some of
    // its fields are empty, like the months of lampe-torche.
    EXPECT_FALSE(conservation_du_format("inconnu", "").has_value());
    EXPECT_FALSE(conservation_du_format("libre", "").has_value());
}

TEST(FichesCatalogue, UpkeepIntervalAndGestureIndex) {
    // Not every gesture counts as upkeep: piles have a gesture of 120 months in the test above,
    // yet no interval here. For voiture the answer is 1, although its inspection gesture is at 24
    // months.
    const std::map<std::string, std::optional<std::uint16_t>> intervalles = {
        {"voiture", 1}, {"detecteur-fumee", 1}, {"onduleur", 6}, {"balise-detresse", 12}, {"chaudiere", 12},
        {"piles", std::nullopt}, {"casque-protection", std::nullopt}, {"lampe-torche", 6}, {"libre", std::nullopt},
        {"inconnu", std::nullopt}, {"sac-a-dos", std::nullopt},
    };
    for (const auto& [genre, mois] : intervalles) EXPECT_EQ(intervalle_du_genre(genre), mois) << genre;

    const auto gestes = fiche_du_genre("defibrillateur")->gestes;
    EXPECT_EQ(indice_geste("peremption", gestes), std::nullopt);
    // The result is a position in the list passed in, not the gesture's enum value: "piles" is at
    // 1 here and "vidange" is at 1 for the car. It is therefore only valid with that same list.
    ASSERT_EQ(indice_geste("piles", gestes), 1u);
    EXPECT_EQ(gestes[1].mois, 48);
    EXPECT_EQ(indice_geste("verifier", gestes), 0u);
    EXPECT_EQ(indice_geste("Verifier", gestes), std::nullopt);
    EXPECT_EQ(indice_geste("vidange", fiche_du_genre("voiture")->gestes), 1u);
    EXPECT_EQ(indice_geste("verifier", {}), std::nullopt);
}

}  // namespace
}  // namespace tarvik::objets

namespace tarvik::objets {
namespace {

TEST(PredicatsCatalogue, CountsOverTheCatalogue) {
    // Adding a bool adds 0 or 1, and n[...] creates the key even when it adds 0. A predicate that
    // matched nothing would thus show up as 0 in the comparison instead of being absent.
    std::map<std::string_view, int> n;
    for (const auto& c : classes_genres()) {
        n["vrac"] += est_vrac(c.genre);
        n["achete"] += est_achete(c.genre);
        n["pese"] += est_pese(c.genre);
        n["materiel"] += est_materiel(c.genre);
        n["electrique"] += est_electrique(c.genre);
        n["cuve"] += est_cuve(c.genre);
        n["jamais"] += jamais_sous_garantie(c.genre);
        n["contenant"] += est_contenant(c.genre);
        n["rallonge"] += est_rallonge(c.genre);
    }
    const std::map<std::string_view, int> attendus = {{"vrac", 18},      {"achete", 349}, {"pese", 359},
                                                      {"materiel", 216}, {"electrique", 71}, {"cuve", 5},
                                                      {"jamais", 72},    {"contenant", 15}, {"rallonge", 1}};
    EXPECT_EQ(n, attendus);
}

TEST(PredicatsCatalogue, FreeUnknownAndTellingKinds) {
    struct Cas {
        std::string_view genre;
        bool vrac, achete, pese, materiel, electrique, contenant;
    };
    // The free kind answers yes to each of these six, while an unknown kind is only bought and
    // weighed. The columns are independent: cuve-fioul and jerrican are both in bulk, but only the
    // jerrican is weighed, and passeport is weighed without being bought.
    for (const auto& [genre, vrac, achete, pese, materiel, electrique, contenant] : std::vector<Cas>{
             {"libre", true, true, true, true, true, true},
             {"inconnu", false, true, true, false, false, false},
             {"extincteur", false, true, true, true, false, false},  // perishable, but replaced after ten years
             {"bougies", false, true, true, false, false, false},    // never under warranty
             {"passeport", false, false, true, false, false, false},
             {"casier-vin", false, true, true, false, false, false},
             {"cuve-fioul", true, true, false, true, false, false},  // in bulk, yet a tank is equipment
             {"eau", false, true, true, false, false, false},
             {"gaz", false, false, true, false, false, false},
             {"lampe-torche", false, true, true, true, true, false},
             {"lecteur-glycemie", false, true, true, true, false, false},  // batteries to change
             {"sac-a-dos", false, true, true, true, false, true},
             {"jerrican", true, true, true, false, false, false},
             {"chaudiere", false, true, true, true, true, false},
         }) {
        EXPECT_EQ(est_vrac(genre), vrac) << genre;
        EXPECT_EQ(est_achete(genre), achete) << genre;
        EXPECT_EQ(est_pese(genre), pese) << genre;
        EXPECT_EQ(est_materiel(genre), materiel) << genre;
        EXPECT_EQ(est_electrique(genre), electrique) << genre;
        EXPECT_EQ(est_contenant(genre), contenant) << genre;
    }
    // The one predicate here to which the free kind answers no.
    EXPECT_TRUE(est_rallonge("rallonge"));
    EXPECT_FALSE(est_rallonge("libre"));
}

TEST(PredicatsCatalogue, TheListingJoinsEachRowWithItsSheet) {
    const auto entrees = entrees_catalogue();
    // Stops the test on a wrong size, so that front() and back() never run on an empty list.
    ASSERT_EQ(entrees.size(), 364u);
    EXPECT_EQ(entrees.front().classe->genre, "station");
    EXPECT_EQ(entrees.back().classe->genre, "carburant");
    for (const auto& e : entrees) EXPECT_EQ(e.classe->genre, e.fiche->genre);
    const auto entree = [&](std::string_view genre) {
        for (const auto& e : entrees)
            if (e.classe->genre == genre) return e;
        // ADD_FAILURE records the miss and carries on; ASSERT macros cannot be used in a lambda
        // that returns a value. The first entry is returned only to have something to return.
        ADD_FAILURE() << genre;
        return entrees.front();
    };
    const auto rallonge = entree("rallonge");
    EXPECT_TRUE(rallonge.rallonge);
    EXPECT_TRUE(rallonge.electrique);
    const auto cuve = entree("cuve-fioul");
    EXPECT_FALSE(cuve.pese);
    EXPECT_TRUE(cuve.vrac);
    EXPECT_TRUE(cuve.materiel);
    const auto passeport = entree("passeport");
    EXPECT_FALSE(passeport.achete);
    EXPECT_FALSE(passeport.rallonge);
}

}  // namespace
}  // namespace tarvik::objets
