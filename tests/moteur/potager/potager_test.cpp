#include <gtest/gtest.h>

#include <cmath>

#include "moteur/commun/erreur.h"
#include "moteur/potager/potager.h"

namespace tarvik::potager {
namespace {

std::uint16_t mois(std::initializer_list<int> liste) {
    std::uint16_t m = 0;
    for (int x : liste) m |= static_cast<std::uint16_t>(1u << (x - 1));
    return m;
}

TEST(SemainesPotager, AWeekOrARangeTouchesTheMonthsOfItsDays) {
    const struct {
        std::uint32_t debut, fin;
        std::uint16_t attendu;
    } cas[] = {
        {5, 5, mois({1, 2})},   {9, 9, mois({2, 3})},    {13, 13, mois({3, 4})}, {31, 31, mois({7, 8})},
        {35, 35, mois({8, 9})}, {44, 44, mois({10, 11})}, {48, 48, mois({11, 12})}, {39, 39, mois({9})},
        {52, 52, mois({12})},   {0, 0, mois({1})},        {0, 5, mois({1, 2})},        {44, 70, mois({10, 11, 12, 1, 2, 3, 4, 5})},
        {50, 5, mois({12, 1, 2})}, {53, 104, 0xFFF},     {1, 200, 0xFFF},
    };
    for (const auto& c : cas) EXPECT_EQ(mois_de_la_plage(c.debut, c.fin), c.attendu) << c.debut << "-" << c.fin;
}

TEST(SemainesPotager, RangeTextsNameTheirMonthsAndTheNextYear) {
    const struct {
        std::uint32_t a, b;
        const char* texte;
    } cas[] = {
        {3, 7, "semaines 3 à 7 (Janvier à Février)"},
        {44, 70, "semaines 44 à 18 de l'année suivante (Octobre à Mai)"},
        {17, 17, "semaine 17 (Avril)"},
        {18, 18, "semaine 18 (Avril à Mai)"},
        {53, 104, "semaines 53 à 52 de l'année suivante (Janvier à Décembre)"},
        {0, 0, "semaine 1 (Janvier)"},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_semaines(c.a, c.b), c.texte);
}

// Two vegetables: one with two cycles giving the same text, a sheltered
// cycle and a cycle whose implantation is not stated.
constexpr std::string_view base_essai = R"({
 "extrait_le": "2026-01-01", "version": "1.1", "autre": 1,
 "legumes": [
  {"nom": "Radis", "famille": "Brassicacées", "rendement": {"min": 1, "max": 4, "unite": "kg/m²", "ligne": "x"},
   "section": 2, "cycles": [
    {"abri": true, "implantation": "semis", "semaines_implantation": [9, 9], "semaines_recolte": [14, 15], "ligne": ""},
    {"abri": false, "implantation": "semis", "semaines_implantation": [10, 10], "semaines_recolte": [14, 15], "ligne": ""},
    {"abri": false, "implantation": "semis", "semaines_implantation": [10, 10], "semaines_recolte": [16, 17], "ligne": ""},
    {"abri": true, "implantation": "semis", "semaines_implantation": [10, 10], "semaines_recolte": [16, 17], "ligne": ""}]},
  {"nom": "Mesclun", "famille": null, "section": null, "cycles": [
    {"abri": false, "implantation": "non précisée", "semaines_implantation": [10, 11], "semaines_recolte": [12, 13], "ligne": ""}]}
 ]})";

std::vector<std::string> legumes(const std::vector<EntreeCalendrier>& e) {
    std::vector<std::string> r;
    for (const auto& x : e) r.push_back(x.legume + (x.abri ? " abri" : ""));
    return r;
}

TEST(CalendrierPotager, LinesFollowTheOperationTheShelterAndByteOrder) {
    const auto base = lire_texte_base_potager(base_essai);
    const auto semer = entrees_calendrier(base, 3, std::nullopt, Operation::semer);
    ASSERT_EQ(legumes(semer), (std::vector<std::string>{"Radis", "Radis abri"}));
    EXPECT_EQ(semer[0].periodes, std::vector<std::string>{"semaine 10 (Mars)"});  // one text for two cycles
    EXPECT_EQ(semer[1].periodes, (std::vector<std::string>{"semaine 10 (Mars)", "semaine 9 (Février à Mars)"}));
    EXPECT_EQ(semer[0].source.page, 2);
    EXPECT_TRUE(entrees_calendrier(base, 3, std::nullopt, Operation::planter).empty());
    EXPECT_EQ(legumes(entrees_calendrier(base, 3, std::nullopt, Operation::recolter)), std::vector<std::string>{"Mesclun"});
    EXPECT_EQ(legumes(entrees_calendrier(base, 4, true, Operation::recolter)), std::vector<std::string>{"Radis abri"});
    EXPECT_EQ(legumes(entrees_calendrier(base, 4, false, Operation::recolter)),
              (std::vector<std::string>{"Radis", "Mesclun"}));
}

TEST(CalendrierPotager, ABaseThatDoesNotReadSaysWhere) {
    const auto message = [](std::string texte) {
        try {
            lire_texte_base_potager(texte);
        } catch (const Erreur& e) {
            return std::string(e.what());
        }
        return std::string("lu");
    };
    std::string trois = std::string(base_essai);
    trois.replace(trois.find("[9, 9]"), 6, "[9, 9, 9]");
    EXPECT_NE(message(trois).find("semaines_implantation"), std::string::npos) << message(trois);
    std::string double_cle = std::string(base_essai);
    double_cle.replace(double_cle.find("\"autre\": 1"), 10, "\"version\": \"2\"");
    EXPECT_NE(message(double_cle).find("version"), std::string::npos) << message(double_cle);
    std::string sans_nom = std::string(base_essai);
    sans_nom.replace(sans_nom.find("\"nom\": \"Mesclun\","), 17, "");
    EXPECT_NE(message(sans_nom).find("nom"), std::string::npos) << message(sans_nom);
}

TEST(CalendrierPotager, TheEmbeddedBaseGivesTheMarchCalendar) {
    const auto& base = lire_base_potager();
    EXPECT_EQ(&base, &lire_base_potager());
    const auto semer = entrees_calendrier(base, 3, std::nullopt, Operation::semer);
    EXPECT_EQ(semer.size(), 6u);
    EXPECT_EQ(entrees_calendrier(base, 3, std::nullopt, Operation::planter).size(), 32u);
    const auto recolter = entrees_calendrier(base, 3, std::nullopt, Operation::recolter);
    EXPECT_EQ(recolter.size(), 27u);
    std::vector<std::vector<std::string>> radis;
    for (const auto& e : semer)
        if (e.legume == "Radis frais") radis.push_back(e.periodes);
    EXPECT_EQ(radis, (std::vector<std::vector<std::string>>{
                         {"semaine 10 (Mars)", "semaine 11 (Mars)", "semaine 12 (Mars)", "semaine 13 (Mars à Avril)"},
                         {"semaine 10 (Mars)", "semaine 9 (Février à Mars)"}}));
    const auto chou = std::find_if(recolter.begin(), recolter.end(),
                                   [](const EntreeCalendrier& e) { return e.legume == "Chou cabus-pommé-pointu"; });
    ASSERT_NE(chou, recolter.end());
    EXPECT_FALSE(chou->abri);
    EXPECT_EQ(chou->periodes, (std::vector<std::string>{"semaines 35 à 14 de l'année suivante (Août à Avril)",
                                                        "semaines 35 à 9 de l'année suivante (Août à Mars)",
                                                        "semaines 44 à 14 de l'année suivante (Octobre à Avril)"}));
}

TEST(CalendrierPotager, TheEmbeddedBaseHoldsThePublishedCycles) {
    const auto& base = lire_base_potager();
    const auto legume = [&](std::string_view nom) -> const Legume& {
        for (const auto& l : base.legumes)
            if (l.nom == nom) return l;
        throw std::runtime_error(std::string(nom));
    };
    const auto a_le_cycle = [](const Legume& l, bool abri, std::string_view implantation, Semaines i, Semaines r) {
        return std::any_of(l.cycles.begin(), l.cycles.end(), [&](const Cycle& c) {
            return c.abri == abri && c.implantation == implantation && c.semaines_implantation == i &&
                   c.semaines_recolte == r;
        });
    };
    EXPECT_EQ(base.legumes.front().nom, "Ail conservation");
    EXPECT_EQ(base.legumes.front().cycles.size(), 5u);
    EXPECT_TRUE(a_le_cycle(base.legumes.front(), false, "plantation", {3, 7}, {31, 35}));
    EXPECT_EQ(legume("Crosne").cycles.size(), 1u);
    EXPECT_TRUE(a_le_cycle(legume("Crosne"), false, "plantation", {5, 18}, {44, 52}));
    EXPECT_EQ(legume("Chou-fleur").cycles.size(), 8u);
    EXPECT_TRUE(a_le_cycle(legume("Chou-fleur"), false, "plantation", {27, 31}, {53, 104}));
    EXPECT_EQ(base.legumes.back().nom, "Topinambour");
    EXPECT_TRUE(a_le_cycle(base.legumes.back(), false, "plantation", {7, 18}, {42, 66}));
    EXPECT_TRUE(a_le_cycle(legume("Mesclun asiatique-moutarde"), false, "non précisée", {17, 17}, {23, 23}));
    const auto plus = std::max_element(base.legumes.begin(), base.legumes.end(), [](const Legume& a, const Legume& b) {
        return a.cycles.size() < b.cycles.size();
    });
    EXPECT_EQ(plus->nom, "Radis frais");
    EXPECT_EQ(plus->cycles.size(), 42u);
}

TEST(OutilsPotager, MedianAndReferences) {
    EXPECT_EQ(mediane({1, 4, 2}), 2);
    EXPECT_EQ(mediane({1, 2, 3, 4}), 2.5);
    EXPECT_EQ(mediane({}), 0);
    EXPECT_EQ(hypothese_potager(definitions::portions_fruits_legumes).reference,
              "Commission européenne, repères de consommation de fruits et légumes, section 3");
    EXPECT_EQ(hypothese_potager(definitions::semaines_en_mois).reference, "choix de calcul de Tarvik");
}

TEST(CommandesPotagerFr, ZoneIsCheckedBeforeTheMonthAndOnlyTheNorthWestIsCovered) {
    const auto base = lire_texte_base_potager(base_essai);
    const auto erreur = [&](std::string_view zone, std::uint64_t m) {
        try {
            calendrier_potager(base, zone, m, std::nullopt);
        } catch (const Erreur& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(erreur("Nord-ouest", 3), "zone climatique inconnue : Nord-ouest");
    EXPECT_EQ(erreur("nord-ouest ", 0), "zone climatique inconnue : nord-ouest ");
    EXPECT_EQ(erreur("nord-ouest", 0), "mois invalide : 0");
    EXPECT_EQ(erreur("sud", 13), "mois invalide : 13");

    const auto nord = calendrier_potager(base, "nord-ouest", 12, std::nullopt);
    EXPECT_EQ(nord["libelle_mois"], "Décembre");
    EXPECT_TRUE(nord["message"].is_null());
    EXPECT_EQ(nord["hypotheses"].size(), 1u);
    const auto sud = calendrier_potager(base, "sud", 3, true);
    EXPECT_EQ(sud["message"].get<std::string>().rfind("Aucune source ouverte", 0), 0u);
    EXPECT_TRUE(sud["source"].is_null());
    EXPECT_TRUE(sud["semer"].empty() && sud["hypotheses"].empty());
    const auto vide = calendrier_potager(BasePotager{}, "nord-ouest", 3, std::nullopt);
    EXPECT_EQ(vide["message"].get<std::string>().rfind("La base Pépinière-Mesclun", 0), 0u);
    EXPECT_FALSE(catalogue_potager(BasePotager{})["zones"][0]["couverte"].get<bool>());

    const auto catalogue = catalogue_potager(base);
    EXPECT_EQ(catalogue["legumes"], 2);
    EXPECT_EQ(catalogue["cycles"], 5);
    EXPECT_EQ(catalogue["hypotheses"].size(), 5u);
    int couvertes = 0;
    for (const auto& z : catalogue["zones"]) couvertes += z["couverte"].get<bool>();
    EXPECT_EQ(couvertes, 1);
}

foyer::Membre membre(std::string categorie) {
    foyer::Membre m;
    m.categorie = std::move(categorie);
    return m;
}

// Yields whose low and high medians are 1 and 4, and two that do not count.
constexpr std::string_view base_rendements = R"({"extrait_le": "", "version": "", "legumes": [
 {"nom": "A", "famille": null, "section": 3, "cycles": [], "rendement": {"min": 0.5, "max": 3, "unite": "kg/m²", "ligne": ""}},
 {"nom": "B", "famille": null, "section": 4, "cycles": [], "rendement": {"min": 1, "max": 4, "unite": "kg/m²", "ligne": ""}},
 {"nom": "C", "famille": null, "section": 5, "cycles": [], "rendement": {"min": 2, "max": 6, "unite": "kg/m²", "ligne": ""}},
 {"nom": "D", "famille": null, "section": 6, "cycles": [], "rendement": {"min": 9, "max": 9, "unite": "bottes/m²", "ligne": ""}},
 {"nom": "E", "famille": null, "section": 7, "cycles": [], "rendement": {"min": 0, "max": 9, "unite": "kg/m²", "ligne": ""}},
 {"nom": "F", "famille": null, "section": 8, "cycles": []}]})";

TEST(SurfacePotager, NeedYieldsAndWorking) {
    const auto base = lire_texte_base_potager(base_rendements);
    const std::vector<foyer::Membre> foyer = {membre("adulte"), membre("enfant"), membre("bebe"), membre("Animal"),
                                              membre("animal")};
    const auto r = surface_potager(base, foyer, 0.5);
    EXPECT_EQ(r["personnes"], 4);
    EXPECT_EQ(r["besoin_kg_par_an"], 292.0);
    EXPECT_EQ(r["rendement_bas"], 1.0);
    EXPECT_EQ(r["rendement_haut"], 4.0);
    EXPECT_EQ(r["surface_min_m2"], 73.0);
    EXPECT_EQ(r["surface_max_m2"], 292.0);
    ASSERT_EQ(r["legumes"].size(), 5u);
    EXPECT_FALSE(r["legumes"][3]["retenu"].get<bool>());
    EXPECT_FALSE(r["legumes"][4]["retenu"].get<bool>());
    EXPECT_EQ(r["formules"][1], "Besoin du foyer = 4 personne(s) x 146 kg x 50 % = 292 kg par an");
    EXPECT_EQ(r["formules"][2], "Surface = 292 kg / 4 à 1 kg/m² = 73 à 292 m² cultivés");
    ASSERT_EQ(r["hypotheses"].size(), 4u);
    const auto& rendement = r["hypotheses"][3];
    EXPECT_EQ(rendement["cle"], "rendement-retenu");
    EXPECT_EQ(rendement["valeur"], 1.0);
    EXPECT_EQ(rendement["source"]["page"], 1);
    EXPECT_EQ(rendement["remarque"].get<std::string>().rfind(
                  "1 à 4 kg/m², d'après 3 légumes de la base (tableau des rendements). Rendements de maraîchers", 0),
              0u);

    const auto tiers = surface_potager(base, {membre("adulte")}, 0.333);
    EXPECT_EQ(tiers["besoin_kg_par_an"], 0.333 * 146);
    EXPECT_NE(tiers["formules"][1].get<std::string>().find("x 33 %"), std::string::npos);
    const auto personne = surface_potager(base, {membre("animal")}, 1);
    EXPECT_EQ(personne["personnes"], 0);
    EXPECT_EQ(personne["surface_max_m2"], 0.0);
}

TEST(SurfacePotager, RefusesABadShareAndABaseWithoutYields) {
    const auto base = lire_texte_base_potager(base_rendements);
    for (double part : {0.0, -1.0, 1.01, std::nan("")})
        EXPECT_THROW(
            {
                try {
                    surface_potager(base, {}, part);
                } catch (const Erreur& e) {
                    EXPECT_STREQ(e.what(), "la part à produire doit être comprise entre 0 et 100 %");
                    throw;
                }
            },
            Erreur);
    const std::string sans_rendements =
        "Les rendements de la base Pépinière-Mesclun ne sont pas encore importés dans Tarvik.";
    // Only yields in kg/m² from above zero count: the catalogue says beforehand what the estimate would refuse.
    const auto inutilisables = lire_texte_base_potager(R"({"extrait_le": "", "version": "", "legumes": [
 {"nom": "D", "famille": null, "section": 6, "cycles": [], "rendement": {"min": 9, "max": 9, "unite": "bottes/m²", "ligne": ""}},
 {"nom": "E", "famille": null, "section": 7, "cycles": [], "rendement": {"min": 0, "max": 9, "unite": "kg/m²", "ligne": ""}}]})");
    for (const auto& sans : {BasePotager{}, inutilisables}) {
        try {
            surface_potager(sans, {}, 1);
            ADD_FAILURE();
        } catch (const Erreur& e) {
            EXPECT_EQ(e.what(), sans_rendements);
        }
        EXPECT_EQ(catalogue_potager(sans)["message_surface"], sans_rendements);
    }
    EXPECT_TRUE(catalogue_potager(base)["message_surface"].is_null());
}

}  // namespace
}  // namespace tarvik::potager
