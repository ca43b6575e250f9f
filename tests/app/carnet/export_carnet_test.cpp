/*
 * Exports the logbook to text files and checks their wording, dates, names and access rights. The
 * fixture pins the SQL clock and gives the commands a temporary root; a test fills the logbook,
 * moves the clock to the moment of export, sets the process's time zone with Fuseau and then reads
 * back the file whose path the command returned. Clock, zone and language are set separately,
 * because the database holds UTC while the text shows local time in the interface language. The
 * filter line is tested on the text builder directly, without a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <fstream>
#include <sstream>

#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "moteur/carnet/export_carnet.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/carnet/carnet_kit.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Binary mode keeps line endings as they are, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string, without an error.
std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The process's zone for one scope; localtime_r does not re-read TZ by itself.
class Fuseau {
public:
    // The variable is set in the initialiser list, so tzset in the body already reads the new
    // zone.
    explicit Fuseau(const char* tz) : variable_(std::in_place, "TZ", tz) { tzset(); }
    // The variable has to be given up before tzset. Left to ordinary member destruction, it would
    // end after this body, and tzset would read the zone that is being left.
    ~Fuseau() {
        variable_.reset();
        tzset();
    }

private:
    // Optional so that the destructor can end it early with reset().
    std::optional<tarvik::test::VariableTemporaire> variable_;
};

class ExportCarnet : public ::testing::Test {
protected:
    ExportCarnet() {
        banc.etats.enregistrer(foyer);
        // The first path is the root under which the tests expect the exports folder; being
        // temporary, it starts without earlier exports, which the expected file names rely on.
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier / "donnees"}));
    }
    ~ExportCarnet() override { regler_langue_interface(Langue::francais); }

    // A failed ASSERT leaves just this helper: the test is marked as failed but carries on in the
    // caller.
    void enregistrer(json entree) {
        const auto r = banc.appeler("enregistrer_entree_carnet", {{"entree", entree}});
        ASSERT_FALSE(r.erreur) << *r.erreur;
    }
    void ligne_distante(const std::string& valeurs) { test::ligne_distante(foyer->connexion, valeurs); }
    // The clock is moved first because the operation's start is taken from it, and it stays there
    // for the calls that follow.
    void demarrer(const char* scenario, const char* utc) {
        horloge.regler_ms(tarvik::test::ms_utc(utc));
        ASSERT_EQ(banc.appeler("demarrer_operation", {{"scenario", scenario}, {"habitationId", nullptr}}).texte, "null");
    }
    // Both sides of a day change and of both zones' daylight-saving changes.
    void remplir() {
        // Recorded before any operation starts, so it belongs to no incident.
        enregistrer({{"le", "2024-03-09 23:30:00"}, {"categorie", "evenement"}, {"texte", "Alerte crue reçue."}});
        demarrer("inondation", "2024-03-10 06:00:00");
        // New York goes to summer time at 07:00 UTC on this day. This entry, at 06:30 UTC, is
        // 01:30 there; the next one, at 07:30 UTC, is 03:30.
        enregistrer({{"le", "2024-03-10 06:30:00"}, {"categorie", "sante"}, {"auteur", "Marie"},
                     {"texte", "Coupure au pied, pansement fait."}, {"lat", 48.856614}, {"lon", 2.3522219}});
        // The text mixes CRLF, a single LF, an empty line, a lone CR and a final break, so the
        // expected files also fix how each kind of line break is written.
        enregistrer({{"le", "2024-03-10T09:30:00+02:00"}, {"categorie", "ressources"},
                     {"texte", "Eau : 40 L.\r\nGaz : 1 bouteille.\n\nÀ revoir\rdemain\n"}});
        ASSERT_EQ(banc.appeler("terminer_operation").texte, "null");
        // Outside the incident, as the operation has just ended. Paris changes at 01:00 UTC on
        // this day: 00:30 UTC is 01:30 there, and the 01:30 UTC of the rows below is 03:30.
        enregistrer({{"le", "2024-03-31 00:30:00"}, {"categorie", "meteo"}, {"texte", "Vent fort."}});
        // Halfway cases in binary: 0.015625 and 0.046875 round to the even digit.
        ligne_distante("'2024-03-31 01:30:00', 'radio', 'Relais de Sydney' || char(10), 0.015625, -0.046875, 'Jean', "
                       "'inondation', '2024-03-10 06:00:00'");
        // Has the same le as the row before but belongs to an incident that no operation here
        // started. The doubled quote is SQL's way to write one apostrophe, since the values are
        // spliced in as SQL.
        ligne_distante("'2024-03-31 01:30:00', 'decision', 'Évacuer vers l''école.', NULL, NULL, 'Léa', 'tempete', "
                       "'2024-03-31 01:00:00'");
        // The moment of export: 14:00 in Paris and 08:00 in New York, as the file names show.
        horloge.regler_ms(tarvik::test::ms_utc("2024-03-31 12:00:00"));
    }
    // Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value; a
    // refusal gives an empty path.
    fs::path exporter(json filtre = json::object()) {
        const auto r = banc.appeler("exporter_carnet", {{"filtre", filtre}});
        EXPECT_FALSE(r.erreur) << r.erreur.value_or("");
        return r.resultat ? fs::path(r.resultat->get<std::string>()) : fs::path();
    }

    tarvik::test::HorlogeSql horloge{"2024-03-09 23:00:00"};
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(ExportCarnet, MatchesTheFilesDateWroteUnderEachZoneAndLanguage) {
    remplir();
    struct Cas {
        const char* tz;
        Langue langue;
        const char* attendu;
        const char* nom;
    };
    // The order of the rows matters. The second export in a zone falls in the same local minute as
    // the first and gets the suffix -2, while the change of zone gives a new time and so a name
    // without suffix.
    const Cas cas[] = {
        {"Europe/Paris", Langue::francais, "export-paris-fr.txt", "carnet-de-bord-2024-03-31-1400.txt"},
        {"Europe/Paris", Langue::anglais, "export-paris-en.txt", "carnet-de-bord-2024-03-31-1400-2.txt"},
        {"America/New_York", Langue::francais, "export-new-york-fr.txt", "carnet-de-bord-2024-03-31-0800.txt"},
        {"America/New_York", Langue::anglais, "export-new-york-en.txt", "carnet-de-bord-2024-03-31-0800-2.txt"},
    };
    for (const auto& c : cas) {
        Fuseau fuseau(c.tz);
        regler_langue_interface(c.langue);
        const auto chemin = exporter();
        EXPECT_EQ(chemin, dossier / "exports" / c.nom);
        EXPECT_EQ(lire(chemin), lire(fs::path(tarvik::test::donnees_test()) / "carnet" / c.attendu)) << c.attendu;
    }
}

// British English writes the day first, as the page does; American English
// and French keep their order; an unknown locale falls back on the language.
TEST_F(ExportCarnet, DatesFollowThePagesLocale) {
    remplir();
    Fuseau fuseau("Europe/Paris");
    struct Cas {
        Langue langue;
        const char* locale;
        const char* ligne;
    };
    // In the heading, 31 cannot be a month, so its order is plain. For the entries of 10 March
    // both orders are valid dates, so the check below picks the expected one from the heading:
    // 10/03/2024 or 03/10/2024.
    const Cas cas[] = {
        {Langue::anglais, "en-GB", "Exported on 31/03/2024 14:00"},
        {Langue::anglais, "en-US", "Exported on 03/31/2024 14:00"},
        {Langue::anglais, "xx", "Exported on 03/31/2024 14:00"},
        {Langue::francais, "fr", "Exporté le 31/03/2024 14:00"},
    };
    for (const auto& c : cas) {
        regler_langue_interface(c.langue);
        const auto r = banc.appeler("exporter_carnet", {{"filtre", json::object()}, {"locale", c.locale}});
        ASSERT_FALSE(r.erreur) << r.erreur.value_or("");
        const auto texte = lire(fs::path(r.resultat->get<std::string>()));
        EXPECT_NE(texte.find(c.ligne), std::string::npos) << c.locale << "\n" << texte;
        // Every entry's date in the same order as the heading's.
        EXPECT_NE(texte.find(std::string(c.ligne).ends_with("31/03/2024 14:00") ? "10/03/2024" : "03/10/2024"),
                  std::string::npos)
            << c.locale;
    }
}

TEST_F(ExportCarnet, ExportsArePrivateAndNeverReplaceAnEarlierOne) {
    remplir();
    Fuseau fuseau("Europe/Paris");
    const auto premier = exporter();
    const auto contenu = lire(premier);
    // Added between two exports made in the same minute: the first file must keep its old content,
    // and the second must hold the new note.
    enregistrer({{"categorie", "radio"}, {"texte", "Nouvelle note."}});
    const auto second = exporter();
    const auto troisieme = exporter();
    EXPECT_EQ(premier.filename(), "carnet-de-bord-2024-03-31-1400.txt");
    EXPECT_EQ(second.filename(), "carnet-de-bord-2024-03-31-1400-2.txt");
    EXPECT_EQ(troisieme.filename(), "carnet-de-bord-2024-03-31-1400-3.txt");
    EXPECT_EQ(lire(premier), contenu);
    EXPECT_NE(lire(second).find("Nouvelle note."), std::string::npos);
    for (const auto& p : {premier, second, troisieme}) {
        struct stat s {};
        ASSERT_EQ(::stat(p.c_str(), &s), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others. The folder below adds the owner's search bit.
        EXPECT_EQ(s.st_mode & 0777, 0600u) << p;
    }
    struct stat s {};
    ASSERT_EQ(::stat((dossier / "exports").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    // An exact count also shows that no temporary or partial file stays in the folder.
    std::size_t fichiers = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dossier / "exports")) ++fichiers;
    EXPECT_EQ(fichiers, 3u);
}

TEST_F(ExportCarnet, ThePartsExamplesWithTheirOwnDates) {
    Fuseau fuseau("Europe/Paris");
    demarrer("inondation", "2024-05-01 07:00:00");
    // Paris is at +02:00 in May, so the 10:15 given here is stored as 08:15 UTC and printed as
    // 10:15 again. The operation's start at 07:00 UTC prints as 09:00.
    enregistrer({{"le", "2024-05-01T10:15:00+02:00"}, {"categorie", "sante"}, {"auteur", "Marie"},
                 {"texte", "Coupure au pied, pansement fait."}, {"lat", 48.85661}, {"lon", 2.35222}});
    // Without author and position, the heading ends after the category and no position line
    // follows.
    enregistrer({{"le", "2024-05-01 09:40:00"}, {"categorie", "sante"},
                 {"texte", "Médicaments du traitement : 6 jours restants."}});
    enregistrer({{"le", "2024-05-01 09:50:00"}, {"categorie", "radio"}, {"texte", "hors filtre"}});
    horloge.regler_ms(tarvik::test::ms_utc("2024-05-01 12:30:00"));

    EXPECT_EQ(lire(exporter({{"categorie", "sante"}})),
              "TARVIK · CARNET DE BORD\n"
              "Exporté le 01/05/2024 14:30 (heure de l'appareil)\n"
              "Filtre : catégorie Santé\n"
              "2 entrée(s)\n"
              "\n"
              "--- Inondation (début le 01/05/2024 09:00) ---\n"
              "01/05/2024 10:15 · SANTÉ · Marie\n"
              "  Coupure au pied, pansement fait.\n"
              "  Position : 48.85661, 2.35222\n"
              "01/05/2024 11:40 · SANTÉ\n"
              "  Médicaments du traitement : 6 jours restants.\n");
    regler_langue_interface(Langue::anglais);
    // Dates and labels change with the language, but the incident's title stays "Inondation".
    EXPECT_TRUE(lire(exporter({{"categorie", "sante"}})).starts_with(
        "TARVIK · LOGBOOK\n"
        "Exported on 05/01/2024 14:30 (device time)\n"
        "Filter: category Health\n"
        "2 entry(ies)\n"
        "\n"
        "--- Inondation (started 05/01/2024 09:00) ---\n"
        "05/01/2024 10:15 · HEALTH · Marie\n"));
}

TEST_F(ExportCarnet, FilterLineListsOnlyTheGivenParts) {
    Fuseau fuseau("Europe/Paris");
    struct Cas {
        json filtre;
        const char* francais;  // nullptr: no filter line
        const char* anglais;
    };
    // A blank search and a null category count as not given. An unknown category or an unreadable
    // start is printed as received, and a search is trimmed but keeps its case. A valid start is
    // shown in local time, 07:00 UTC as 09:00.
    const Cas cas[] = {
        {json::object(), nullptr, nullptr},
        {{{"recherche", " \u00a0"}, {"categorie", nullptr}}, nullptr, nullptr},
        {{{"categorie", "inconnue"}}, "Filtre : catégorie inconnue", "Filter: category inconnue"},
        {{{"categorie", "meteo"}, {"recherche", "  Eau POTABLE "}, {"evenement", "2024-05-01 07:00:00"}},
         "Filtre : catégorie Météo, recherche « Eau POTABLE », évènement du 01/05/2024 09:00",
         "Filter: category Weather, search “Eau POTABLE”, incident of 05/01/2024 09:00"},
        {{{"evenement", ""}}, "Filtre : hors évènement", "Filter: outside any incident"},
        {{{"evenement", "pas une date"}}, "Filtre : évènement du pas une date", "Filter: incident of pas une date"},
    };
    for (const auto langue : {Langue::francais, Langue::anglais}) {
        for (const auto& c : cas) {
            // The connection is used here without going through a command, so the test takes the
            // household's mutex itself, for one case at a time.
            std::lock_guard verrou(foyer->verrou);
            const auto texte = carnet::texte_export_carnet(foyer->connexion, carnet::lire_filtre_carnet(c.filtre), langue);
            // Skips the title and the export date: the inner find gives the first line break, the
            // outer one the second, and the text after it is kept to its end.
            const auto ligne = texte.substr(texte.find('\n', texte.find('\n') + 1) + 1);
            const char* attendu = langue == Langue::francais ? c.francais : c.anglais;
            const std::string compte = langue == Langue::francais ? "0 entrée(s)\n" : "0 entry(ies)\n";
            // The logbook is empty, so the count must be the last line. Without a filter it has to
            // come directly after the date.
            EXPECT_EQ(ligne, attendu ? std::string(attendu) + "\n" + compte : compte) << c.filtre.dump();
        }
    }
}

}  // namespace
}  // namespace tarvik::app
