/*
 * These tests run the store of alert states, its log and the reminders against real SQLite
 * databases from foyer::ouvrir_base_foyer, then read the tables back with plain SQL to check what
 * was written. Acts on an alert write a state row and a log row together; reading combines the
 * stored state with the fingerprint of the current facts. Reminders are saved, listed, advanced
 * and marked done, and marking one done also clears its alert state and adds to the log. Refusals
 * are compared by message: message_de runs a call and gives its error text, or sans_erreur when it
 * threw nothing.
 */
#include "moteur/notifications/magasin.h"

#include <gtest/gtest.h>

#include <limits>

#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::notifications {
namespace {

using foyer::test::entier;
using foyer::test::lignes;
using foyer::test::texte;
using tarvik::test::message_de;

// The braces fill the fields by position, so their order must match the struct's. The category is
// fixed to "stocks", which lets a test tell these log rows from the "rappel" ones that marking a
// reminder done writes.
AcquittementNotification item(std::string cle, std::string empreinte) {
    return {std::move(cle), std::move(empreinte), ModeNotification::preparation, PrioriteNotification::attention,
            "stocks", "Articles périmés", "3 articles"};
}

// The other fields keep the struct's defaults, so a reminder built here is active with an interval
// of 1 until a test changes it.
RappelNotification rappel(std::string titre, std::string echeance) {
    RappelNotification r;
    r.titre = std::move(titre);
    r.echeance = std::move(echeance);
    return r;
}

// Minutes from now to a datetime() text, rounded.
std::int64_t minutes_jusqua(base::Connexion& c, const std::string& fin) {
    // julianday counts in days, hence the 1440 minutes. Rounding absorbs the moment between the
    // act and this read: an end 59.98 minutes away still reads as 60.
    auto r = c.preparer("SELECT CAST(round((julianday(?1) - julianday('now')) * 1440) AS INTEGER)");
    r.lier(1, fin);
    r.pas();
    return r.entier(0);
}

// Each case replays its acts in order on one key, then asks what the item shows under the current
// fingerprint. An act holds while the facts it was made on are unchanged, and a later act of the
// other kind replaces it.
TEST(EtatsNotifications, ActsAndFingerprintsDecideWhatAnItemShows) {
    enum class Acte { acquitter, reporter };
    struct Cas {
        const char* nom;
        std::vector<std::pair<Acte, std::string>> actes;  // on key "prep-perimes"
        // The fingerprint at the time of reading, which may differ from the one an act was stored
        // with. An act stored under "n=3" has no effect once the facts read "n=4": the item shows
        // again as if nothing had been done.
        std::string empreinte_courante;
        bool acquittee;
        bool reportee;
    };
    const Cas cas[] = {
        {"none", {}, "n=3", false, false},
        {"acknowledged", {{Acte::acquitter, "n=3"}}, "n=3", true, false},
        {"facts changed after the acknowledgement", {{Acte::acquitter, "n=3"}}, "n=4", false, false},
        {"acknowledged again under the new facts", {{Acte::acquitter, "n=3"}, {Acte::acquitter, "n=4"}}, "n=4", true,
         false},
        {"acknowledged with a fingerprint already stale", {{Acte::acquitter, "n=2"}}, "n=3", false, false},
        {"snoozed", {{Acte::reporter, "n=3"}}, "n=3", false, true},
        {"facts changed during the snooze", {{Acte::reporter, "n=3"}}, "n=4", false, false},
        {"snoozing clears the acknowledgement", {{Acte::acquitter, "n=3"}, {Acte::reporter, "n=3"}}, "n=3", false,
         true},
        {"acknowledging clears the snooze", {{Acte::reporter, "n=3"}, {Acte::acquitter, "n=3"}}, "n=3", true, false},
    };
    for (const Cas& k : cas) {
        // A new database for each case keeps the states apart and lets the log count below be
        // compared with this case's acts alone.
        auto c = foyer::ouvrir_base_foyer();
        for (const auto& [acte, empreinte] : k.actes) {
            if (acte == Acte::acquitter) acquitter_alerte(c, item("prep-perimes", empreinte));
            else reporter_alerte(c, item("prep-perimes", empreinte), 60);
        }
        // Reading and deciding are two steps: the states are loaded once, then etat_applique
        // weighs one key's stored row against the fingerprint passed in.
        const auto etats = lire_etats_notifications(c);
        const EtatApplique e = etat_applique(etats, "prep-perimes", k.empreinte_courante);
        EXPECT_EQ(e.acquittee, k.acquittee) << k.nom;
        EXPECT_EQ(e.reportee_jusquau.has_value(), k.reportee) << k.nom;
        // The end exists only in the snoozed cases, so it is tested before being dereferenced.
        if (e.reportee_jusquau) {
            EXPECT_EQ(minutes_jusqua(c, *e.reportee_jusquau), 60) << k.nom;
        }
        // Never both set by the acts, and one log row per act.
        EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats WHERE acquittee_le IS NOT NULL "
                            "AND reportee_jusquau IS NOT NULL"),
                  0)
            << k.nom;
        EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), static_cast<std::int64_t>(k.actes.size()))
            << k.nom;
    }
}

TEST(EtatsNotifications, ASnoozeWhoseTimeHasPassedEndsByItself) {
    auto c = foyer::ouvrir_base_foyer();
    // The rows are written by hand because reporter_alerte gives at least 5 minutes and so cannot
    // produce a snooze that is already over. Both carry the fingerprint asked for below, which
    // leaves the time as the one difference between them.
    c.executer("INSERT INTO notifications_etats (cle, empreinte, reportee_jusquau) "
               "VALUES ('a', 'x', datetime('now', '-1 minutes')), ('b', 'x', datetime('now', '+1 minutes'))");
    const auto etats = lire_etats_notifications(c);
    EXPECT_EQ(etat_applique(etats, "a", "x").reportee_jusquau, std::nullopt);
    EXPECT_FALSE(etat_applique(etats, "a", "x").acquittee);
    EXPECT_TRUE(etat_applique(etats, "b", "x").reportee_jusquau.has_value());
    // The stale row stays: nothing is deleted by age.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats"), 2);
}

TEST(EtatsNotifications, SnoozeLengthsAreBounded) {
    struct Cas {
        std::int64_t demandees, attendues;
    };
    // Requests are brought into 5 to 43200 minutes, the upper bound being 30 days of 1440 minutes.
    // The cases sit on each side of both bounds: 4 gives 5, 6 stays 6, and 43201 gives 43200. The
    // two int64 extremes must land on the bounds as well, without overflowing on the way.
    const Cas cas[] = {{0, 5},         {-30, 5},      {4, 5},
                       {5, 5},         {6, 6},        {90, 90},
                       {43200, 43200}, {43201, 43200}, {100000, 43200},
                       {std::numeric_limits<std::int64_t>::min(), 5},
                       {std::numeric_limits<std::int64_t>::max(), 43200}};
    auto c = foyer::ouvrir_base_foyer();
    for (const Cas& k : cas) {
        // The same key is snoozed again on every pass, so the stored end must follow the latest
        // call, and the returned text must be exactly the stored one.
        const std::string fin = reporter_alerte(c, item("k", "e"), k.demandees);
        EXPECT_EQ(minutes_jusqua(c, fin), k.attendues) << k.demandees;
        EXPECT_EQ(texte(c, "SELECT reportee_jusquau FROM notifications_etats WHERE cle = 'k'"), fin);
    }
}

TEST(JournalNotifications, KeepsTheNewest200RowsByTimeThenId) {
    auto c = foyer::ouvrir_base_foyer();
    // Row 1 is the newest by its time, row 2 the oldest; the rest share "now".
    c.executer("INSERT INTO notifications_journal (id, le, mode, priorite, categorie, cle, titre, statut) VALUES "
               "(1, '2999-01-01 00:00:00', 'preparation', 'info', 'c', 'futur', 't', 'acquittee'), "
               "(2, '2000-01-01 00:00:00', 'preparation', 'info', 'c', 'ancien', 't', 'acquittee')");
    // With the two rows above this makes exactly 200, the most the log keeps, so row 2 must still
    // be there despite its old date.
    for (int i = 0; i < 198; ++i)
        journaliser_notification(c, ModeNotification::operations, PrioriteNotification::critique, "radio",
                                 "cle-" + std::to_string(i), "titre", "", "reportee");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), 200);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal WHERE id = 2"), 1);

    // The 201st row removes the oldest by time, whatever its id.
    journaliser_notification(c, ModeNotification::operations, PrioriteNotification::critique, "radio", "cle-198",
                             "titre", "", "acquittee");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), 200);
    // Row 2 goes and row 1 stays although its id is lower: time is compared before id.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal WHERE id = 2"), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal WHERE id = 1"), 1);

    // Then, among rows of the same second, the lowest id goes first.
    const std::int64_t plus_petit = entier(c, "SELECT min(id) FROM notifications_journal WHERE id > 1");
    // Every row but the first now shares one old second, so the id alone can decide between them.
    // The row written next carries the current time and is not part of the tie; the one to go is
    // the smallest id, noted before this update.
    c.executer("UPDATE notifications_journal SET le = '2000-01-01 00:00:00' WHERE id > 1");
    journaliser_notification(c, ModeNotification::preparation, PrioriteNotification::info, "c", "cle-199", "t", "",
                             "acquittee");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal WHERE id = " + std::to_string(plus_petit)), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), 200);
}

TEST(JournalNotifications, ReadsNewestFirstWithinBoundsAndLeniently) {
    auto c = foyer::ouvrir_base_foyer();
    // Five more rows than the log keeps: "cle-0" to "cle-4" are gone by the end, and a limit above
    // 200 has nothing further to return.
    for (int i = 0; i < 205; ++i)
        journaliser_notification(c, ModeNotification::operations, PrioriteNotification::attention, "c",
                                 "cle-" + std::to_string(i), "t", "d", "acquittee");
    struct Cas {
        std::uint64_t limite;
        std::size_t lignes;
    };
    // The limit is held between 1 and 200: 0 still reads one row, while 1000 and the largest
    // unsigned value read 200.
    for (const Cas& k : {Cas{0, 1}, Cas{1, 1}, Cas{80, 80}, Cas{200, 200}, Cas{1000, 200},
                         Cas{std::numeric_limits<std::uint64_t>::max(), 200}})
        EXPECT_EQ(lire_journal(c, k.limite).size(), k.lignes) << k.limite;
    const auto journal = lire_journal(c, 2);
    // Rows written in this loop can share a second, so the higher id has to come first among equal
    // times for "cle-204" to lead.
    EXPECT_EQ(journal[0].cle, "cle-204");
    EXPECT_EQ(journal[1].cle, "cle-203");
    // Comparing the dumped text fixes the order of the keys as well as their values. The id and
    // time come from the row itself because they differ from run to run.
    EXPECT_EQ(entree_journal_en_json(journal[0]).dump(),
              R"({"id":)" + std::to_string(journal[0].id) + R"(,"le":")" + journal[0].le +
                  R"(","mode":"operations","priorite":"attention","categorie":"c","cle":"cle-204","titre":"t",)"
                  R"("detail":"d","statut":"acquittee"})");

    // A row written by another program reads as preparation / info.
    c.executer("DROP TABLE notifications_journal");
    // Rebuilt without any constraint, so that a row with unknown names can be inserted at all.
    c.executer("CREATE TABLE notifications_journal (id INTEGER PRIMARY KEY, le TEXT, mode TEXT, priorite TEXT, "
               "categorie TEXT, cle TEXT, titre TEXT, detail TEXT, statut TEXT)");
    // "Operations" differs from a known mode by its capital alone and "haute" is no known
    // priority, so both fall back. The status "emise" is one that journaliser_notification refuses
    // to write, yet a row holding it is still read.
    c.executer("INSERT INTO notifications_journal VALUES (1, '2030-01-01 00:00:00', 'Operations', 'haute', 'c', 'k', "
               "'t', '', 'emise')");
    const auto lu = lire_journal(c, 5);
    ASSERT_EQ(lu.size(), 1u);
    EXPECT_EQ(lu[0].mode, ModeNotification::preparation);
    EXPECT_EQ(lu[0].priorite, PrioriteNotification::info);
}

TEST(JournalNotifications, UnknownStatusIsRefusedAndNothingWritten) {
    auto c = foyer::ouvrir_base_foyer();
    EXPECT_EQ(message_de([&] {
                  journaliser_notification(c, ModeNotification::preparation, PrioriteNotification::info, "c", "k", "t",
                                           "", "emise");
              }),
              "statut de notification inconnu : emise");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), 0);
}

// A log row that cannot be written leaves no state behind it: the act and
// its log are one write.
TEST(EtatsNotifications, AFailedLogRowUndoesTheAct) {
    auto c = foyer::ouvrir_base_foyer();
    // RAISE(ABORT) undoes just the statement that fired it. A state row written by an earlier
    // statement would therefore survive unless the act and its log share a transaction or
    // savepoint. The trigger is temporary and matches key "x" alone, which leaves "y" free to
    // succeed.
    c.executer("CREATE TEMP TRIGGER refus BEFORE INSERT ON notifications_journal WHEN new.cle = 'x' "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    EXPECT_NE(message_de([&] { acquitter_alerte(c, item("x", "e")); }), tarvik::test::sans_erreur);
    EXPECT_NE(message_de([&] { reporter_alerte(c, item("x", "e"), 10); }), tarvik::test::sans_erreur);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats"), 0);
    // A successful act after two failed ones shows that neither left the connection stuck in an
    // unfinished transaction.
    acquitter_alerte(c, item("y", "e"));
    EXPECT_EQ(lignes(c, "SELECT cle, empreinte FROM notifications_etats"), "y|e\n");
}

TEST(RappelsNotifications, SavingChecksAndNormalises) {
    std::string accents140, accents141;
    // Each "é" takes two bytes in UTF-8, so the 140-character title is 280 bytes long. It is
    // accepted, which shows that the limit counts characters and not bytes.
    for (int i = 0; i < 140; ++i) accents140 += "é";
    accents141 = accents140 + "è";
    struct Cas {
        std::string titre, echeance;
        std::int64_t intervalle;
        std::optional<std::string> page, onglet;
        std::string attendu;  // the stored row, or the error
    };
    // Texts are trimmed before they are checked: the no-break space counts as blank, and the error
    // for " 2025-6-1 " quotes it without its spaces. A date alone becomes midnight, a "T" becomes
    // a space and missing seconds become "00". Intervals are held to 1 to 365 (-7 gives 1, 1000
    // gives 365). A blank page or tab is stored as NULL, shown as ∅, and a page name must match
    // exactly, so "Carte" is refused while "carte" passes.
    const Cas cas[] = {
        {"  Générateur  ", "2025-06-01T08:30", 1, std::nullopt, std::nullopt,
         "Générateur|2025-06-01 08:30:00|1|∅|∅"},
        {accents140, "2025-06-01 08:30:00", 1, "carte", "", accents140 + "|2025-06-01 08:30:00|1|carte|∅"},
        {accents141, "2025-06-01", 1, std::nullopt, std::nullopt, "Le titre du rappel est trop long (140 caractères max)."},
        {" \u00A0\t", "2025-06-01", 1, std::nullopt, std::nullopt, "Donnez un titre au rappel."},
        {"Eau", " 2025-06-01 ", 0, "  ", " x ", "Eau|2025-06-01 00:00:00|1|∅|x"},
        {"Eau", "2025-06-01", -7, " foyer ", "membres", "Eau|2025-06-01 00:00:00|1|foyer|membres"},
        {"Eau", "2025-06-01", 1000, "checklists", std::nullopt, "Eau|2025-06-01 00:00:00|365|checklists|∅"},
        {"Eau", "2025-06-01", 365, "checklist", std::nullopt, "Eau|2025-06-01 00:00:00|365|checklist|∅"},
        {"Eau", "31/12/2025", 1, std::nullopt, std::nullopt, "Date ou heure invalide : 31/12/2025"},
        {"Eau", " 2025-6-1 ", 1, std::nullopt, std::nullopt, "Date ou heure invalide : 2025-6-1"},
        {"Eau", "2025-13-01", 1, std::nullopt, std::nullopt, "Date ou heure invalide : 2025-13-01"},
        {"Eau", "", 1, std::nullopt, std::nullopt, "Date ou heure invalide : "},
        {"Eau", "2025-06-01", 1, "Carte", std::nullopt, "page cible inconnue : Carte"},
        {"Eau", "2025-06-01", 1, "reglages", std::nullopt, "page cible inconnue : reglages"},
    };
    for (const Cas& k : cas) {
        auto c = foyer::ouvrir_base_foyer();
        RappelNotification r = rappel(k.titre, k.echeance);
        r.intervalle = k.intervalle;
        r.page = k.page;
        r.onglet = k.onglet;
        std::string obtenu;
        const std::string erreur = message_de([&] { enregistrer_rappel(c, r); });
        if (erreur == tarvik::test::sans_erreur) {
            obtenu = lignes(c, "SELECT titre, echeance, intervalle, page, onglet FROM notifications_rappels");
            // lignes ends each row with a newline, which the expected texts do not have.
            obtenu.pop_back();
        } else {
            obtenu = erreur;
            // A refused reminder must leave no row, not even a partly filled one.
            EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_rappels"), 0);
        }
        EXPECT_EQ(obtenu, k.attendu) << k.titre << " / " << k.echeance;
    }
}

TEST(RappelsNotifications, UpdatesNeedTheirRowAndListingsComeInOrder) {
    auto c = foyer::ouvrir_base_foyer();
    RappelNotification a = rappel("Tard", "2031-01-01 10:00");
    a.mode = ModeNotification::operations;
    a.priorite = PrioriteNotification::critique;
    a.recurrence = Recurrence::mensuelle;
    const std::int64_t id_a = enregistrer_rappel(c, a);
    const std::int64_t id_b = enregistrer_rappel(c, rappel("Tôt", "2030-01-01 10:00"));
    RappelNotification eteint = rappel("Éteint", "2020-01-01");
    eteint.actif = false;
    const std::int64_t id_c = enregistrer_rappel(c, eteint);

    // Setting the id turns the next save into an update of that row, which returns the same id. An
    // id with no row behind it is an error and does not create one.
    a.id = id_a;
    a.titre = "Plus tard";
    EXPECT_EQ(enregistrer_rappel(c, a), id_a);
    a.id = 999;
    EXPECT_EQ(message_de([&] { enregistrer_rappel(c, a); }), "rappel introuvable : 999");

    const auto liste = lister_rappels(c);
    ASSERT_EQ(liste.size(), 3u);
    // Active reminders come first by due time (2030, then 2031). The switched-off one is last
    // although its due time, 2020, is the earliest.
    EXPECT_EQ(liste[0].id, id_b);
    EXPECT_EQ(liste[1].id, id_a);
    EXPECT_EQ(liste[2].id, id_c);
    // dans_s is the number of seconds left before the due time and turns negative once that has
    // passed.
    EXPECT_LT(liste[2].dans_s, 0);
    EXPECT_GT(liste[0].dans_s, 0);
    const std::string json = rappel_en_json(liste[1]).dump();
    EXPECT_EQ(json, R"({"id":)" + std::to_string(id_a) +
                        R"(,"mode":"operations","priorite":"critique","titre":"Plus tard","detail":"",)"
                        R"("echeance":"2031-01-01 10:00:00","recurrence":"mensuelle","intervalle":1,"page":null,)"
                        R"("onglet":null,"actif":true,"cree_le":")" +
                        liste[1].cree_le + R"(","dernier_declenchement":null,"dans_s":)" +
                        std::to_string(liste[1].dans_s) + "}");

    EXPECT_EQ(message_de([&] { basculer_rappel(c, 999, false); }), "rappel introuvable : 999");
    basculer_rappel(c, id_c, true);
    EXPECT_EQ(entier(c, "SELECT actif FROM notifications_rappels WHERE id = " + std::to_string(id_c)), 1);
    // A reminder's alert state is keyed "rappel-" plus its id. Deleting the reminder must remove
    // that state as well, or it would outlive the row it refers to.
    acquitter_alerte(c, item("rappel-" + std::to_string(id_b), "ech:x"));
    supprimer_rappel(c, id_b);
    // Deleting an unknown reminder is accepted quietly, unlike saving or switching one, which
    // report it as not found.
    EXPECT_NO_THROW(supprimer_rappel(c, 999));
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats"), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_journal"), 1) << "its log row stays";

    // A due time SQLite cannot read fails the whole listing, naming the first such reminder listed.
    c.executer("UPDATE notifications_rappels SET echeance = 'bientôt' WHERE id = " + std::to_string(id_a));
    // Both remaining reminders are active by now, since the third was switched on above, so their
    // texts decide the order: "avant" sorts before "bientôt" and is the one named, despite its
    // higher id.
    c.executer("UPDATE notifications_rappels SET echeance = 'avant' WHERE id = " + std::to_string(id_c));
    EXPECT_EQ(message_de([&] { lister_rappels(c); }),
              "rappel " + std::to_string(id_c) + " : échéance illisible (avant)");
}

// The listing is SQLite's ORDER BY actif DESC, echeance, id, whatever the
// stored values: ties, flags other than 0 and 1, due times that are prefixes
// of others, and values of other types written by hand.
TEST(RappelsNotifications, ListingKeepsSqliteOrderWhateverTheStoredValues) {
    // In the first set the flag 2 leads and -1 comes last, and "2030-01-01" sorts before
    // "2030-01-01 00:00:00", which it begins. The second set mixes types: SQLite ranks text above
    // numbers, so in descending order "oui" and "non" come first, then 1, then 0.5.
    const std::vector<std::string> cas = {
        "(1, '2030-01-02 00:00:00'), (0, '2020-01-01 00:00:00'), (1, '2030-01-01 00:00:00'),"
        " (2, '2035-01-01 00:00:00'), (1, '2030-01-01 00:00:00'), (-1, '2019-01-01 00:00:00'),"
        " (1, '2030-01-01'), (1, '2029-12-31 23:59:59'), (0, '2030-01-01 00:00:00')",
        "(1, '2030-01-01 00:00:00'), ('oui', '2031-01-01 00:00:00'), (0.5, '2020-01-01 00:00:00'),"
        " (1, '2029-01-01 00:00:00'), ('non', '2030-01-01 00:00:00')",
    };
    for (const auto& valeurs : cas) {
        auto c = foyer::ouvrir_base_foyer();
        // The columns of v have no declared type, so the values reach the reminders as written.
        // Copying in rowid order gives ids that follow the list, which settles the ties on id.
        c.executer("CREATE TEMP TABLE v (actif, echeance); INSERT INTO v VALUES " + valeurs +
                   "; INSERT INTO notifications_rappels (mode, titre, echeance, actif)"
                   " SELECT 'preparation', 'r', echeance, actif FROM v ORDER BY rowid;");
        std::vector<std::int64_t> attendus;
        // The expected order is taken from SQLite itself on the same rows, so it cannot drift from
        // what the database would give.
        auto r = c.preparer("SELECT id FROM notifications_rappels ORDER BY actif DESC, echeance ASC, id ASC");
        while (r.pas()) attendus.push_back(r.entier(0));
        std::vector<std::int64_t> obtenus;
        for (const auto& rappel : lister_rappels(c)) obtenus.push_back(*rappel.id);
        EXPECT_EQ(obtenus, attendus) << valeurs;
    }
}

// SQLite's own month arithmetic is the reference for every step.
TEST(RappelsNotifications, StepsFollowSqliteDateArithmetic) {
    auto c = foyer::ouvrir_base_foyer();
    auto sqlite = [&](const std::string& date, const std::string& modificateur) {
        auto r = c.preparer("SELECT datetime(?1, ?2)");
        r.lier(1, date).lier(2, modificateur);
        r.pas();
        return r.texte(0);
    };
    struct Cas {
        Recurrence recurrence;
        std::int64_t intervalle;
        // modificateur serves twice: it is the step text expected from pas_recurrence and the
        // modifier given to SQLite for the reference date.
        std::string echeance, maintenant, modificateur, attendu;
    };
    // A day missing from the target month spills into the next one: January 31 plus one month is
    // February 31, which is March 3 in 2025 and March 2 in leap year 2024. Weeks are stepped as
    // days (2 gives 14), and intervals are bounded here too: 0 gives 1 hour, 1000 gives 365
    // months. In the hourly case the due time equals now and still moves on, because the result
    // must be later than now. Each case needs a single step, so one datetime call can check it.
    const Cas cas[] = {
        {Recurrence::mensuelle, 1, "2025-01-31 09:00:00", "2025-02-15 12:00:00", "+1 months", "2025-03-03 09:00:00"},
        {Recurrence::mensuelle, 1, "2024-01-31 09:00:00", "2024-02-15 12:00:00", "+1 months", "2024-03-02 09:00:00"},
        {Recurrence::semestrielle, 1, "2025-08-31 09:00:00", "2025-09-01 00:00:00", "+6 months", "2026-03-03 09:00:00"},
        {Recurrence::horaire, 0, "2025-01-01 00:00:00", "2025-01-01 00:00:00", "+1 hours", "2025-01-01 01:00:00"},
        {Recurrence::quotidienne, 3, "2025-01-01 08:00:00", "2025-01-02 08:00:00", "+3 days", "2025-01-04 08:00:00"},
        {Recurrence::hebdomadaire, 2, "2025-01-01 08:00:00", "2025-01-02 08:00:00", "+14 days", "2025-01-15 08:00:00"},
        {Recurrence::mensuelle, 1000, "2025-01-01 08:00:00", "2025-01-02 08:00:00", "+365 months", "2055-06-01 08:00:00"},
    };
    for (const Cas& k : cas) {
        const auto pas = pas_recurrence(k.recurrence, k.intervalle);
        // This must stop the test on a mismatch, since the step is dereferenced on the next line.
        ASSERT_EQ(pas, k.modificateur) << nom_recurrence(k.recurrence);
        const std::string obtenu = avancer_echeance(c, k.echeance, *pas, k.maintenant);
        EXPECT_EQ(obtenu, sqlite(k.echeance, k.modificateur)) << k.echeance;
        EXPECT_EQ(obtenu, k.attendu) << k.echeance;
    }
    EXPECT_EQ(pas_recurrence(Recurrence::aucune, 4), std::nullopt);
    // Done a day early: the due time stays.
    EXPECT_EQ(avancer_echeance(c, "2025-03-02 09:00:00", "+1 days", "2025-03-01 09:00:00"), "2025-03-02 09:00:00");
    // Many steps, one at a time: 2-hourly from three days back lands on the first time after now.
    EXPECT_EQ(avancer_echeance(c, "2025-03-01 09:00:00", "+2 hours", "2025-03-04 10:30:00"), "2025-03-04 11:00:00");
    // 500 steps that fall short give one step from now.
    EXPECT_EQ(avancer_echeance(c, "2000-01-01 09:00:00", "+7 days", "2025-03-04 10:30:00"),
              sqlite("2025-03-04 10:30:00", "+7 days"));
}

TEST(RappelsNotifications, MarkingDoneMovesOrSwitchesOffAndClearsTheItem) {
    auto c = foyer::ouvrir_base_foyer();
    // Creates a reminder due at an offset from SQLite's own clock and acknowledges its alert, so
    // that marking it done has a state to clear. It returns the id with the due time as stored,
    // for comparison afterwards.
    auto nouveau = [&](std::string titre, const std::string& depuis, Recurrence recurrence, std::int64_t n) {
        RappelNotification r = rappel(std::move(titre), texte(c, "SELECT datetime('now', '" + depuis + "')"));
        r.recurrence = recurrence;
        r.intervalle = n;
        const std::int64_t id = enregistrer_rappel(c, r);
        acquitter_alerte(c, item("rappel-" + std::to_string(id), "ech:" + r.echeance));
        return std::pair{id, texte(c, "SELECT echeance FROM notifications_rappels WHERE id = " + std::to_string(id))};
    };
    const auto [horaire, due_horaire] = nouveau("Radio", "-3 days", Recurrence::horaire, 2);
    const auto [hebdo, due_hebdo] = nouveau("Eau", "-20 years", Recurrence::hebdomadaire, 1);
    const auto [unique, due_unique] = nouveau("Une fois", "-1 hours", Recurrence::aucune, 1);
    const auto [avance, due_avance] = nouveau("Demain", "+1 days", Recurrence::quotidienne, 1);
    // The log rows checked at the end come in this same order.
    for (std::int64_t id : {horaire, hebdo, unique, avance}) valider_rappel(c, id);
    // Evaluates an SQL expression on one reminder's row; a comparison comes back as 1 or 0.
    auto colonne = [&](std::int64_t id, const std::string& sql) {
        return entier(c, "SELECT " + sql + " FROM notifications_rappels WHERE id = " + std::to_string(id));
    };

    // 2-hourly: a whole number of steps, the first later than now.
    EXPECT_EQ(colonne(horaire, "(strftime('%s', echeance) - strftime('%s', '" + due_horaire + "')) % 7200"), 0);
    // Later than now, while one step less is not: together these pin the first possible time.
    // Three days are exactly 36 steps of two hours, which lands on the second the reminder was
    // made, so one more step is needed.
    EXPECT_EQ(colonne(horaire, "echeance > datetime('now') AND datetime(echeance, '-2 hours') <= datetime('now')"), 1);
    // Weekly from 20 years ago: 500 weeks fall short, so now plus 7 days.
    EXPECT_LE(colonne(hebdo, "abs(strftime('%s', echeance) - strftime('%s', 'now', '+7 days'))"), 2);
    // A reminder that does not recur is switched off and keeps its due time, whereas one done
    // early stays on with its due time unchanged.
    EXPECT_EQ(colonne(unique, "actif"), 0);
    EXPECT_EQ(colonne(unique, "echeance = '" + due_unique + "'"), 1);
    EXPECT_EQ(colonne(avance, "echeance = '" + due_avance + "'"), 1);
    for (std::int64_t id : {horaire, hebdo, unique, avance})
        EXPECT_EQ(colonne(id, "dernier_declenchement IS NOT NULL"), 1);

    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats"), 0);
    // Filtering on the category leaves out the four acknowledgements made while setting up, which
    // were logged under "stocks" with the same keys.
    EXPECT_EQ(lignes(c, "SELECT categorie, cle, titre, statut FROM notifications_journal WHERE categorie = 'rappel' "
                        "ORDER BY id"),
              "rappel|rappel-" + std::to_string(horaire) + "|Radio|acquittee\nrappel|rappel-" + std::to_string(hebdo) +
                  "|Eau|acquittee\nrappel|rappel-" + std::to_string(unique) + "|Une fois|acquittee\nrappel|rappel-" +
                  std::to_string(avance) + "|Demain|acquittee\n");
    EXPECT_EQ(message_de([&] { valider_rappel(c, 999); }), "rappel introuvable : 999");
}

TEST(RappelsNotifications, AFailedMarkingLeavesTheReminderAsItWas) {
    auto c = foyer::ouvrir_base_foyer();
    RappelNotification r = rappel("Radio", "2020-01-01 08:00:00");
    r.recurrence = Recurrence::quotidienne;
    const std::int64_t id = enregistrer_rappel(c, r);
    acquitter_alerte(c, item("rappel-" + std::to_string(id), "ech:2020-01-01 08:00:00"));
    // The log row that marking done writes has the category "rappel", so this trigger makes that
    // write fail and puts the whole marking to the test.
    c.executer("CREATE TEMP TRIGGER refus BEFORE INSERT ON notifications_journal WHEN new.categorie = 'rappel' "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    EXPECT_NE(message_de([&] { valider_rappel(c, id); }), tarvik::test::sans_erreur);
    // The due time, the completion stamp and the alert state must all be as before: a reminder
    // moved on without its log row would be a half-done act.
    EXPECT_EQ(lignes(c, "SELECT echeance, dernier_declenchement FROM notifications_rappels"), "2020-01-01 08:00:00|∅\n");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM notifications_etats"), 1);
}

TEST(EnumerationsNotifications, NamesAreExactAndLowerCase) {
    EXPECT_EQ(recurrence_depuis_texte("quotidienne"), Recurrence::quotidienne);
    // Names are matched whole: a capital, a trailing space or an empty text gives no value, not a
    // nearest guess.
    for (const char* faux : {"Quotidienne", "quotidienne ", "", "QUOTIDIENNE"})
        EXPECT_EQ(recurrence_depuis_texte(faux), std::nullopt) << faux;
    EXPECT_EQ(mode_depuis_texte("operations"), ModeNotification::operations);
    EXPECT_EQ(mode_depuis_texte("Operations"), std::nullopt);
    EXPECT_EQ(priorite_depuis_texte("info"), PrioriteNotification::info);
    EXPECT_EQ(priorite_depuis_texte("urgent"), std::nullopt);
    // A name written out must read back as the same value, otherwise a stored recurrence would be
    // lost on reading.
    for (Recurrence r : {Recurrence::aucune, Recurrence::horaire, Recurrence::semestrielle})
        EXPECT_EQ(recurrence_depuis_texte(nom_recurrence(r)), r);
}

}  // namespace
}  // namespace tarvik::notifications
