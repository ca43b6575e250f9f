/*
 * Runs the complete preparation review against a household database and checks what it concludes:
 * the findings with their order, level and text, and the reasons that propose each scenario. Two
 * fixtures wrap the review call, one with a fixed clock and injected site, flood and hazard
 * lookups, the other with a clock shared with SQL for date limits. Tests insert rows, run the
 * review, then read the result by finding key. The review also writes task rows, so some tests
 * need a first run before they can tick one. The last test calls the nearest-site and formatting
 * helpers directly.
 */
#include "moteur/preparation/revue.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/expositions.h"
#include "moteur/preparation/regles_lieu.h"
#include "moteur/preparation/regles_provisions.h"
#include "moteur/preparation/verifications_points.h"
#include "tests/kit/garde_et_frais.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/kit.h"

namespace tarvik::preparation {
namespace {

using json = nlohmann::ordered_json;
// Milliseconds in a day: 24 × 3,600 × 1,000.
constexpr std::int64_t jour_ms = 86'400'000;
// Counted in days since 1 January 1970. It must be changed together with the dates in the tests,
// which are placed around this day.
constexpr std::int64_t premier_mars_2025 = 20'148;

class RevuePreparation : public ::testing::Test {
protected:
    // The three optional arguments are the hazard sites, the flood lookup and the other hazards
    // lookup. Leaving one out means there is no data, which is not the same as data that holds
    // nothing.
    BilanPreparation revue(std::int64_t id = 1, const std::optional<std::vector<SiteRisque>>& sites = std::nullopt,
                           const std::optional<RechercheInondation>& inondation = std::nullopt,
                           const std::optional<RechercheInondation>& aleas = std::nullopt) {
        return test::garde_puis_frais(
            c_, [&] { return verifier_preparation(c_, id, sites, inondation, aleas, nullptr, horloge_); },
            [](const BilanPreparation& b) { return bilan_preparation_json(b); });
    }
    // Joins the keys with single spaces and no trailing one, in the order of the review, so one
    // comparison checks presence, absence and sorting.
    static std::string cles(const BilanPreparation& b) {
        std::string s;
        for (const auto& r : b.recommandations) s += (s.empty() ? "" : " ") + r.cle;
        return s;
    }
    // Returns the first finding with that key, or null. The pointer leads into the review passed
    // in, so keep that review in a variable if the finding is used beyond one expression.
    static const Recommandation* trouver(const BilanPreparation& b, std::string_view cle) {
        for (const auto& r : b.recommandations)
            if (r.cle == cle) return &r;
        return nullptr;
    }
    // The stub gives the same zones at every position. It captures its own copy of the list, so it
    // stays valid after the argument is gone.
    static RechercheInondation zones(std::vector<ZoneInondable> liste) {
        return [liste](double, double) -> std::optional<std::vector<ZoneInondable>> { return liste; };
    }

    // One hour into the day rather than midnight, so "today" is 1 March in UTC.
    test::HorlogeFixe horloge_{premier_mars_2025 * jour_ms + 3'600'000};
    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

// Every scenario the national list proposes is retained, so that the
// findings below are the place's own.
constexpr const char* scenarios_nationaux_fr =
    "INSERT INTO habitation_scenarios SELECT 1, value FROM json_each('[\"socle\",\"coupure\",\"tempete\",\"chaleur\","
    "\"tempete-hivernale\",\"industriel\",\"pandemie\",\"conflit\",\"violences-urbaines\"]');";

TEST_F(RevuePreparation, DeclaredFloodNotRetainedIsProposedAndTheSortKeepsRuleOrder) {
    // The place must be inserted before the scenarios, which refer to it by id 1; the two
    // statements are joined in that order.
    c_.executer(std::string("INSERT INTO habitations (id, nom, role, expositions, chauffage_combustion) "
                            "VALUES (1, 'Maison', 'principal', 'inondation', 1);") +
                scenarios_nationaux_fr);
    // The sort goes by level and is stable. The food finding comes from the last group of rules
    // and still climbs to third place, because it is a priority; the position finding is produced
    // first and ends next to last. Within one level, the order is the order of production.
    const auto b = revue();
    // Produced as position (info), scenario-inondation (conseille), refuge
    // and entretien-chauffage (prioritaire), ramonage-foyer (conseille),
    // then the household and plan rules, then the supply rules.
    EXPECT_EQ(cles(b),
              "refuge entretien-chauffage nourriture scenario-inondation ramonage-foyer membres plan-contact-hors-zone "
              "plan-rendez-vous plan-base-arriere plans-crise trousse energie position hygiene");
    // A proposed scenario has no document as its source; its reason is kept in structured form
    // under "valeurs", next to the sentence made from it.
    const auto* s = trouver(b, "scenario-inondation");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(objets::recommandation_en_json(*s).dump(),
              R"({"cle":"scenario-inondation","theme":"lieu","niveau":"conseille","texte":"Scénario « Inondation » à )"
              R"(préparer. Déclaré : zone inondable.","source":null,"action":{"genre":"scenario","scenario":"inondation"},)"
              R"("valeurs":{"titre":"Inondation","motif":{"cle":"declare","valeurs":{"exposition":"inondation",)"
              R"("libelle":"Zone inondable"}}}})");
    EXPECT_EQ(trouver(b, "entretien-chauffage")->action->genre, objets::ActionRecommandation::Genre::checklist);
    // The review lists scenarios whether or not they are retained: the flood one below is proposed
    // but not active, with no task counted.
    EXPECT_EQ(b.scenarios.size(), 19u);
    EXPECT_EQ(bilan_scenario_json(b.scenarios[2]).dump(),
              R"({"scenario":{"id":"inondation","titre":"Inondation","resume":"Crue, ruissellement ou submersion."},)"
              R"("actif":false,"propose":true,"raisons":["Déclaré : zone inondable"],"motifs":[{"cle":"declare",)"
              R"("valeurs":{"exposition":"inondation","libelle":"Zone inondable"}}],"faites":0,"total":0})");
    EXPECT_EQ(bilan_scenario_json(b.scenarios[1]).dump().find(R"("motifs":[{"cle":"partout"}])") != std::string::npos,
              true)
        << "a motif without figures has no valeurs";

    // Ticking the refuge task and retaining the scenario silence both.
    c_.executer("INSERT INTO habitation_scenarios VALUES (1, 'inondation');");
    // The review creates the task rows of a retained scenario, so it has to run once here. Without
    // this call the update below would find no row to tick and the refuge finding would stay.
    revue();
    c_.executer("UPDATE taches SET fait_le = '2025-01-01' WHERE scenario = 'inondation' AND cle = 'refuge';");
    EXPECT_EQ(cles(revue()), "entretien-chauffage nourriture ramonage-foyer membres plan-contact-hors-zone "
                             "plan-rendez-vous plan-base-arriere plans-crise trousse energie position hygiene");
}

TEST_F(RevuePreparation, AnUnknownPlaceFailsAndWritesNothing) {
    // The place is looked up before the task rows are written. The empty table below would reveal
    // the opposite order.
    EXPECT_EQ(test::message_de([&] { revue(7); }), "Lieu d'habitation introuvable.");
    auto r = c_.preparer("SELECT count(*) FROM taches");
    r.pas();
    EXPECT_EQ(r.entier(0), 0);
}

// A latitude without a longitude allows no distance at all: the user is
// told to complete the position.
TEST_F(RevuePreparation, APositionWithoutLongitudeAsksForTheLocation) {
    c_.executer("INSERT INTO habitations (id, nom, role, lat) VALUES (1, 'Maison', 'principal', 45.0);");
    const std::vector<SiteRisque> sites{{"Alpha", "nucleaire", 4.0, 45.0, 20.0, true}};
    // The stub reports a flood zone at any position and the plant lies on the same latitude as the
    // place, so a review that filled in a missing longitude could show up in one of the two flags.
    const auto b = revue(1, sites, zones({{"debordement", "Loire", "FRL_TRI_TOURS", "Tours"}}));
    EXPECT_FALSE(b.centrale);
    EXPECT_FALSE(b.inondation_carte);
    EXPECT_NE(trouver(b, "position"), nullptr);
}

// Runs one shared house through different territories, members and water stocks, and looks at one
// finding per case. Other findings may appear without failing the test.
TEST_F(RevuePreparation, WaterChimneyAndKeysPerTerritory) {
    struct Cas {
        const char* territoire;
        const char* membres;
        double litres;
        std::string cle;  // the finding looked at
        std::string attendu;  // its text, or "" when it must be absent
    };
    const std::string deux = "('Anne', 'adulte'), ('Marc', 'adulte')";
    // France asks for 6 L per person, so two people need 12: 11.5 L is short and 12 L is enough.
    // The United States asks for 3 gallons, about 11.36 L: 11.3 L is short although both amounts
    // are displayed as 3 gal (11 L), which shows that the comparison uses the unrounded value. The
    // United Kingdom asks for 3 × 3 = 9 L. An animal alone needs no water in this count, so Rex
    // gives no finding even with an empty stock.
    const Cas cas[] = {
        {"fr", "('Anne', 'adulte'), ('Marc', 'adulte')", 11.5, "eau",
         "Eau : 11,5 L en stock pour 2 personne(s), il en faut au moins 12 (6 L par personne)."},
        {"fr", "('Anne', 'adulte'), ('Marc', 'adulte')", 12, "eau", ""},
        {"fr", "('Rex', 'animal')", 0, "eau", ""},
        {"us", "('Ann', 'adulte')", 11.3, "eau",
         "Water: 3 gal (11 L) in storage for 1 person(s); store at least 3 gal (11 L) (1 gallon per person per "
         "day for 3 days, and a 2-week supply if possible)."},
        {"us", "('Ann', 'adulte')", 12, "eau", ""},
        {"uk", "('Ann', 'adulte')", 0, "eau",
         "Water: none in storage for 1 person(s); keep at least 9 L (3 litres per person per day for 3 days)."},
        {"fr", "('Anne', 'adulte')", 12, "ramonage",
         "Prochain ramonage à faire avant le 07/03/2025 (dernier le 07/03/2024) : prenez rendez-vous avec un ramoneur."},
        {"uk", "('Ann', 'adulte')", 12, "ramonage",
         "Next chimney sweep due by 07/03/2025 (last swept 07/03/2024): book a chimney sweep."},
        {"us", "('Ann', 'adulte')", 12, "ramonage",
         "Next chimney sweep due by 03/07/2025 (last swept 03/07/2024): book a chimney sweep."},
        {"fr", "('Anne', 'adulte')", 12, "sacs",
         "Aucun sac d'évacuation pour Anne : préparez un sac par personne, rangé où l'on peut le saisir vite, près de "
         "la porte d'entrée par exemple."},
        {"us", "('Ann', 'adulte')", 12, "hygiene",
         "Nothing in the hygiene category: soap, hand sanitizer, masks, and other personal hygiene items."},
        {"uk", "('Ann', 'adulte')", 12, "extincteur",
         "No fire extinguisher in any room: keep one within reach, near the kitchen."},
        {"fr", "('Anne', 'adulte')", 12, "detecteur-fumee-niveaux", ""},
        {"us", "('Ann', 'adulte')", 12, "detecteur-fumee-niveaux",
         "A smoke alarm is installed, but not on every level: install one on every level of your home."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.territoire) + " " + k.cle + " " + std::to_string(k.litres));
        // The cases share one database, so each starts by clearing the tables it fills. The place
        // can then take id 1 again, which the review asks for.
        c_.executer("DELETE FROM habitations; DELETE FROM membres; DELETE FROM stock_articles;");
        foyer::ecrire_reglage(c_, "territoire", k.territoire);
        c_.executer(std::string("INSERT INTO membres (prenom, categorie) VALUES ") + k.membres + ";");
        // This house serves several cases at once. The sweep of 7 March 2024 falls due six days
        // after today, and the cellar has no smoke alarm while the living room has one, which the
        // American rule reports and the French one does not.
        c_.executer(
            "INSERT INTO habitations (id, nom, role, chauffage_combustion, foyer_chauffage, ramonage_le, pieces) VALUES "
            "(1, 'Maison', 'principal', 1, 'ferme', '2024-03-07', "
            "'[{\"niveau\":-1,\"usage\":\"cave\",\"uid\":\"c\",\"equipements\":[]},"
            "{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"equipements\":[\"detecteur-fumee\"]}]');");
        // The quantity is bound as a number rather than pasted into the SQL text. A row is
        // inserted even for 0 L, and the British text still says that there is none.
        auto r = c_.preparer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Eau', ?1, 'L')");
        r.lier(1, k.litres).pas();
        const auto b = revue();
        const auto* trouve = trouver(b, k.cle);
        // An empty expected text means that the finding must be absent. On failure the full list
        // of keys is printed, to show what was produced instead.
        if (k.attendu.empty()) {
            EXPECT_EQ(trouve, nullptr) << cles(b);
        } else {
            ASSERT_NE(trouve, nullptr) << cles(b);
            EXPECT_EQ(trouve->texte, k.attendu);
        }
    }
    // The last case: the basement level is the one without an alarm.
    EXPECT_EQ(trouver(revue(), "detecteur-fumee-niveaux")->valeurs.dump(), R"({"niveaux":[-1]})");
    // The 12 L of the last case are still in stock and exceed the 11.36 L needed.
    EXPECT_EQ(trouver(revue(), "eau"), nullptr);
}

TEST_F(RevuePreparation, UsStateWildfireAndIodineExposures) {
    foyer::ecrire_reglage(c_, "territoire", "us");
    // The state code is accepted in lower case and with spaces around it; the expected reasons
    // name California.
    foyer::ecrire_reglage(c_, "etat", " ca ");
    c_.executer("INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Home', 'principal', 38.0, -122.0);");
    // A plant without a name is described by its kind alone. It lies 0.1 degree of latitude away,
    // about 11.1 km or 6.9 miles, which is inside the 10-mile zone.
    const std::vector<SiteRisque> sites{{"", "nucleaire", -122.0, 38.1, std::nullopt, false}};
    // Two wildfire levels are returned for the same point and the reasons keep the higher one.
    // These zones go in as the last argument, the hazards lookup; the flood lookup is left out.
    const auto b = revue(1, sites, std::nullopt,
                         zones({{"feu-foret", "modere", "", ""}, {"feu-foret", "eleve", "", ""},
                                {"seisme", "inconnu", "", ""}}));
    // Keeps the reasons drawn from the state, the map and the plant, and drops the others, such as
    // those that apply everywhere. The lines follow the order of the scenarios, and within one
    // scenario the map comes before the state.
    std::string raisons;
    for (const auto& s : b.scenarios)
        for (const auto& r : s.raisons)
            if (r.starts_with("California") || r.starts_with("From the map") || r.starts_with("Nuclear"))
                raisons += std::string(s.scenario->id) + ": " + r + "\n";
    EXPECT_EQ(raisons,
              "feu-foret: From the map: high wildfire hazard potential (USFS)\n"
              "seisme: From the map: moderate seismic hazard (USGS, 2% probability in 50 years)\n"
              "seisme: California: among the states most exposed to this hazard (Guide 12)\n"
              "tsunami: California: among the states most exposed to this hazard (Guide 22)\n"
              "volcan: California: among the states most exposed to this hazard (Guide 38)\n"
              "nucleaire: Nuclear power plant, 6.9 mi (11 km) away: inside the 10-mile (16 km) emergency planning "
              "zone, where states may plan for potassium iodide (NRC)\n");
    EXPECT_NE(trouver(b, "iode"), nullptr);
    EXPECT_NE(trouver(b, "debroussaillement"), nullptr);
    EXPECT_EQ(trouver(b, "iode")->niveau, objets::NiveauRecommandation::conseille);

    // Iodine tablets in the stocks, matched as a word: no finding.
    c_.executer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('medicaments', 'KI tablets', 1, 'u');");
    // The iodine rule needs just the sites, so the hazards lookup is not passed again.
    EXPECT_EQ(trouver(revue(1, sites), "iode"), nullptr);
}

// Flood zones found on the map expose the place on their own; causes are
// kept once, and France adds the coastal-flooding twin.
TEST_F(RevuePreparation, MapFloodZonesExposeThePlaceOnTheirOwn) {
    // Both articles are stored below ground, but one has a quantity of 0, which prepares the count
    // of stored supplies further down.
    c_.executer("INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Maison', 'principal', 47.4, 0.7);"
                "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement) VALUES "
                "('eau', 'Bidons', 12, 'L', 'Sous-sol'), ('nourriture', 'Conserves', 0, 'u', 'cave');");
    // The first two zones are identical, to check that a cause is not named twice. The third feeds
    // two scenarios in France: it is one of the causes of the flood scenario and the whole reason
    // for the coastal one.
    const auto carte = zones({{"debordement", "Loire", "FRL_TRI_TOURS", "Tours"},
                              {"debordement", "Loire", "FRL_TRI_TOURS", "Tours"},
                              {"submersion", "", "FRL_TRI_LITTORAL", "Littoral"}});
    // Picks the reasons that come from the map, in either language, with the scenario they
    // support.
    const auto raisons_carte = [](const BilanPreparation& b) {
        std::string s;
        for (const auto& sc : b.scenarios)
            for (const auto& r : sc.raisons)
                if (r.starts_with("D'après la carte") || r.starts_with("From the map"))
                    s += std::string(sc.scenario->id) + ": " + r + "\n";
        return s;
    };
    // No exposure is declared for this place, so the flood findings that follow can come from
    // nothing but the map.
    auto b = revue(1, std::vector<SiteRisque>{}, carte);
    EXPECT_TRUE(b.inondation_carte);
    EXPECT_EQ(raisons_carte(b),
              "inondation: D'après la carte : zone inondable par débordement de cours d'eau (Loire), submersion "
              "marine, territoire à risque important « Tours » (Géorisques, scénario moyen)\n"
              "submersion: D'après la carte : zone de submersion marine, territoire à risque important « Littoral » "
              "(Géorisques, scénario moyen)\n");
    ASSERT_NE(trouver(b, "refuge"), nullptr);
    // Only the row with a quantity counts as stored in the basement.
    ASSERT_NE(trouver(b, "reserves-sous-sol"), nullptr);
    EXPECT_EQ(trouver(b, "reserves-sous-sol")->valeurs.dump(), R"({"n":1})");
    // An empty list of hazard sites is data all the same: no site near, nothing to ask.
    EXPECT_TRUE(b.donnees_risques);
    EXPECT_FALSE(b.centrale);
    EXPECT_FALSE(b.seveso);
    EXPECT_EQ(trouver(b, "sites-risques"), nullptr);

    // Declared as well: the summary shows both reasons.
    c_.executer("UPDATE habitations SET expositions = 'inondation';");
    b = revue(1, std::vector<SiteRisque>{}, carte);
    std::string raisons;
    for (const auto& sc : b.scenarios)
        if (std::string(sc.scenario->id) == "inondation") raisons = std::to_string(sc.raisons.size());
    // The declared reason does not replace the one from the map: both are counted.
    EXPECT_EQ(raisons, "2");

    // The declared exposure is removed again, so the British review also relies on the map alone.
    // Its text names neither the territories nor the French data source, and there is no separate
    // coastal scenario.
    foyer::ecrire_reglage(c_, "territoire", "uk");
    c_.executer("UPDATE habitations SET expositions = '';");
    b = revue(1, std::vector<SiteRisque>{}, carte);
    EXPECT_EQ(raisons_carte(b), "inondation: From the map: flood zone (river flooding (Loire), coastal flooding)\n");
    ASSERT_NE(trouver(b, "refuge"), nullptr);
    EXPECT_EQ(trouver(b, "refuge")->texte,
              "Flood zone with no refuge upstairs: plan where you could move people, pets and valuables, ideally a "
              "room upstairs with a window that could be an escape route.");
}

// The place rules at their boundaries. Today is 2025-03-01, for the
// engine and for SQL alike.
class ReglesLieuRevue : public ::testing::Test {
protected:
    BilanPreparation revue(const std::optional<std::vector<SiteRisque>>& sites = std::nullopt) {
        return test::garde_puis_frais(
            c_, [&] { return verifier_preparation(c_, 1, sites, std::nullopt, std::nullopt, nullptr, horloge_); },
            [](const BilanPreparation& b) { return bilan_preparation_json(b); });
    }
    // The first fixture fixes the engine's clock; here the review compares some dates inside SQL
    // too, so both must read the same time.
    test::HorlogeSql horloge_{"2025-03-01 01:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

TEST_F(ReglesLieuRevue, FindingsAtTheirBoundaries) {
    // A case is one row for the place and one finding to look at. An empty level means that the
    // finding must be absent, whatever the text says.
    struct Cas {
        const char* territoire;
        const char* lieu;  // the columns after (id, nom, role), as SQL values
        const char* cle;
        const char* niveau;  // "" when the finding must be absent
        const char* texte;   // checked when not empty
    };
    // The values in each case follow this order of columns. Adding a column means adding a value
    // to every case.
    constexpr const char* colonnes = "chauffage_combustion, foyer_chauffage, ramonage_le, chaudiere, "
                                     "entretien_chaudiere_le, logement, etage";
    // A sweep is due one year after the last, and the reminder opens 30 days ahead: 31 March is 30
    // days away and is reported, 1 April is 31 days away and is not. A due date of 28 February is
    // yesterday, hence overdue and a priority. The hearth type is compared exactly, so "Ouvert"
    // with a capital brings neither the missing-date finding nor the one about the hearth. A
    // boiler without a date gets its own key. The lift advice needs a flat and an upper floor, not
    // one of the two.
    const Cas cas[] = {
        {"fr", "1, 'ferme', '2024-03-31', '', NULL, 'maison', 0", "ramonage", "conseille",
         "Prochain ramonage à faire avant le 31/03/2025 (dernier le 31/03/2024) : prenez rendez-vous avec un ramoneur."},
        {"fr", "1, 'ferme', '2024-04-01', '', NULL, 'maison', 0", "ramonage", "", ""},
        {"fr", "1, 'ouvert', '2024-02-28', '', NULL, 'maison', 0", "ramonage", "prioritaire",
         "Ramonage en retard depuis le 28/02/2025 (dernier le 28/02/2024) : faites ramoner le conduit, puis notez la "
         "nouvelle date."},
        {"us", "1, 'ouvert', '2024-02-28', '', NULL, 'maison', 0", "ramonage", "prioritaire",
         "Chimney sweep overdue since 02/28/2025 (last swept 02/28/2024): have the chimney swept, then enter the new "
         "date."},
        {"fr", "1, 'Ouvert', NULL, '', NULL, 'maison', 0", "ramonage-date", "", ""},
        {"fr", "1, 'Ouvert', NULL, '', NULL, 'maison', 0", "ramonage-foyer", "", ""},
        {"uk", "1, 'ouvert', NULL, '', NULL, 'maison', 0", "ramonage-date", "conseille",
         "Open fire: no date for the last chimney sweep. Have the chimney swept every year, before winter, and enter "
         "the date so that Tarvik reminds you of the next one."},
        {"fr", "0, '', NULL, 'gaz', NULL, 'maison', 0", "chaudiere-date", "conseille",
         "Chaudière : date du dernier entretien non renseignée. Faites-la entretenir par un professionnel chaque "
         "année, avant l'hiver, et notez la date pour que Tarvik vous rappelle le suivant."},
        {"fr", "0, '', NULL, 'gaz', NULL, 'maison', 0", "chaudiere", "", ""},
        {"uk", "0, '', NULL, 'gaz', '2024-03-15', 'maison', 0", "chaudiere", "conseille",
         "Next boiler service due by 15/03/2025 (last serviced 15/03/2024): book a heating engineer."},
        {"fr", "0, '', NULL, '', NULL, 'appartement', 0", "ascenseur", "", ""},
        {"fr", "0, '', NULL, '', NULL, 'maison', 3", "ascenseur", "", ""},
        {"fr", "0, '', NULL, '', NULL, 'appartement', 2", "ascenseur", "info",
         "Appartement au 2e étage : en cas d'alerte, prenez l'escalier, jamais l'ascenseur."},
        {"us", "0, '', NULL, '', NULL, 'appartement', 2", "ascenseur", "info",
         "Apartment on floor 2: in an emergency, take the stairs, never the elevator."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.territoire) + " " + k.lieu + " " + k.cle);
        // Each case replaces the place and keeps id 1. The pointer taken below leads into the
        // review of this turn and is not used after it.
        c_.executer("DELETE FROM habitations;");
        foyer::ecrire_reglage(c_, "territoire", k.territoire);
        c_.executer(std::string("INSERT INTO habitations (id, nom, role, ") + colonnes + ") VALUES (1, 'Maison', "
                    "'principal', " + k.lieu + ");");
        const auto b = revue();
        const Recommandation* r = nullptr;
        for (const auto& x : b.recommandations)
            if (x.cle == k.cle) r = &x;
        // Tests the first character, so the empty string is what marks an absent finding.
        if (!*k.niveau) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(objets::recommandation_en_json(*r)["niveau"], k.niveau);
        if (*k.texte) {
            EXPECT_EQ(r->texte, k.texte);
        }
    }
}

TEST_F(ReglesLieuRevue, ExpiringObjectsAtticAlarmsAndIndustrialSites) {
    // Four torches surround the limits: one expires today, one in 30 days, one in 31 days, and one
    // expired yesterday. The doubled quote in the first name is SQL's way of writing an
    // apostrophe. The upper room is marked as an attic and has no alarm.
    c_.executer(
        "INSERT INTO habitations (id, nom, role, lat, lon, pieces) VALUES (1, 'Maison', 'principal', 45.0, 4.0, "
        "'[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"nom\":\"Séjour\",\"equipements\":[\"detecteur-fumee\"]},"
        "{\"niveau\":1,\"usage\":\"chambre\",\"uid\":\"g\",\"nom\":\"Grenier\",\"combles\":true,\"equipements\":[]}]');"
        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, peremption) VALUES "
        "(1, 's', 'lampe-torche', 'Aujourd''hui', '2025-03-01'), (1, 's', 'lampe-torche', 'Trente', '2025-03-31'),"
        "(1, 's', 'lampe-torche', 'Trente et un', '2025-04-01'), (1, 's', 'lampe-torche', 'Hier', '2025-02-28');");
    const auto trouver = [](const BilanPreparation& b, std::string_view cle) -> const Recommandation* {
        for (const auto& r : b.recommandations)
            if (r.cle == cle) return &r;
        return nullptr;
    };
    // 0.0899 degree of latitude is 9.997 km, 0.0909 is 10.108 km.
    const std::vector<SiteRisque> proche{{"Chimie", "seveso", 4.0, 45.0899, std::nullopt, false}};
    // The sites differ from each other by about 100 metres, on either side of the 10 km limit of
    // the alert finding.
    const std::vector<SiteRisque> loin{{"Chimie", "seveso", 4.0, 45.0909, std::nullopt, false}};
    auto b = revue(proche);
    EXPECT_EQ(trouver(b, "detecteur-fumee-niveaux"), nullptr) << "an attic is never asked for an alarm";
    ASSERT_NE(trouver(b, "objets-peremptions"), nullptr);
    // Today and day 30 both count as soon to expire: an object is still good on its expiry date.
    // Day 31 is too far ahead, and yesterday's torch belongs to the expired finding.
    EXPECT_EQ(trouver(b, "objets-peremptions")->valeurs["n"], 2);
    EXPECT_TRUE(trouver(b, "objets-peremptions")->texte.starts_with("2 objet(s) du logement arrivent"));
    EXPECT_EQ(trouver(b, "objets-peremptions")->valeurs["objets"][1]["nom"], "Trente");
    ASSERT_NE(trouver(b, "objets-perimes"), nullptr);
    EXPECT_EQ(trouver(b, "objets-perimes")->texte,
              "1 objet(s) du logement ont dépassé la date de péremption notée : remplacez-les ou faites-les réviser, "
              "puis notez la nouvelle date.");
    EXPECT_EQ(trouver(b, "objets-perimes")->niveau, objets::NiveauRecommandation::conseille);
    ASSERT_NE(trouver(b, "alerte-seveso"), nullptr);
    // The distance is rounded for display: 9.997 km is shown as 10 km.
    EXPECT_EQ(trouver(b, "alerte-seveso")->texte,
              "Site Seveso « Chimie » à 10 km : demandez en mairie comment la population est alertée (sirènes, "
              "automate d'appel) et faites-y inscrire votre numéro.");

    b = revue(loin);
    EXPECT_EQ(trouver(b, "alerte-seveso"), nullptr);
    // The 10 km limit belongs to the finding, not to the search for the nearest site, so the
    // farther site still appears in the review.
    ASSERT_TRUE(b.seveso) << "the site is still reported";

    // An expired safety item makes the finding a priority; an object in no
    // known room shows the room's uid.
    c_.executer("INSERT INTO objets (habitation_id, piece_uid, genre, nom, peremption) VALUES "
                "(1, 's', 'extincteur', 'Cuisine', '2024-12-31'), (1, 'x', 'piles', 'Ailleurs', '2025-01-02');");
    // One expired extinguisher raises the level of the whole finding, which otherwise stays a
    // recommendation. The objects are listed in the order they were inserted and not by date: the
    // torch of February comes before the extinguisher of December.
    b = revue(loin);
    EXPECT_EQ(trouver(b, "objets-perimes")->niveau, objets::NiveauRecommandation::prioritaire);
    EXPECT_EQ(trouver(b, "objets-perimes")->valeurs.dump(),
              R"({"n":3,"objets":[{"genre":"lampe-torche","nom":"Hier","piece":"Séjour"},)"
              R"({"genre":"extincteur","nom":"Cuisine","piece":"Séjour"},{"genre":"piles","nom":"Ailleurs","piece":"x"}]})");
}

// A bag verified on day D is due from day D + 182; a check date SQLite
// cannot read proves nothing and is due too, in the review as on the board.
TEST_F(ReglesLieuRevue, BagChecksFallDueAfterHalfAYear) {
    // Each member has at least one bag article, so the question is the check and not the missing
    // bag. Rex's only article is not present and his bag still counts; having no check date makes
    // it due.
    c_.executer("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
                "INSERT INTO membres (id, prenom, categorie, sac_verifie_le) VALUES "
                "(1, 'Anne', 'adulte', '2024-08-31'), (2, 'Marc', 'adulte', '2024-09-01'), "
                "(3, 'Lou', 'enfant', 'hier'), (4, 'Rex', 'animal', NULL);"
                "INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Eau', 1), (2, 'Eau', 1), "
                "(3, 'Eau', 1), (4, 'Croquettes', 0);");
    const auto b = revue();
    const Recommandation* r = nullptr;
    for (const auto& x : b.recommandations)
        if (x.cle == "sacs-verification") r = &x;
    // Marc is the counter-example: 1 September plus 182 days is 2 March, one day after today, so
    // his name is missing from the text.
    ASSERT_NE(r, nullptr);
    // 2024-08-31 + 182 days is 2025-03-01: due an hour into the day.
    EXPECT_EQ(r->texte, "Sacs à vérifier (deux fois par an) : Anne, Lou, Rex. Contrôlez les dates de péremption et "
                        "changez les piles.");
}

TEST(ExpositionsRevue, NearestSitesNumbersWordsAndDates) {
    // The nearer site is outside its radius, the farther one inside its own.
    const std::vector<SiteRisque> sites{
        {"Proche", "nucleaire", 4.0, 45.05, 2.0, false},
        {"Loin", "nucleaire", 4.0, 45.1, 20.0, true},
        {"Usine", "seveso", 4.0, 45.3, std::nullopt, false},
        {"Autre", "industriel", 4.0, 45.3, std::nullopt, false},
    };
    // The position is passed longitude first, then latitude, then a default radius. A site's own
    // radius takes precedence: the nearer plant is about 5.6 km away with a radius of 2 and is
    // outside, although the default of 20 would include it. The farther one is about 11.1 km away
    // with a radius of 20, and being inside puts it ahead of the nearer one.
    auto p = sites_les_plus_proches(sites, 4.0, 45.0, 20.0);
    ASSERT_TRUE(p.centrale && p.seveso);
    EXPECT_EQ(p.centrale->nom, "Loin");
    EXPECT_TRUE(p.centrale->dans_le_rayon);
    EXPECT_EQ(p.seveso->nom, "Usine") << "the first listed wins a tie";
    // With no site inside its radius, the nearest is still returned and flagged as outside.
    p = sites_les_plus_proches({sites[0]}, 4.0, 45.0, 20.0);
    EXPECT_EQ(p.centrale->nom, "Proche");
    EXPECT_FALSE(p.centrale->dans_le_rayon);
    // Exactly at the radius counts as inside.
    const double d = distance_haversine_km(4.0, 45.0, 4.0, 45.05);
    // The default radius is 0 here, so the site's own radius alone can make it count as inside.
    EXPECT_TRUE(sites_les_plus_proches({{"R", "nucleaire", 4.0, 45.05, d, false}}, 4.0, 45.0, 0).centrale->dans_le_rayon);

    // One decimal at most, with a comma, and no decimal when it would be zero: 10.04 rounds to
    // 10.0 and is shown as "10". The value 0.25 is stored exactly in binary, so it is a true tie
    // and goes to the even digit.
    EXPECT_EQ(nombre_fr(2.5), "2,5");
    EXPECT_EQ(nombre_fr(3.0), "3");
    EXPECT_EQ(nombre_fr(10.04), "10");
    EXPECT_EQ(nombre_fr(0.25), "0,2") << "ties to even on the stored value";

    // The same matching rules as for supply names: a whole word with an optional plural, case
    // ignored, accents kept. "kit" must not count as "ki", or any emergency kit in stock would
    // pass for iodine tablets.
    EXPECT_TRUE(correspond_aux_mots("Croquettes chat", {"croquette"}));
    EXPECT_FALSE(correspond_aux_mots("chaton", {"chat"}));
    EXPECT_TRUE(correspond_aux_mots("Pâtée", {"pâtée"}));
    EXPECT_FALSE(correspond_aux_mots("patee", {"pâtée"}));
    EXPECT_TRUE(correspond_aux_mots("Comprimés KI", {"ki"}));
    EXPECT_FALSE(correspond_aux_mots("kit", {"ki"}));
    EXPECT_TRUE(correspond_aux_mots("Cave/Sous-sol", {"sous-sol"}));
    EXPECT_TRUE(correspond_aux_mots("Lait EN POUDRE", {"en poudre"}));
    EXPECT_FALSE(correspond_aux_mots("!!", {"!!"}));
    EXPECT_FALSE(correspond_aux_mots("! !", {"! !"}));  // a pattern with a space still needs a word
    EXPECT_TRUE(correspond_aux_mots("2 SACS CROQUETTES", {"chien", "croquette"}));
    EXPECT_FALSE(correspond_aux_mots("croquettesx", {"croquette"}));

    // Day first in France, month first in the United States. A date that is not written with
    // two-digit months and days is returned unchanged instead of being reformatted.
    EXPECT_EQ(date_affichee(foyer::Territoire::france, "2025-03-07"), "07/03/2025");
    EXPECT_EQ(date_affichee(foyer::Territoire::etats_unis, "2025-03-07"), "03/07/2025");
    EXPECT_EQ(date_affichee(foyer::Territoire::royaume_uni, "2025-3-7"), "2025-3-7");
}

}  // namespace
}  // namespace tarvik::preparation
