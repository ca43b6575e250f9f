/*
 * Sends logbook commands as JSON through the command bench, then checks both the reply and what
 * reached the tables. Each test gets a fresh fixture: its own household state, a bench that has
 * this state registered, and an SQL clock pinned at noon UTC on 1 May 2024, which makes default
 * times predictable. Local entries go in through the commands and those of another device through
 * ligne_distante; stored values are read back with plain SQL on the same connection.
 */
#include <gtest/gtest.h>

#include "app/commandes/langue.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/carnet/carnet_kit.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/horloge_sql.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

class CommandesCarnet : public ::testing::Test {
protected:
    // The members declared further down are already built when this body runs, so the bench can
    // take a share of the opened household here.
    CommandesCarnet() { banc.etats.enregistrer(foyer); }
    // The interface language outlives a test, since it is set through a free function. Restoring
    // French here also covers a test that stops early at an ASSERT while in English.
    ~CommandesCarnet() override { regler_langue_interface(Langue::francais); }

    // Reads the first column of the first row. NULL and "no row" give different marks, so an
    // expectation of NULL cannot be met by a row that is missing.
    std::string val(const std::string& sql) {
        auto r = foyer->connexion.preparer(sql);
        return r.pas() ? (r.est_nul(0) ? "∅" : r.texte(0)) : "<aucune ligne>";
    }
    // Fields given in champs replace the defaults, and a null stays in the object as an explicit
    // null. So {"le", nullptr} sends a null le, while leaving le out sends none.
    json entree(json champs) {
        json e = {{"categorie", "sante"}, {"texte", "note"}};
        e.update(champs);
        return e;
    }
    test::Reponse enregistrer(json champs) { return banc.appeler("enregistrer_entree_carnet", {{"entree", entree(champs)}}); }
    // Dereferences the result without a check, so use it where the command is expected to succeed;
    // for a refusal, call the bench and read erreur.
    json lister(json filtre = json::object()) { return *banc.appeler("entrees_carnet", {{"filtre", filtre}}).resultat; }
    void ligne_distante(const std::string& valeurs) { test::ligne_distante(foyer->connexion, valeurs); }

    tarvik::test::HorlogeSql horloge{"2024-05-01 12:00:00"};
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandesCarnet, RefusalsComeInOrderInBothLanguagesAndWriteNothing) {
    struct Cas {
        json champs;
        const char* francais;
        const char* anglais;
    };
    // Each row is laid over a valid entry, so just the named fields are at fault. Category keys
    // match exactly: a capital, an accent or a leading space is enough to be refused, and a line
    // break is shown as U+FFFD in the message. A null lon counts as missing, like an absent one.
    const Cas cas[] = {
        {{{"categorie", "Sante"}}, "Catégorie inconnue : Sante", "Unknown category: Sante"},
        {{{"categorie", "santé"}}, "Catégorie inconnue : santé", "Unknown category: santé"},
        {{{"categorie", " sante"}}, "Catégorie inconnue :  sante", "Unknown category:  sante"},
        {{{"categorie", "sa\nnte"}}, "Catégorie inconnue : sa\uFFFDnte", "Unknown category: sa\uFFFDnte"},
        // Category first, even when the text is blank too.
        {{{"categorie", "Meteo"}, {"texte", "  "}}, "Catégorie inconnue : Meteo", "Unknown category: Meteo"},
        {{{"texte", " \u00a0\n\u3000"}}, "L'entrée est vide.", "The entry is empty."},
        {{{"lat", 90.5}, {"lon", 2}}, "Position hors des limites : 90.5, 2", "Position out of range: 90.5, 2"},
        {{{"lat", 10}, {"lon", -180.25}}, "Position hors des limites : 10, -180.25", "Position out of range: 10, -180.25"},
        {{{"lat", 48.8}, {"lon", nullptr}}, "Indiquez la latitude et la longitude.", "Enter both latitude and longitude."},
        {{{"lon", 2.0}}, "Indiquez la latitude et la longitude.", "Enter both latitude and longitude."},
        // Position before time.
        {{{"lat", 95}, {"lon", 0}, {"le", "nope"}}, "Position hors des limites : 95, 0", "Position out of range: 95, 0"},
        {{{"le", " 2024-13-01 10:00:00 "}}, "Heure invalide : 2024-13-01 10:00:00", "Invalid time: 2024-13-01 10:00:00"},
        {{{"le", "demain"}}, "Heure invalide : demain", "Invalid time: demain"},
    };
    for (const auto langue : {Langue::francais, Langue::anglais}) {
        regler_langue_interface(langue);
        for (const auto& c : cas) {
            const auto r = enregistrer(c.champs);
            EXPECT_EQ(r.erreur, langue == Langue::francais ? c.francais : c.anglais) << c.champs.dump();
        }
    }
    // Looked at once after the 26 refusals (13 cases in two languages). The journal must be empty
    // too, otherwise a refused entry would still have left a change on record.
    EXPECT_EQ(val("SELECT count(*) FROM carnet_de_bord"), "0");
    EXPECT_EQ(val("SELECT count(*) FROM journal"), "0");
}

TEST_F(CommandesCarnet, MalformedRecordsAreRefusedByTheCommandLayer) {
    // Wrong types, a null author, an incident without its debut, missing keys and a bare string
    // instead of an object. Just the presence of an error is checked here, not its wording.
    const json mauvais[] = {
        {{"entree", entree({{"lat", "48.8"}, {"lon", 2}})}},
        {{"entree", entree({{"auteur", nullptr}})}},
        {{"entree", entree({{"evenement", {{"scenario", "x"}, {"titre", "y"}}}})}},
        {{"entree", json{{"texte", "sans catégorie"}}}},
        {{"entree", "texte"}},
        json::object(),
    };
    for (const auto& a : mauvais) {
        const auto r = banc.appeler("enregistrer_entree_carnet", a);
        EXPECT_TRUE(r.erreur) << a.dump();
    }
    // A null recherche is refused, and so is a call without filtre; an empty filter object, as
    // lister() sends by default, is accepted.
    EXPECT_TRUE(banc.appeler("entrees_carnet", {{"filtre", {{"recherche", nullptr}}}}).erreur);
    EXPECT_TRUE(banc.appeler("entrees_carnet", json::object()).erreur);
    EXPECT_EQ(val("SELECT count(*) FROM carnet_de_bord"), "0");
    // A well-formed incident object plays no part.
    EXPECT_EQ(enregistrer({{"evenement", {{"scenario", "x"}, {"titre", "y"}, {"debut", "z"}}}}).texte, "1");
    // NULL because no operation is running: the debut "z" in the request was accepted but not
    // stored.
    EXPECT_EQ(val("SELECT evenement_debut FROM carnet_de_bord"), "∅");
}

TEST_F(CommandesCarnet, TimesAreAlwaysTheDatabasesUtcText) {
    struct Cas {
        json le;
        const char* stocke;
    };
    // An offset is converted to UTC (10:30 at +02:00 becomes 08:30), missing seconds become 00,
    // and a bare number is read as a Julian day, 2460431.5 being midnight on 1 May 2024. The word
    // now, a blank and a null all give the pinned clock's time.
    const Cas cas[] = {
        {"2024-05-01T10:30:00+02:00", "2024-05-01 08:30:00"},
        {"  2024-05-01 10:30  ", "2024-05-01 10:30:00"},
        {"2460431.5", "2024-05-01 00:00:00"},
        {"now", "2024-05-01 12:00:00"},
        {"   ", "2024-05-01 12:00:00"},
        {nullptr, "2024-05-01 12:00:00"},
    };
    for (const auto& c : cas) {
        const auto r = enregistrer({{"le", c.le}});
        // Must stop the test on a refusal, because r.texte is spliced into the next query as the
        // row's id.
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_EQ(val("SELECT le FROM carnet_de_bord WHERE id = " + r.texte), c.stocke) << c.le.dump();
    }
    // The seventh entry, after the six of the table. Latitude 90 and longitude -180 are accepted,
    // so the limits are inclusive, and the Unicode spaces around text and author are trimmed.
    EXPECT_EQ(enregistrer({{"texte", "\u2003 Eau coupée \n"}, {"auteur", " Marie\u00a0"}, {"lat", 90}, {"lon", -180}}).texte,
              "7");
    // Comparing the raw reply pins the field order and the number format: 90 was sent as an
    // integer and comes back as 90.0.
    EXPECT_EQ(banc.appeler("entrees_carnet", {{"filtre", {{"recherche", "COUPEE"}}}}).texte,
              R"([{"id":7,"le":"2024-05-01 12:00:00","categorie":"sante","texte":"Eau coupée","lat":90.0,"lon":-180.0,"auteur":"Marie","evenement":null}])");
}

TEST_F(CommandesCarnet, UpdatesKeepTheIncidentTieAndRefuseAMissingNumber) {
    ASSERT_EQ(banc.appeler("demarrer_operation", {{"scenario", "inondation"}, {"habitationId", nullptr}}).texte, "null");
    // The time given is three hours before the operation starts at 12:00, yet the entry is tied to
    // it: the tie depends on the operation running at creation, not on le.
    const auto id = enregistrer({{"le", "2024-05-01 09:00:00"}}).texte;
    ASSERT_EQ(id, "1");
    ASSERT_EQ(banc.appeler("terminer_operation").texte, "null");

    // The listed le keeps the time; an update never moves the tie.
    auto listee = lister()[0];
    listee["texte"] = "note revue";
    EXPECT_EQ(banc.appeler("enregistrer_entree_carnet", {{"entree", listee}}).texte, "1");
    // The operation has ended by now and the tie still stands. In SQL, joining with a NULL gives
    // NULL, so a lost tie would show up as "∅" instead of this text.
    EXPECT_EQ(val("SELECT le || '|' || texte || '|' || evenement_scenario || '|' || evenement_debut FROM carnet_de_bord"),
              "2024-05-01 09:00:00|note revue|inondation|2024-05-01 12:00:00");
    // Without le the entry moves to now.
    horloge.avancer_minutes(5);
    EXPECT_EQ(enregistrer({{"id", 1}, {"le", nullptr}}).texte, "1");
    EXPECT_EQ(val("SELECT le FROM carnet_de_bord"), "2024-05-01 12:05:00");
    EXPECT_EQ(val("SELECT evenement_debut FROM carnet_de_bord"), "2024-05-01 12:00:00");

    // Kept to show below that an update refused for an unknown id adds nothing to the journal.
    const auto journal = val("SELECT count(*) FROM journal");
    EXPECT_EQ(enregistrer({{"id", 42}}).erreur, "Entrée introuvable : 42");
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(enregistrer({{"id", 42}}).erreur, "Entry not found: 42");
    EXPECT_EQ(val("SELECT count(*) FROM carnet_de_bord"), "1");
    EXPECT_EQ(val("SELECT count(*) FROM journal"), journal);

    // Deleting an id that does not exist succeeds with null, unlike updating one. An id sent as a
    // string is still refused.
    EXPECT_EQ(banc.appeler("supprimer_entree_carnet", {{"id", 42}}).texte, "null");
    EXPECT_EQ(banc.appeler("supprimer_entree_carnet", {{"id", 1}}).texte, "null");
    EXPECT_EQ(val("SELECT count(*) FROM carnet_de_bord"), "0");
    EXPECT_TRUE(banc.appeler("supprimer_entree_carnet", {{"id", "1"}}).erreur);
}

TEST_F(CommandesCarnet, IncidentsComeFromTheOperationAtCreationAndTitlesFollowTheTerritory) {
    EXPECT_EQ(banc.appeler("evenements_carnet").texte, "[]");
    enregistrer({{"le", "2024-05-01 08:00:00"}});  // no operation
    banc.appeler("demarrer_operation", {{"scenario", "inondation"}, {"habitationId", nullptr}});
    for (int i = 0; i < 30; ++i) enregistrer({{"le", "2024-05-01 10:00:00"}});
    // Switching the scenario keeps the start: one incident, the newest entry's copy.
    banc.appeler("demarrer_operation", {{"scenario", "tempete"}, {"habitationId", nullptr}});
    // Its le of 11:00 is later than the 10:00 of the thirty before it, so its scenario, tempete,
    // names the incident they share.
    enregistrer({{"le", "2024-05-01 11:00:00"}});
    banc.appeler("terminer_operation");
    // Entries of another device: an earlier incident, and an unknown scenario.
    ligne_distante("'2024-04-02 10:00:00', 'radio', 'relais', NULL, NULL, 'Jean', 'inondation', '2024-04-02 09:00:00'");
    ligne_distante("'2024-04-03 10:00:00', 'radio', 'autre', NULL, NULL, '', 'secheresse-x', '2024-04-03 09:00:00'");

    // Incidents are listed by start, latest first. A scenario without a known title gets the
    // general word "Évènement".
    EXPECT_EQ(banc.appeler("evenements_carnet").texte,
              R"([{"scenario":"tempete","titre":"Tempête et orages","debut":"2024-05-01 12:00:00"},)"
              R"({"scenario":"secheresse-x","titre":"Évènement","debut":"2024-04-03 09:00:00"},)"
              R"({"scenario":"inondation","titre":"Inondation","debut":"2024-04-02 09:00:00"}])");
    // An empty evenement selects entries outside any incident, here the one from 08:00. A start
    // must match as exact text, so the same time without seconds finds nothing. The counts add up
    // as 1 + 31 + 2 = 34.
    EXPECT_EQ(lister({{"evenement", ""}}).size(), 1u);
    EXPECT_EQ(lister({{"evenement", "2024-05-01 12:00:00"}}).size(), 31u);
    EXPECT_EQ(lister({{"evenement", "2024-05-01 12:00"}}).size(), 0u);
    EXPECT_EQ(lister().size(), 34u);

    // Changes the setting directly in the table and lists the same rows again. The interface is
    // still French, so the English title comes from the territory, and it is worked out at
    // reading, not stored with the entry.
    foyer->connexion.executer("INSERT OR REPLACE INTO reglages (cle, valeur) VALUES ('territoire', 'us')");
    const auto us = *banc.appeler("evenements_carnet").resultat;
    EXPECT_EQ(us[1]["titre"], "Event");
}

TEST_F(CommandesCarnet, SearchFoldsItsOwnLettersOnly) {
    enregistrer({{"texte", "Eau potable : 20 L"}});                      // 1
    enregistrer({{"texte", "potable, puis de l'EAU"}});                   // 2
    enregistrer({{"texte", "Le Père est parti"}});                        // 3
    enregistrer({{"texte", "la mere arrive"}});                           // 4
    enregistrer({{"texte", "rejoindre l'ile"}});                          // 5
    enregistrer({{"texte", "appel radio"}, {"auteur", "Hélène Ærøskøbing"}});  // 6
    enregistrer({{"texte", "ÑANDÚ Œuvre ÿ"}, {"categorie", "meteo"}});    // 7
    struct Cas {
        json filtre;
        std::vector<int> ids;  // newest first
    };
    // Words may be in any order but must all be found, in the text or the author: "radio" and
    // "HEL" match one in each. Case and French accents fold, as do ñ, ú, æ, œ and ÿ, while ì and ø
    // do not, so "aerø" finds entry 6 and "aero" does not. A blank search filters nothing, and an
    // unknown category gives an empty list, not an error.
    const Cas cas[] = {
        {{{"recherche", "EAU potable"}}, {2, 1}},
        {{{"recherche", "pere"}}, {3}},
        {{{"recherche", "mère"}}, {4}},
        {{{"recherche", "ìle"}}, {}},
        {{{"recherche", "helene"}}, {6}},
        {{{"recherche", "aerø"}}, {6}},
        {{{"recherche", "aero"}}, {}},
        {{{"recherche", "nandu oeuvre y"}}, {7}},
        {{{"recherche", "radio\u3000HEL"}}, {6}},
        {{{"recherche", "\u00a0 "}}, {7, 6, 5, 4, 3, 2, 1}},
        {{{"recherche", "potable"}, {"categorie", "sante"}}, {2, 1}},
        {{{"recherche", "nandu"}, {"categorie", "sante"}}, {}},
        {{{"categorie", "meteo"}}, {7}},
        {{{"categorie", "Meteo"}}, {}},
    };
    // The seven entries share the pinned time, so the expected order also shows that equal times
    // are listed with the higher id first.
    for (const auto& c : cas) {
        std::vector<int> ids;
        for (const auto& e : lister(c.filtre)) ids.push_back(e["id"].get<int>());
        EXPECT_EQ(ids, c.ids) << c.filtre.dump();
    }
}

}  // namespace
}  // namespace tarvik::app
