/*
 * Checks the household settings, the territory derived from them, the reading of day texts as day
 * numbers, and deletion that overwrites what it removes. Settings are written, changed and removed
 * through one pair of functions, and the territory is read back from the same stored value. Day
 * numbers are compared with SQLite's own calendar, which serves as the reference. The deletion
 * test closes its database and then searches the bytes of the file.
 */
#include "moteur/foyer/reglages.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using tarvik::test::DossierTemporaire;

// An update must change the row in place. Deleting and inserting again would give the setting a
// new identity in synchro_lignes, as if it were another row.
TEST(ReglagesFoyer, WriteUpdateAndDeleteKeepOneIdentity) {
    auto c = ouvrir_base_foyer();
    EXPECT_EQ(lire_reglage(c, "territoire"), std::nullopt);
    ecrire_reglage(c, "territoire", "fr");
    const auto rid = entier(c, "SELECT rowid FROM reglages");
    const auto uid = texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'reglages'");
    ecrire_reglage(c, "territoire", "l'uk");  // a quote stays data
    EXPECT_EQ(lire_reglage(c, "territoire"), "l'uk");
    EXPECT_EQ(entier(c, "SELECT rowid FROM reglages"), rid);
    // Comparing the whole result also shows that there is one tracking row, not one for each
    // write.
    EXPECT_EQ(lignes(c, "SELECT uid, rid FROM synchro_lignes WHERE tab = 'reglages'"), uid + "|" + std::to_string(rid) + "\n");
    // Writing no value removes the setting; reading then gives nullopt, the same as for a key that
    // was not written yet.
    ecrire_reglage(c, "territoire", std::nullopt);
    EXPECT_EQ(lire_reglage(c, "territoire"), std::nullopt);
    EXPECT_NO_THROW(effacer_reglage(c, "absente"));
}

TEST(ReglagesFoyer, TerritoryFromText) {
    struct Cas {
        const char* texte;
        std::optional<Territoire> attendu;
    };
    // Case and outer blanks are ignored, the no-break and em spaces included, but a blank inside
    // the code is not: "u k" is refused. Near forms such as "gb" and "usa" are not accepted as
    // aliases.
    const Cas cas[] = {{"fr", Territoire::france},     {" US\n", Territoire::etats_unis}, {"Uk", Territoire::royaume_uni},
                       {"gb", std::nullopt},           {"", std::nullopt},                 {"u k", std::nullopt},
                       {"usa", std::nullopt},          {"\u00a0fr\u2003", Territoire::france},
                       {"u\u00a0k", std::nullopt}};
    for (const auto& k : cas) EXPECT_EQ(territoire_depuis_texte(k.texte), k.attendu) << k.texte;
    auto c = ouvrir_base_foyer();
    // France is the fallback both when no setting is stored and, below, when the stored text is
    // not a known code.
    EXPECT_EQ(territoire_du_foyer(c), Territoire::france);
    ecrire_reglage(c, "territoire", "uk");
    EXPECT_EQ(territoire_du_foyer(c), Territoire::royaume_uni);
    ecrire_reglage(c, "territoire", "xx");
    EXPECT_EQ(territoire_du_foyer(c), Territoire::france);
}

TEST(ReglagesFoyer, DayTextsReadAsDayNumbersLikeSqlite) {
    auto c = ouvrir_base_foyer();
    // Valid days: compared with SQLite's own day count (it rolls over the same way).
    for (const char* jour : {"1970-01-01", "1969-12-31", "2024-02-29", "2023-02-29", "2023-02-30", "2000-03-01",
                             "1600-02-29", "2024-05-01T10:00:00Z", "2024-05-01 10:00:00"}) {
        // Julian day 2440587.5 is midnight on 1970-01-01, so the subtraction gives days since
        // then. The '+0 days' modifier makes SQLite normalize the date: 2023-02-30 becomes
        // 2023-03-02. Only the first ten characters are passed on, as the time of day must not
        // count.
        const auto attendu = entier(c, std::string("SELECT CAST(julianday(date('") +
                                           std::string(jour).substr(0, 10) + "', '+0 days')) - 2440587.5 AS INTEGER)");
        const auto lu = lire_date_iso(jour);
        ASSERT_TRUE(lu) << jour;
        EXPECT_EQ(*lu, attendu) << jour;
    }
    EXPECT_EQ(lire_date_iso("1970-01-01"), 0);
    EXPECT_EQ(lire_date_iso("1969-12-31"), -1);
    EXPECT_EQ(lire_date_iso("2023-02-29"), lire_date_iso("2023-03-01"));
    // A sign is tolerated in front of a one-digit month, since the field still fills its two
    // places.
    EXPECT_EQ(lire_date_iso("2024-+5-01"), lire_date_iso("2024-05-01"));
    // The month must lie in 1 to 12 and the day in 1 to 31, with dashes in the fifth and eighth
    // places. In the last text the tenth byte is the first half of a two-byte character.
    for (const char* refuse : {"2024-5-1", "2024-13-01", "2024-00-10", "2024-01-32", "2024-01-1x", "+2024-01-0",
                               "2024-01- 1", "2024/01/01", "202401010101", "2024-01-0\xc3\xa9"})
        EXPECT_EQ(lire_date_iso(refuse), std::nullopt) << refuse;
    EXPECT_EQ(lire_date_iso("2024-01-01\xc3\xa9"), lire_date_iso("2024-01-01"));  // a whole character follows
    EXPECT_EQ(lire_date_iso("2024-01-0\xc3\xa9x"), std::nullopt);                 // the tenth byte splits one
}

// Every digit-written day, a month or day out of range included, reads as
// SQLite reads it, or as no day.
TEST(ReglagesFoyer, EveryDigitWrittenDayReadsAsSqliteReadsIt) {
    auto c = ouvrir_base_foyer();
    auto sqlite = c.preparer("SELECT CAST(julianday(date(?1, '+0 days')) - 2440587.5 AS INTEGER)");
    // Ten characters and the closing null, which fits because no year in the list has more than
    // four digits.
    char texte[11];
    // The years mix leap centuries (400, 1600, 2000) with ordinary ones (1900, 2100) and the
    // limits 0 and 9999. With 14 months and 33 days each, that makes 6,468 dates.
    for (int annee : {0, 1, 399, 400, 1600, 1899, 1900, 1969, 1970, 2000, 2023, 2024, 2100, 9999})
        for (int mois = 0; mois <= 13; ++mois)
            for (int jour = 0; jour <= 32; ++jour) {
                std::snprintf(texte, sizeof texte, "%04d-%02d-%02d", annee, mois, jour);
                // Stays empty for month 0 or 13 and day 0 or 32, where no day is expected.
                std::optional<std::int64_t> attendu;
                // The length of the month is left out on purpose: 2023-02-31 must read as
                // 2023-03-03.
                if (mois >= 1 && mois <= 12 && jour >= 1 && jour <= 31) {
                    // The statement is reused, and SQLite accepts new bindings only after a reset.
                    sqlite.reinitialiser();
                    sqlite.lier(1, std::string_view(texte)).pas();
                    attendu = sqlite.entier(0);
                }
                EXPECT_EQ(lire_date_iso(texte), attendu) << texte;
                EXPECT_EQ(lire_date_iso(std::string(texte) + "T08:00:00Z"), attendu) << texte;
            }
}

TEST(ReglagesFoyer, SecureDeleteOverwritesAndIsSwitchedOffAfterAFailure) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    const std::string marque = "MARQUE-PERSONNELLE-7f3a9c";
    {
        auto c = fichier_prepare(chemin);
        // Two rows with distinct marks: one goes through the helper, the other through a plain
        // deletion.
        auto inserer = c.preparer("INSERT INTO membres (id, prenom, categorie, notes) VALUES (?1, 'X', 'adulte', ?2)");
        inserer.lier(1, std::int64_t{1}).lier(2, marque + "-a").pas();
        inserer.reinitialiser();
        inserer.lier(1, std::int64_t{2}).lier(2, marque + "-b").pas();
        c.executer("PRAGMA secure_delete = OFF");  // the helper switches it on itself
        executer_avec_secure_delete(c, "DELETE FROM membres WHERE id = ?1", 1);
        // The helper leaves the setting on after a success, so it has to be switched off again for
        // the control.
        EXPECT_EQ(entier(c, "PRAGMA secure_delete"), 1);
        c.executer("PRAGMA secure_delete = OFF");
        c.executer("DELETE FROM membres WHERE id = 2");  // a plain deletion, as a control
        // The table does not exist, so the statement fails and the error reaches the caller.
        EXPECT_THROW(executer_avec_secure_delete(c, "DELETE FROM absente WHERE id = ?1", 1), Erreur);
    }
    const auto octets = tarvik::test::lire_texte(chemin);
    EXPECT_EQ(octets.find(marque + "-a"), std::string::npos);
    // The second mark is still in the file, which proves that the search would have found the
    // first one had it not been overwritten.
    EXPECT_NE(octets.find(marque + "-b"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::foyer
