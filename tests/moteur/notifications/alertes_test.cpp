#include "moteur/notifications/alertes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "moteur/foyer/ouverture.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/notifications/regles_preparation.h"
#include "tests/kit/garde_et_frais.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/kit.h"

namespace tarvik::notifications {
namespace {

using P = PrioriteNotification;
using M = ModeNotification;

// Today is 2025-06-15, noon UTC, on both clocks; local time is far from
// UTC so that a rule reading local dates would show.
// The zone is set before the fixture's members and put back after them, so
// the process reads its own zone again once the test is over.
struct FuseauKiritimati {
    FuseauKiritimati() : fuseau_(std::in_place, "TZ", "Pacific/Kiritimati") { ::tzset(); }
    ~FuseauKiritimati() {
        fuseau_.reset();
        ::tzset();
    }
    std::optional<test::VariableTemporaire> fuseau_;
};

class Notifications : public ::testing::Test, private FuseauKiritimati {
protected:
    test::HorlogeSql horloge_{"2025-06-15 12:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();

    ReglagesMoteurNotifications reglages() {
        ReglagesMoteurNotifications r;
        r.horloge = &horloge_;
        return r;
    }
    ResultatNotifications calculer() { return calculer(reglages()); }
    ResultatNotifications calculer(const ReglagesMoteurNotifications& r) {
        return test::garde_puis_frais(
            c_, [&] { return calculer_notifications(c_, r); },
            [](const ResultatNotifications& x) {
                return nlohmann::ordered_json{{"alertes", alertes_en_json(x.alertes)},
                                              {"operation_active", x.operation_active},
                                              {"foyer_renseigne", x.foyer_renseigne}};
            });
    }

    void sql(const std::string& texte) { c_.executer(texte); }
    void article_stock(const std::string& nom, const std::string& peremption, const std::string& categorie = "divers") {
        c_.preparer("INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption) VALUES (?1, ?2, 1, 'u', ?3)")
            .lier(1, categorie)
            .lier(2, nom)
            .lier(3, peremption)
            .pas();
    }
};

const Alerte* trouver(const ResultatNotifications& r, std::string_view cle) {
    for (const auto& a : r.alertes)
        if (a.cle == cle) return &a;
    return nullptr;
}

std::vector<std::string> cles(const ResultatNotifications& r) {
    std::vector<std::string> liste;
    for (const auto& a : r.alertes) liste.push_back(a.cle);
    return liste;
}

TEST(AlertesNotifications, OneDecimalRoundsHalfAwayFromZero) {
    const std::pair<double, const char*> cas[] = {
        {2.0, "2.0"}, {1.96, "2.0"}, {2.96, "3.0"}, {0.96, "1.0"}, {2.25, "2.3"}, {-0.04, "0.0"}, {-1.25, "-1.3"}};
    for (const auto& [valeur, texte] : cas) EXPECT_EQ(un_decimal(valeur), texte) << valeur;
    EXPECT_EQ(arrondi_un_decimal(2.96).dump(), "3.0");
    EXPECT_TRUE(arrondi_un_decimal(std::numeric_limits<double>::infinity()).is_null());
}

TEST(AlertesNotifications, SortByPriorityThenModeTextThenKeyBytes) {
    const auto a = [](std::string cle, P p, M m) {
        Alerte x;
        x.cle = std::move(cle);
        x.priorite = p;
        x.mode = m;
        return x;
    };
    std::vector<Alerte> liste{a("prep-sacs-verification", P::attention, M::preparation),
                              a("rappel-2", P::info, M::preparation),
                              a("prep-prioritaires", P::attention, M::preparation),
                              a("op-point-situation", P::attention, M::operations),
                              a("prep-perimes", P::critique, M::preparation),
                              a("Zed", P::info, M::preparation)};
    trier_alertes(liste);
    std::vector<std::string> ordre;
    for (const auto& x : liste) ordre.push_back(x.cle);
    EXPECT_EQ(ordre, (std::vector<std::string>{"prep-perimes", "op-point-situation", "prep-prioritaires",
                                               "prep-sacs-verification", "Zed", "rappel-2"}));
    EXPECT_EQ(alerte_en_json(liste[0]).dump(),
              R"({"cle":"prep-perimes","empreinte":"","mode":"preparation","priorite":"critique","categorie":"",)"
              R"("code":"","valeurs":{},"page":null,"onglet":null,"rappel_id":null,"echeance":null,)"
              R"("acquittee":false,"reportee_jusquau":null})");
}

TEST(AlertesNotifications, PriorityFindingsCountDistinctPlaceKeyPairs) {
    using objets::NiveauRecommandation;
    const auto r = [](std::string cle, NiveauRecommandation n) {
        objets::Recommandation x;
        x.cle = std::move(cle);
        x.niveau = n;
        return x;
    };
    const auto prio = NiveauRecommandation::prioritaire;
    EXPECT_EQ(compter_prioritaires({{1, {r("eau", prio)}}, {2, {r("eau", prio)}}}), 2);
    EXPECT_EQ(compter_prioritaires({{1, {r("eau", prio), r("eau", prio)}}}), 1);
    EXPECT_EQ(compter_prioritaires({{1, {r("objets-perimes", prio), r("ramonage", prio), r("perimes", prio),
                                         r("radio", NiveauRecommandation::conseille)}}}),
              0);
    EXPECT_EQ(compter_prioritaires({}), 0);
}

TEST_F(Notifications, EmptyHouseholdAndBothModesOff) {
    auto r = calculer();
    EXPECT_FALSE(r.foyer_renseigne);
    EXPECT_FALSE(r.operation_active);
    sql("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
    article_stock("Riz", "2025-06-01");
    EXPECT_TRUE(calculer().foyer_renseigne);
    EXPECT_NE(trouver(calculer(), "prep-perimes"), nullptr);
    auto eteint = reglages();
    eteint.preparation = eteint.operations = false;
    EXPECT_TRUE(calculer(eteint).alertes.empty());
}

TEST_F(Notifications, PreparationBoundaries) {
    struct Cas {
        const char* nom;
        std::string sql;
        const char* cle;
        std::optional<P> priorite;  // none: no item
        const char* valeur = nullptr;
        nlohmann::ordered_json attendu = nullptr;
    };
    const std::string lieu = "INSERT INTO habitations (id, nom, role, chauffage_combustion, foyer_chauffage, ramonage_le) "
                             "VALUES (4, 'Maison', 'principal', 1, 'ferme', ";
    const std::string membre = "INSERT INTO membres (id, prenom, categorie, sac_verifie_le) VALUES (1, 'Léa', 'adulte', ";
    const std::string sac = "; INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Lampe', 1)";
    const std::string objet = "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
                              "INSERT INTO objets (habitation_id, genre, nom, peremption) VALUES (1, 'extincteur', 'Cuisine', ";
    const auto energie = [](const char* le) {
        return std::string("; INSERT INTO sac_articles (membre_id, nom, present, energie_le) VALUES (1, 'Lampe à piles', 1, '") +
               le + "')";
    };
    const std::string autre_sac_conserve =
        "; CREATE TABLE sacs_conserves (membre_id INTEGER PRIMARY KEY); INSERT INTO sacs_conserves VALUES (2)";
    const std::string absents = "; INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Sifflet', 0), (1, 'Carte', 0)";
    const std::string chaudiere = "INSERT INTO habitations (id, nom, role, chaudiere, entretien_chaudiere_le) "
                                  "VALUES (5, 'Maison', 'principal', 'gaz', ";
    const auto entretien = [](const char* le) {
        return std::string("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
                           "INSERT INTO objets (habitation_id, genre, nom, entretien_mois, entretien_le) "
                           "VALUES (1, 'libre', 'Pompe', 6, '") + le + "')";
    };
    const auto garantie = [](const char* acquis_le) {
        return std::string("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
                           "INSERT INTO objets (habitation_id, genre, nom, acquis_le, garantie_mois) "
                           "VALUES (1, 'libre', 'Perceuse', '") + acquis_le + "', 24)";
    };
    const auto cave = [](const char* boire_a) {
        return std::string("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
                           "INSERT INTO cave_vins (id, domaine) VALUES (1, 'Clos');"
                           "INSERT INTO cave_lots (vin_id, habitation_id, entrees, entre_le, boire_de, boire_a) "
                           "VALUES (1, 1, 3, '2020-01-01', 2020, ") + boire_a + ")";
    };
    const auto stock = [](const char* date) {
        return std::string("INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption) VALUES "
                           "('divers', 'Riz', 1, 'u', '") + date + "')";
    };
    const Cas cas[] = {
        {"expiring today is soon", stock("2025-06-15"), "prep-peremptions-proches", P::attention, "jours", 0},
        {"expiring today is not expired", stock("2025-06-15"), "prep-perimes", std::nullopt},
        {"one day past is expired", stock("2025-06-14"), "prep-perimes", P::critique, "n", 1},
        {"seven days left: attention", stock("2025-06-22"), "prep-peremptions-proches", P::attention, "jours", 7},
        {"eight days left: info", stock("2025-06-23"), "prep-peremptions-proches", P::info, "jours", 8},
        {"beyond the horizon", stock("2025-07-16"), "prep-peremptions-proches", std::nullopt},
        {"bag checked 182 days ago is due", membre + "'2024-12-15')" + sac, "prep-sacs-verification", P::attention,
         "membres", {"Léa"}},
        {"bag checked 181 days ago is not", membre + "'2024-12-16')" + sac, "prep-sacs-verification", std::nullopt},
        {"bag never checked is due", membre + "NULL)" + sac, "prep-sacs-verification", P::attention, "n", 1},
        {"empty bag is never listed", membre + "NULL)", "prep-sacs-verification", std::nullopt},
        {"sweep due in 30 days", lieu + "'2024-07-15')", "prep-ramonage-4", P::info, "jours", 30},
        {"sweep due in 31 days", lieu + "'2024-07-16')", "prep-ramonage-4", std::nullopt},
        {"sweep one day late", lieu + "'2024-06-14')", "prep-ramonage-4", P::attention, "jours", -1},
        {"object expiring in 30 days", objet + "'2025-07-15')", "prep-objets-peremptions", P::info, "jours", 30},
        {"object expiring in 31 days", objet + "'2025-07-16')", "prep-objets-peremptions", std::nullopt},
        {"object past its date", objet + "'2025-06-14')", "prep-objets-perimes", P::attention, "n", 1},
        {"power due today", membre + "'2025-06-01')" + energie("2024-12-15"), "prep-energie-sacs", P::attention, "dus", 1},
        {"power due tomorrow", membre + "'2025-06-01')" + energie("2024-12-16"), "prep-energie-sacs", P::info, "dus", 0},
        {"power of a bag not kept", membre + "'2025-06-01')" + energie("2024-12-15") + autre_sac_conserve,
         "prep-energie-sacs", std::nullopt},
        {"bag not kept is never listed", membre + "NULL)" + sac + autre_sac_conserve, "prep-sacs-verification",
         std::nullopt},
        {"missing articles make a bag incomplete", membre + "'2025-06-01')" + sac + absents, "prep-sacs-incomplets",
         P::info, "manquants", 2},
        {"every article present", membre + "'2025-06-01')" + sac, "prep-sacs-incomplets", std::nullopt},
        {"boiler due in 30 days", chaudiere + "'2024-07-15')", "prep-chaudiere-5", P::info, "jours", 30},
        {"boiler due in 31 days", chaudiere + "'2024-07-16')", "prep-chaudiere-5", std::nullopt},
        {"boiler one day late", chaudiere + "'2024-06-14')", "prep-chaudiere-5", P::attention, "jours", -1},
        {"boiler never serviced", chaudiere + "NULL)", "prep-chaudiere-5", std::nullopt},
        {"upkeep one day late", entretien("2024-12-14"), "prep-entretiens-retard", P::attention, "n", 1},
        {"upkeep due in 30 days", entretien("2025-01-15"), "prep-entretiens-proches", P::info, "jours", 30},
        {"upkeep due in 31 days", entretien("2025-01-16"), "prep-entretiens-proches", std::nullopt},
        {"an expiry is not an upkeep task",
         "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
         "INSERT INTO objets (habitation_id, genre, nom, peremption) VALUES (1, 'libre', 'Pastilles', '2025-06-20')",
         "prep-entretiens-proches", std::nullopt},
        {"warranty ending today", garantie("2023-06-15"), "prep-garanties", P::info, "n", 1},
        {"warranty ending in 30 days", garantie("2023-07-15"), "prep-garanties", P::info, "jours", 30},
        {"warranty ending in 31 days", garantie("2023-07-16"), "prep-garanties", std::nullopt},
        {"warranty ended yesterday", garantie("2023-06-14"), "prep-garanties", std::nullopt},
        {"cellar with nothing to finish or past", cave("2030"), "prep-cave", std::nullopt},
        {"bottles to finish this year", cave("2025"), "prep-cave", P::info, "a_finir", 3},
        {"bottles past their window", cave("2024"), "prep-cave", P::info, "passees", 3},
    };
    for (const Cas& k : cas) {
        c_ = foyer::ouvrir_base_foyer();
        sql(k.sql);
        auto r = reglages();
        r.seuil_peremption_jours = 30;
        const auto resultat = calculer(r);
        const Alerte* a = trouver(resultat, k.cle);
        ASSERT_EQ(a != nullptr, k.priorite.has_value()) << k.nom;
        if (!a) continue;
        EXPECT_EQ(a->priorite, *k.priorite) << k.nom;
        EXPECT_EQ(a->mode, M::preparation) << k.nom;
        if (k.valeur) {
            EXPECT_EQ(a->valeurs.at(k.valeur), k.attendu) << k.nom << " " << a->valeurs.dump();
        }
    }
}

TEST_F(Notifications, WithoutBagsAndPowerOnlyExpiredBagArticlesRemain) {
    sql("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte');"
        "INSERT INTO sac_articles (membre_id, nom, present, peremption) VALUES (1, 'Barres de céréales', 1, '2025-06-01');"
        "INSERT INTO sac_articles (membre_id, nom, present, energie_le) VALUES (1, 'Lampe à piles', 1, '2024-12-01');"
        "INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Sifflet', 0)");
    // No water stored either: the water item stays in both runs.
    const auto avec = calculer();
    EXPECT_EQ(cles(avec), (std::vector<std::string>{"prep-perimes", "prep-eau-72h", "prep-energie-sacs",
                                                     "prep-sacs-verification", "prep-sacs-incomplets"}));
    const Alerte* energie = trouver(avec, "prep-energie-sacs");
    ASSERT_NE(energie, nullptr);
    EXPECT_EQ(energie->empreinte, "n=1:dus=1:Lampe à piles : piles à changer");
    EXPECT_EQ(energie->valeurs.dump(), R"({"n":1,"dus":1,"exemples":["Lampe à piles : piles à changer"]})");
    EXPECT_EQ(energie->onglet, "sacs");

    auto sans = reglages();
    sans.sacs_et_energie = false;
    const auto r = calculer(sans);
    EXPECT_EQ(cles(r), (std::vector<std::string>{"prep-perimes", "prep-eau-72h"}));
    EXPECT_EQ(r.alertes[0].empreinte, "n=1:Barres de céréales");
}

TEST_F(Notifications, UpkeepWarrantyBoilerAndCellarItemsStateTheirFacts) {
    // Two places; the smoke alarm ranks first in the upkeep plan although
    // the pump falls due sooner.
    sql("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
        "INSERT INTO habitations (id, nom, role, chaudiere, entretien_chaudiere_le) "
        "  VALUES (2, 'Chalet', 'secondaire', 'gaz', '2024-06-14');"
        "INSERT INTO objets (id, habitation_id, genre, nom, entretien_mois, entretien_le) VALUES"
        "  (10, 2, 'detecteur-fumee', 'Couloir', 6, '2025-01-05'),"
        "  (11, 1, 'libre', 'Pompe', 6, '2024-12-25'),"
        "  (12, 1, 'libre', 'Filtre', 6, '2024-12-01');"
        "INSERT INTO objets (id, habitation_id, genre, nom, acquis_le, garantie_mois) VALUES"
        "  (20, 1, 'libre', 'Perceuse', '2023-07-01', 24),"
        "  (21, 2, 'libre', 'Scie', '2023-06-20', 24),"
        "  (22, 2, 'libre', 'Ponceuse', '2023-08-20', 24);"
        "INSERT INTO cave_vins (id, domaine) VALUES (1, 'Clos');"
        "INSERT INTO cave_lots (vin_id, habitation_id, entrees, entre_le, boire_de, boire_a) VALUES"
        "  (1, 1, 3, '2020-01-01', 2020, 2025), (1, 2, 2, '2020-01-01', 2018, 2024);");
    const auto r = calculer();

    const Alerte* a = trouver(r, "prep-entretiens-proches");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "10:verifier:2025-07-05|11:verifier:2025-06-25");
    EXPECT_EQ(a->valeurs.dump(),
              R"({"n":2,"jours":30,"objets":[{"genre":"detecteur-fumee","nom":"Couloir","geste":"verifier"},)"
              R"({"genre":"libre","nom":"Pompe","geste":"verifier"}]})");
    EXPECT_EQ(a->echeance, "2025-06-25");  // the earliest date, not the first entry's
    EXPECT_EQ(a->onglet, "entretien-2");   // the first entry's place
    EXPECT_EQ(a->categorie, "entretien");
    a = trouver(r, "prep-entretiens-retard");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "12:verifier:2025-06-01");
    EXPECT_EQ(a->echeance, "2025-06-01");
    EXPECT_EQ(a->onglet, "entretien-1");

    a = trouver(r, "prep-garanties");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->priorite, P::info);
    EXPECT_EQ(a->empreinte, "21:2025-06-20|20:2025-07-01");
    EXPECT_EQ(a->valeurs.dump(), R"({"n":2,"jours":30,"objets":[{"genre":"libre","nom":"Scie"},)"
                                 R"({"genre":"libre","nom":"Perceuse"}]})");
    EXPECT_EQ(a->echeance, "2025-06-20");
    EXPECT_EQ(a->onglet, "entretien-2");

    a = trouver(r, "prep-chaudiere-2");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, "prep-chaudiere");
    EXPECT_EQ(a->empreinte, "2025-06-14:retard");
    EXPECT_EQ(a->valeurs.dump(), R"({"lieu":"Chalet","chaudiere":"gaz","prochain":"2025-06-14","jours":-1})");
    EXPECT_EQ(a->page, "inventaire");
    EXPECT_EQ(a->onglet, "entretien-2");

    a = trouver(r, "prep-cave");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "cave:2025:3:2");
    EXPECT_EQ(a->valeurs.dump(), R"({"a_finir":3,"passees":2,"annee":2025})");
    EXPECT_EQ(a->onglet, "cave");
    auto sans_cave = reglages();
    sans_cave.cave = false;
    EXPECT_EQ(trouver(calculer(sans_cave), "prep-cave"), nullptr);
}

// Each fingerprint names the facts its item states: a slip in one would
// hold an acknowledgement over changed facts, or drop it over none.
TEST_F(Notifications, ExpiryBagAndObjectFingerprintsAndTheExpiryHorizon) {
    for (const auto& [nom, date] : {std::pair{"Sel", "2025-06-16"}, std::pair{"Riz", "2025-06-20"},
                                    std::pair{"Pâtes", "2025-06-25"}, std::pair{"Thé", "2025-07-10"},
                                    std::pair{"Café", "2025-07-12"}})
        article_stock(nom, date);
    sql("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte'), (2, 'Marc', 'adulte'),"
        "  (3, 'Zoé', 'enfant'), (4, 'Tom', 'enfant');"
        "INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Lampe', 1), (1, 'Sifflet', 0), (1, 'Carte', 0),"
        "  (2, 'Lampe', 1), (2, 'Couverture', 0), (3, 'Lampe', 1), (4, 'Lampe', 1);"
        "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
        "INSERT INTO objets (id, habitation_id, genre, nom, peremption) VALUES"
        "  (7, 1, 'libre', 'Pastilles', '2025-06-01'), (8, 1, 'libre', 'Compresses', '2025-06-14'),"
        "  (9, 1, 'libre', 'Gel', '2025-07-01');");
    const auto r = calculer();

    const std::pair<const char*, const char*> empreintes[] = {
        {"prep-peremptions-proches", "n=5:min=1:Sel|Riz|Pâtes"},
        {"prep-sacs-verification", "verif:Léa|Marc|Zoé|Tom"},
        {"prep-sacs-incomplets", "inc:2:3"},
        {"prep-objets-perimes", "objets:7|8"},
        {"prep-objets-peremptions", "objets:9"},
    };
    for (const auto& [cle, empreinte] : empreintes) {
        const Alerte* a = trouver(r, cle);
        ASSERT_NE(a, nullptr) << cle;
        EXPECT_EQ(a->empreinte, empreinte) << cle;
    }
    EXPECT_EQ(trouver(r, "prep-sacs-verification")->valeurs.at("membres").dump(), R"(["Léa","Marc","Zoé","Tom"])");
    EXPECT_EQ(trouver(r, "prep-sacs-incomplets")->valeurs.at("membres").dump(), R"(["Léa","Marc"])");
    EXPECT_EQ(trouver(r, "prep-objets-perimes")->valeurs.at("objets").dump(),
              R"([{"genre":"libre","nom":"Pastilles"},{"genre":"libre","nom":"Compresses"}])");

    // Another horizon reads the due-date list again; it is held to 1..365 days.
    const std::tuple<std::int64_t, const char*, std::int64_t> horizons[] = {{7, "n=2:min=1:Sel|Riz", 7},
                                                                            {25, "n=4:min=1:Sel|Riz|Pâtes", 25},
                                                                            {0, "n=1:min=1:Sel", 1},
                                                                            {400, "n=5:min=1:Sel|Riz|Pâtes", 365}};
    for (const auto& [seuil, empreinte, retenu] : horizons) {
        auto reglage = reglages();
        reglage.seuil_peremption_jours = seuil;
        const auto resultat = calculer(reglage);
        const Alerte* a = trouver(resultat, "prep-peremptions-proches");
        ASSERT_NE(a, nullptr) << seuil;
        EXPECT_EQ(a->empreinte, empreinte) << seuil;
        EXPECT_EQ(a->valeurs.at("seuil"), retenu) << seuil;
    }
}

TEST_F(Notifications, SweepItemCarriesPlaceKeyCodeAndTab) {
    sql("INSERT INTO habitations (id, nom, role, chauffage_combustion, foyer_chauffage, ramonage_le) "
        "VALUES (4, 'Maison', 'principal', 1, 'ouvert', '2024-06-14')");
    const auto r = calculer();
    const Alerte* a = trouver(r, "prep-ramonage-4");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, "prep-ramonage");
    EXPECT_EQ(a->empreinte, "2025-06-14:retard");
    EXPECT_EQ(a->onglet, "entretien-4");
    EXPECT_EQ(a->valeurs.dump(), R"({"lieu":"Maison","foyer":"ouvert","prochain":"2025-06-14","jours":-1})");
}

TEST_F(Notifications, WaterUnderThreeDaysComparesTheUnroundedFigure) {
    sql("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
    const double par_jour = calculer_autonomie_foyer(c_, horloge_).litres_eau_par_jour;
    ASSERT_GT(par_jour, 0);
    for (const auto& [jours, empreinte, priorite] :
         std::vector<std::tuple<double, std::string, std::optional<P>>>{
             {2.96, "eau:3.0", P::info}, {0.5, "eau:0.5", P::attention}, {3.0, "", std::nullopt}}) {
        sql("DELETE FROM stock_articles");
        c_.preparer("INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption) "
                    "VALUES ('eau', 'Bouteilles', ?1, 'L', '2030-01-01')")
            .lier(1, jours * par_jour)
            .pas();
        const auto r = calculer();
        const Alerte* a = trouver(r, "prep-eau-72h");
        ASSERT_EQ(a != nullptr, priorite.has_value()) << jours;
        if (!a) continue;
        EXPECT_EQ(a->empreinte, empreinte);
        EXPECT_EQ(a->priorite, *priorite);
        EXPECT_EQ(a->valeurs.at("jours"), arrondi_un_decimal(jours));
    }
}

TEST_F(Notifications, AcknowledgementHoldsWhileTheFingerprintStays) {
    article_stock("Riz", "2025-06-01");
    article_stock("Pâtes", "2025-06-02");
    auto r = calculer();
    const Alerte* a = trouver(r, "prep-perimes");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "n=2:Riz|Pâtes");
    EXPECT_EQ(a->valeurs.dump(), R"({"n":2,"exemples":["Riz","Pâtes"]})");
    acquitter_alerte(c_, {a->cle, a->empreinte, a->mode, a->priorite, a->categorie, "2 articles", ""});
    EXPECT_TRUE(trouver(calculer(), "prep-perimes")->acquittee);

    // Something unrelated changes: still acknowledged.
    article_stock("Sel", "2026-01-01");
    EXPECT_TRUE(trouver(calculer(), "prep-perimes")->acquittee);

    article_stock("Farine", "2025-06-03");
    r = calculer();
    a = trouver(r, "prep-perimes");
    EXPECT_EQ(a->empreinte, "n=3:Riz|Pâtes|Farine");
    EXPECT_FALSE(a->acquittee);
    // The stale state stays stored.
    EXPECT_EQ(r.etats.at("prep-perimes").empreinte, "n=2:Riz|Pâtes");
}

TEST_F(Notifications, SnoozeThatRanOutNoLongerShows) {
    article_stock("Riz", "2025-06-01");
    auto r = calculer();
    const Alerte a = *trouver(r, "prep-perimes");
    const auto fin = reporter_alerte(c_, {a.cle, a.empreinte, a.mode, a.priorite, a.categorie, "1 article", ""}, 60);
    EXPECT_EQ(fin, "2025-06-15 13:00:00");
    EXPECT_EQ(trouver(calculer(), "prep-perimes")->reportee_jusquau, fin);
    horloge_.avancer_minutes(61);
    r = calculer();
    EXPECT_EQ(trouver(r, "prep-perimes")->reportee_jusquau, std::nullopt);
    EXPECT_FALSE(trouver(r, "prep-perimes")->acquittee);
}

TEST_F(Notifications, PriorityFindingsComeThroughTheReviewSeam) {
    sql("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'secondaire')");
    auto r = reglages();
    std::vector<std::int64_t> lieux;
    r.revue_preparation = [&lieux](base::Connexion&, std::int64_t lieu, const notifications::FaitsFoyer&) {
        lieux.push_back(lieu);
        objets::Recommandation x;
        x.cle = "eau";
        x.niveau = objets::NiveauRecommandation::prioritaire;
        return std::vector<objets::Recommandation>{x, x};
    };
    // Once per place and per run: the seam comes with each run, never kept.
    const auto resultat = calculer_notifications(c_, r);
    EXPECT_EQ(lieux, (std::vector<std::int64_t>{1, 2}));
    calculer_notifications(c_, r);
    EXPECT_EQ(lieux, (std::vector<std::int64_t>{1, 2, 1, 2}));
    const Alerte* a = trouver(resultat, "prep-prioritaires");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "prio:2");
    EXPECT_EQ(a->page, "site");
    EXPECT_EQ(a->onglet, "adresse");
}

TEST_F(Notifications, WaterAtTheRhythmOrFromStoredDaysDuringAnOperation) {
    // 0.96 L left, 7 L drunk over the 7-day window: 0.96 days.
    sql("INSERT INTO stock_articles (id, categorie, nom, quantite, unite) VALUES (1, 'eau', 'Bidon', 0.96, 'L');"
        "INSERT INTO consommations (article_id, le, quantite) VALUES (1, date('now', '-1 days'), 7)");
    auto r = calculer();
    const Alerte* a = trouver(r, "op-eau-critique");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->priorite, P::critique);
    EXPECT_EQ(a->empreinte, "op-eau:crit:1.0");
    EXPECT_EQ(a->valeurs.dump(), R"({"jours":1.0,"rythme":true})");
    EXPECT_EQ(a->mode, M::operations);
    EXPECT_EQ(a->page, "ressources");
    EXPECT_EQ(a->onglet, std::nullopt);
    // The same line lasts 0.96 days at that rhythm: listed as nearly exhausted.
    ASSERT_NE(trouver(r, "op-articles-critiques"), nullptr);
    EXPECT_EQ(trouver(r, "op-articles-critiques")->empreinte, "art:Bidon");

    // Without consumption and without an operation: nothing, however little water.
    sql("DELETE FROM consommations; INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
    EXPECT_EQ(trouver(calculer(), "op-eau-critique"), nullptr);
    // During an operation the stored days serve, not at the rhythm.
    sql("INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', datetime('now'))");
    r = calculer();
    a = trouver(r, "op-eau-critique");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->valeurs.at("rythme"), false);
    EXPECT_TRUE(r.operation_active);
    // No food item from stored days alone.
    EXPECT_EQ(trouver(r, "op-vivres-critique"), nullptr);
}

TEST_F(Notifications, ThresholdIsAtLeastHalfADay) {
    // 0.4 days at the rhythm.
    sql("INSERT INTO stock_articles (id, categorie, nom, quantite, unite) VALUES (1, 'eau', 'Bidon', 0.4, 'L');"
        "INSERT INTO consommations (article_id, le, quantite) VALUES (1, date('now'), 7)");
    auto r = reglages();
    r.autonomie_critique_jours = 0.1;  // held at 0.5
    EXPECT_NE(trouver(calculer(r), "op-eau-critique"), nullptr);
    sql("UPDATE stock_articles SET quantite = 0.6");
    EXPECT_EQ(trouver(calculer(r), "op-eau-critique"), nullptr);
    r.autonomie_critique_jours = 0.7;
    EXPECT_NE(trouver(calculer(r), "op-eau-critique"), nullptr);
}

TEST_F(Notifications, StatusUpdateQuotientHoldsAnAcknowledgementOneCadence) {
    sql("INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', datetime('now'))");
    horloge_.avancer_minutes(119);
    EXPECT_EQ(trouver(calculer(), "op-point-situation"), nullptr);
    horloge_.avancer_minutes(11);  // 130 minutes
    auto r = calculer();
    const Alerte* a = trouver(r, "op-point-situation");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->empreinte, "2025-06-15 12:00:00:1");
    EXPECT_EQ(a->valeurs.at("minutes"), 130);
    EXPECT_EQ(a->valeurs.at("cadence"), 120);
    acquitter_alerte(c_, {a->cle, a->empreinte, a->mode, a->priorite, a->categorie, "Point", ""});
    horloge_.avancer_minutes(109);  // 239
    EXPECT_TRUE(trouver(calculer(), "op-point-situation")->acquittee);
    horloge_.avancer_minutes(1);  // 240
    r = calculer();
    EXPECT_EQ(trouver(r, "op-point-situation")->empreinte, "2025-06-15 12:00:00:2");
    EXPECT_FALSE(trouver(r, "op-point-situation")->acquittee);

    // A logbook entry of the event restarts the count; a cadence of 0 is off.
    sql("INSERT INTO carnet_de_bord (le, categorie, texte, evenement_debut) "
        "VALUES (datetime('now', '-10 minutes'), 'evenement', 'RAS', '2025-06-15 12:00:00')");
    EXPECT_EQ(trouver(calculer(), "op-point-situation"), nullptr);
    auto zero = reglages();
    zero.point_situation_min = 0;
    horloge_.avancer_minutes(500);
    EXPECT_EQ(trouver(calculer(zero), "op-point-situation"), nullptr);
}

TEST_F(Notifications, RemindersShowOnceDueAndWhileTheirModeIsOn) {
    RappelNotification rappel;
    rappel.mode = M::operations;
    rappel.priorite = P::critique;
    rappel.titre = "Relever le niveau";
    rappel.echeance = "2025-06-15 12:00:30";
    rappel.page = "ressources";
    const auto id = enregistrer_rappel(c_, rappel);
    EXPECT_EQ(cles(calculer()), std::vector<std::string>{});
    horloge_.avancer_ms(30'000);
    auto r = calculer();
    // An operation reminder shows while no operation runs.
    ASSERT_EQ(r.alertes.size(), 1u);
    const Alerte& a = r.alertes[0];
    EXPECT_EQ(a.cle, "rappel-" + std::to_string(id));
    EXPECT_EQ(a.code, "rappel-personnalise");
    EXPECT_EQ(a.empreinte, "ech:2025-06-15 12:00:30");
    EXPECT_EQ(a.rappel_id, id);
    EXPECT_EQ(a.echeance, "2025-06-15 12:00:30");
    EXPECT_EQ(a.valeurs.dump(), R"({"titre":"Relever le niveau","detail":"","recurrence":"aucune"})");
    EXPECT_EQ(r.rappels.size(), 1u);

    auto sans_operations = reglages();
    sans_operations.operations = false;
    EXPECT_TRUE(calculer(sans_operations).alertes.empty());
    basculer_rappel(c_, id, false);
    EXPECT_TRUE(calculer().alertes.empty());
}

}  // namespace
}  // namespace tarvik::notifications
