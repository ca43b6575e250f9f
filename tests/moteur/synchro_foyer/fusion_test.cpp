/*
 * Checks how a received batch changes a household file, from the stamp comparison to the row, its
 * log entry and the lists of what was refused or still waits. Most cases prepare a device with
 * SQL, build rows whose stamps are set against that device's clock, pass them through recevoir,
 * then read the tables back as text. A stamp is a clock and a device number, compared in that
 * order. The later tests send several batches to one device, because waiting references, waiting
 * children and refusals depend on what came before. The last one follows the groups of a large
 * batch.
 */
#include "moteur/synchro_foyer/fusion.h"

#include <gtest/gtest.h>

#include <functional>

#include "moteur/journal/journal.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using foyer::test::entier;
using foyer::test::lignes;
using foyer::test::texte;

// The expected texts spell this number out as 77, so the two change together.
constexpr std::int64_t R = 77;  // the sending device
// Separator of the parts of a natural uid, the same byte the capture puts between them.
const std::string S = "\x1f";

// The clock is at or above the stamps this device has given, so a batch stamped horloge + 1 or
// more is newer than its local rows.
std::int64_t horloge(base::Connexion& c) { return entier(c, "SELECT lamport FROM synchro_horloge"); }

// Gives the clock and device of an entry, or -1 twice when the uid is not in the log. The merge
// refuses negative clocks, so that answer cannot be mistaken for a received stamp.
std::pair<std::int64_t, std::int64_t> tampon(base::Connexion& c, const std::string& uid) {
    auto r = c.preparer("SELECT lamport, appareil FROM synchro_lignes WHERE uid = ?1");
    r.lier(1, std::string_view(uid));
    if (!r.pas()) return {-1, -1};
    return {r.entier(0), r.entier(1)};
}

// The smallest set of values the members table accepts; without prenom the row is refused by NOT
// NULL. Tests append further columns to the result.
Valeurs membre(const std::string& prenom) {
    return {{"prenom", prenom}, {"categorie", std::string("enfant")}};
}

// Each case states one rule of the merge and runs on its own new household. The counts matter as
// much as the rows: a version that loses and a row that waits are neither applied nor refused, so
// both give 0 and 0.
TEST(FusionSynchro, ReceivedRowsFollowTheStampsAndTheSchema) {
    const std::string territoire = "reglages" + S + "territoire";
    struct Cas {
        const char* nom;
        std::string preparation;
        // A function and not a ready list, because uids and stamps are known only once the
        // preparation has run on the device.
        std::function<std::vector<LigneSynchro>(base::Connexion&)> lot;
        std::string requete, attendu;
        std::int64_t appliquees, refusees;
    };
    const std::vector<Cas> cas{
        {"an equal stamp is the same version",
         "INSERT INTO reglages VALUES ('territoire', 'fr')",
         [&](base::Connexion& c) {
             // The lot reuses the local stamp with another value. Keeping 'fr' shows that the
             // stamp decides and the contents are not compared.
             const auto [l, a] = tampon(c, territoire);
             return std::vector{vivante(territoire, "reglages", l, a, {{"cle", std::string("territoire")},
                                                                       {"valeur", std::string("us")}})};
         },
         "SELECT valeur FROM reglages", "fr\n", 0, 0},
        {"an older stamp loses, the clock compared first",
         "INSERT INTO reglages VALUES ('territoire', 'fr')",
         [&](base::Connexion& c) {
             // The greatest possible device number cannot make up for a clock one lower: a local
             // stamp (5, 12) beats (4, max).
             const auto l = tampon(c, territoire).first;
             return std::vector{vivante(territoire, "reglages", l - 1, std::numeric_limits<std::int64_t>::max(),
                                        {{"cle", std::string("territoire")}, {"valeur", std::string("us")}})};
         },
         "SELECT valeur FROM reglages", "fr\n", 0, 0},
        {"the same clock and a greater device wins",
         "INSERT INTO reglages VALUES ('territoire', 'fr')",
         [&](base::Connexion& c) {
             // With equal clocks the device number decides, so adding 1 to it is enough to win.
             // The log must still hold one entry, updated in place.
             const auto [l, a] = tampon(c, territoire);
             return std::vector{vivante(territoire, "reglages", l, a + 1, {{"cle", std::string("territoire")},
                                                                           {"valeur", std::string("us")}})};
         },
         "SELECT valeur, (SELECT count(*) FROM synchro_lignes WHERE tab = 'reglages') FROM reglages", "us|1\n", 1, 0},
        {"a clock of exactly 2^52 is applied and raises the clock", "",
         [](base::Connexion&) {
             // 2^52 is the last clock accepted. The device's own clock must reach at least that
             // value, or its next local change would carry an older stamp than the row it changes.
             return std::vector{vivante("reglages" + S + "k", "reglages", 4503599627370496, R,
                                        {{"cle", std::string("k")}, {"valeur", std::string("v")}})};
         },
         "SELECT r.valeur, s.lamport, (SELECT lamport FROM synchro_horloge) >= s.lamport FROM reglages r JOIN "
         "synchro_lignes s ON s.tab = 'reglages' AND s.rid = r.rowid",
         "v|4503599627370496|1\n", 1, 0},
        {"a clock of 2^52 + 1 is refused and listed", "",
         [](base::Connexion&) {
             // One above the limit. The refusal leaves neither a row nor a log entry, just the
             // line in synchro_rejets, and the clock value is kept there as it came.
             return std::vector{vivante("reglages" + S + "k", "reglages", 4503599627370497, R,
                                        {{"cle", std::string("k")}, {"valeur", std::string("v")}})};
         },
         "SELECT (SELECT count(*) FROM reglages), (SELECT count(*) FROM synchro_lignes WHERE tab = 'reglages'), "
         "raison, lamport, appareil FROM synchro_rejets",
         "0|0|horloge hors limites : 4503599627370497|4503599627370497|77\n", 0, 1},
        {"a negative clock is refused and listed", "",
         [](base::Connexion&) { return std::vector{vivante("m1", "membres", -1, R, membre("Léo"))}; },
         "SELECT (SELECT count(*) FROM membres), raison FROM synchro_rejets", "0|horloge hors limites : -1\n", 0, 1},
        {"a deletion of an unknown uid leaves its tombstone", "",
         [](base::Connexion&) { return std::vector{effacee("x1", "membres", 10, R)}; },
         "SELECT (SELECT count(*) FROM membres), tab, rid, lamport, appareil FROM synchro_lignes WHERE uid = 'x1'",
         "0|membres|∅|10|77\n", 1, 0},
        {"a deletion newer than a local edit removes the row",
         "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'); UPDATE membres SET prenom = 'Anna'",
         [](base::Connexion& c) {
             // The insert and the update both moved the clock, so the deletion is stamped past the
             // current clock in order to beat the later of the two.
             return std::vector{effacee(uid_de(c, "membres", 1), "membres", horloge(c) + 5, R)};
         },
         "SELECT (SELECT count(*) FROM membres), rid, appareil FROM synchro_lignes WHERE tab = 'membres'", "0|∅|77\n",
         1, 0},
        {"a local edit newer than a deletion keeps the row",
         "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')",
         [](base::Connexion& c) { return std::vector{effacee(uid_de(c, "membres", 1), "membres", 1, R)}; },
         "SELECT prenom FROM membres", "Ana\n", 0, 0},
        {"an edit newer than a local deletion brings the row back under its uid",
         "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'); DELETE FROM membres",
         [](base::Connexion& c) {
             // uid_de would find nothing here: the deleted row's entry has a NULL rid. The table
             // has a single entry, so the table name is enough.
             const auto uid = texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'membres'");
             return std::vector{vivante(uid, "membres", horloge(c) + 5, R, membre("Léa"))};
         },
         "SELECT m.prenom, s.appareil, (SELECT count(*) FROM synchro_lignes WHERE tab = 'membres') FROM membres m "
         "JOIN synchro_lignes s ON s.tab = 'membres' AND s.rid = m.id",
         "Léa|77|1\n", 1, 0},
        {"an object of a dwelling deleted here is buried with a newer stamp of this device",
         "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal'); DELETE FROM habitations",
         [](base::Connexion& c) {
             // The dwelling is known here as a tombstone, which is what sets this case apart from
             // an uid never seen.
             const auto lieu = texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'habitations'");
             // It arrives as (5, 77) and must end as a tombstone with a clock above 5 and this
             // device's number. Being newer than the sender's version, that tombstone wins there
             // too. The row counts as applied although no object remains.
             return std::vector{vivante("o1", "objets", 5, R,
                                        {{"habitation_id", Reference{lieu}}, {"genre", std::string("lampe")}})};
         },
         "SELECT (SELECT count(*) FROM objets), rid, appareil = (SELECT appareil FROM synchro_horloge), lamport > 5 "
         "FROM synchro_lignes WHERE uid = 'o1'",
         "0|∅|1|1\n", 1, 0},
        {"an object of an unknown dwelling is left for a later batch", "",
         [](base::Connexion&) {
             // No log entry and no refusal may be left: an entry under this stamp would make the
             // same version look already received when it is sent again with its dwelling.
             return std::vector{vivante("o1", "objets", 5, R,
                                        {{"habitation_id", Reference{"inconnue"}}, {"genre", std::string("lampe")}})};
         },
         "SELECT (SELECT count(*) FROM objets), (SELECT count(*) FROM synchro_lignes WHERE uid = 'o1'), "
         "(SELECT count(*) FROM synchro_rejets)",
         "0|0|0\n", 0, 0},
        {"a photo of an unknown object waits: its key is the object's own number", "",
         [](base::Connexion&) {
             // The reference is also the row's key, so it cannot be stored as NULL and filled in
             // later. The whole row waits, and synchro_renvois stays empty.
             return std::vector{vivante("objets_photos" + S + "o9", "objets_photos", 5, R,
                                        {{"objet_id", Reference{"o9"}}, {"photo", Octets{{1, 2}}}})};
         },
         "SELECT (SELECT count(*) FROM objets_photos), (SELECT count(*) FROM synchro_renvois), "
         "(SELECT count(*) FROM synchro_lignes WHERE tab = 'objets_photos')",
         "0|0|0\n", 0, 0},
        {"porte_par to an unknown member is applied as NULL and waits", "",
         [](base::Connexion&) {
             // This reference may be NULL, so the row is applied at once. The uid, the column and
             // the target are noted in synchro_renvois so that the link can be set when m0
             // arrives.
             auto v = membre("Léo");
             v.emplace_back("porte_par", Reference{"m0"});
             return std::vector{vivante("m1", "membres", 5, R, v)};
         },
         "SELECT m.prenom, m.porte_par, r.uid, r.colonne, r.cible FROM membres m, synchro_renvois r",
         "Léo|∅|m1|porte_par|m0\n", 1, 0},
        {"an unknown column is ignored and a missing one takes its default", "",
         [](base::Connexion&) {
             // The row must get number 1 and not 42: row numbers belong to each file, and the uid
             // is what identifies a member across devices.
             auto v = membre("Léo");
             v.emplace_back("venue_d_ailleurs", std::string("x"));
             v.emplace_back("id", std::int64_t{42});  // never taken for a random-uid table
             return std::vector{vivante("m1", "membres", 5, R, v)};
         },
         "SELECT id, prenom, notes = '' FROM membres", "1|Léo|1\n", 1, 0},
        {"a column the sender does not send keeps its value on update",
         "INSERT INTO membres (prenom, categorie, notes) VALUES ('Ana', 'adulte', 'lunettes')",
         [](base::Connexion& c) {
             // Only prenom is sent. An update that wrote defaults into the columns left out would
             // lose 'lunettes'.
             return std::vector{vivante(uid_de(c, "membres", 1), "membres", horloge(c) + 1, R,
                                        {{"prenom", std::string("Anna")}})};
         },
         "SELECT prenom, categorie, notes FROM membres", "Anna|adulte|lunettes\n", 1, 0},
        {"of two received principal dwellings the newest stays principal",
         "INSERT INTO habitations (nom, role) VALUES ('A', 'principal')",
         [](base::Connexion& c) {
             // Read once, so both stamps start from the same base: B gets h + 10 and C gets h + 5.
             // C comes last in the batch yet loses the role, so the stamps decide and not the
             // order of arrival. A, stamped at h or below, becomes secondary too.
             const auto h = horloge(c);
             return std::vector{
                 vivante("h2", "habitations", h + 10, R, {{"nom", std::string("B")}, {"role", std::string("principal")}}),
                 vivante("h3", "habitations", h + 5, R, {{"nom", std::string("C")}, {"role", std::string("principal")}})};
         },
         "SELECT nom, role FROM habitations ORDER BY nom", "A|secondaire\nB|principal\nC|secondaire\n", 2, 0},
        {"a natural key deleted then received again keeps its uid",
         "INSERT INTO reglages VALUES ('x', 'a'); DELETE FROM reglages",
         [](base::Connexion& c) {
             // The natural uid is built from the key, so the new version meets the tombstone of
             // the deleted setting and revives that entry. A count of 2 would mean a second entry
             // had been made.
             return std::vector{vivante("reglages" + S + "x", "reglages", horloge(c) + 3, R,
                                        {{"cle", std::string("x")}, {"valeur", std::string("b")}})};
         },
         "SELECT s.uid = 'reglages' || char(31) || 'x', r.valeur, (SELECT count(*) FROM synchro_lignes WHERE tab = "
         "'reglages') FROM reglages r JOIN synchro_lignes s ON s.tab = 'reglages' AND s.rid = r.rowid",
         "1|b|1\n", 1, 0},
        {"tasks with and without a catalogue key keep the uids they came with",
         "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal')",
         [](base::Connexion& c) {
             // The dwelling's uid is random and is also a part of the first task's natural uid, so
             // it has to be read from the device.
             const auto lieu = uid_de(c, "habitations", 1);
             const auto h = horloge(c);
             // The expected length of 54 is 6 for taches, 6 for lampes, 32 for the dwelling's uid,
             // 7 for coupure and 3 separators. The second task has no key and keeps its
             // 32-character uid.
             return std::vector{
                 vivante("taches" + S + "lampes" + S + lieu + S + "coupure", "taches", h + 1, R,
                         {{"habitation_id", Reference{lieu}}, {"scenario", std::string("coupure")},
                          {"cle", std::string("lampes")}, {"texte", std::string("Lampes")}}),
                 vivante("0123456789abcdef0123456789abcdef", "taches", h + 2, R,
                         {{"habitation_id", Reference{lieu}}, {"scenario", std::string("coupure")},
                          {"cle", std::monostate{}}, {"texte", std::string("À moi")}})};
         },
         "SELECT coalesce(t.cle, '-'), t.habitation_id, length(s.uid), s.appareil FROM taches t JOIN synchro_lignes s "
         "ON s.tab = 'taches' AND s.rid = t.id ORDER BY t.id",
         "lampes|1|54|77\n-|1|32|77\n", 2, 0},
        {"a journal row is taken from its author only, and never deleted", "",
         [](base::Connexion&) {
             // Builds a journal row whose author is the argument, so the author can differ from
             // the device that stamps the row.
             auto j = [](std::int64_t appareil) {
                 return Valeurs{{"le_ms", std::int64_t{1}}, {"appareil", appareil}, {"sujet", std::string("membres")},
                                {"action", std::string("ajout")}};
             };
             // j1 names its sender as author and is applied. j2 names device 99 while coming from
             // 77, and j3 is a deletion; both are refused, which gives 1 applied and 2 refused.
             return std::vector{vivante("j1", "journal", 5, R, j(R)), vivante("j2", "journal", 5, R, j(99)),
                                effacee("j3", "journal", 5, R)};
         },
         "SELECT group_concat(s.uid) FROM journal j JOIN synchro_lignes s ON s.tab = 'journal' AND s.rid = j.id "
         "UNION ALL SELECT group_concat(raison, ' / ') FROM synchro_rejets",
         "j1\nligne du journal qui n'est pas de l'appareil qui l'envoie / Le journal du foyer ne s'efface pas.\n", 1,
         2},
        {"an uid held by a row of another table is refused",
         "INSERT INTO reglages VALUES ('x', 'a')",
         [](base::Connexion& c) {
             // The stamp is newer than the local one, so it would win if it were compared alone.
             // The table is checked as well, and the setting keeps its value.
             return std::vector{vivante("reglages" + S + "x", "membres", horloge(c) + 5, R, membre("Léo"))};
         },
         "SELECT (SELECT count(*) FROM membres), (SELECT valeur FROM reglages), raison FROM synchro_rejets",
         "0|a|uid d'une autre table : reglages\n", 0, 1},
        {"a table this version does not sync is refused and listed", "",
         [](base::Connexion&) {
             // If this row were applied it would suspend the journal on the receiving device; the
             // flag must still read 0.
             return std::vector{vivante("z", "journal_etat", 5, R, {{"suspendu", std::int64_t{1}}})};
         },
         "SELECT (SELECT suspendu FROM journal_etat), raison FROM synchro_rejets", "0|table inconnue : journal_etat\n",
         0, 1},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        Appareil a;
        if (!k.preparation.empty()) a.c().executer(k.preparation);
        // Counts the entries written by this device. A journal row received from device 77 is left
        // out, so the case that accepts one does not disturb the comparison.
        const std::string propres = "SELECT count(*) FROM journal WHERE appareil = (SELECT appareil FROM synchro_horloge)";
        // Taken after the preparation, whose own changes are journaled.
        const auto journal = entier(a.c(), propres);
        const auto bilan = recevoir(a, k.lot(a.c()));
        EXPECT_EQ(lignes(a.c(), k.requete), k.attendu);
        EXPECT_EQ(bilan.appliquees, k.appliquees);
        EXPECT_EQ(bilan.refusees, k.refusees);
        // The merge writes no journal entry of its own and leaves the journal on.
        EXPECT_EQ(entier(a.c(), propres), journal);
        EXPECT_EQ(entier(a.c(), "SELECT suspendu FROM journal_etat"), 0);
    }
}

// One batch is refused twice, first because its bytes are incomplete and then because the service
// is stopped. Each time the rows, the clock and the transaction state must be as before.
TEST(FusionSynchro, ABatchCutInItsLastRowOrAStoppedServiceChangesNothing) {
    Appareil a;
    a.c().executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    const auto avant = foyer::test::toutes_les_lignes(a.c());
    const auto horloge_avant = horloge(a.c());
    // Whole, this batch would add a member and delete another, so applying either part of it would
    // show in the comparison.
    auto lot = encoder_lignes_synchro(std::vector{vivante("m2", "membres", 5, R, membre("Léo")),
                                                  effacee(uid_de(a.c(), "membres", 1), "membres", 1000, R)});
    std::atomic<bool> arret{false};
    std::string erreur;
    try {
        // Without its last byte the batch still holds m2 complete. m2 must not be applied either,
        // so decoding has to fail before the first write.
        recevoir_lot_synchro(a.etat, arret, std::span(lot).first(lot.size() - 1));
    } catch (const Erreur& e) {
        erreur = e.what();
    }
    EXPECT_EQ(erreur, "données de synchronisation tronquées");
    arret = true;
    try {
        // The full batch this time, so the error can come only from the flag. If nothing were
        // thrown, erreur would keep the earlier text and the next check would fail.
        recevoir_lot_synchro(a.etat, arret, lot);
    } catch (const Erreur& e) {
        erreur = e.what();
    }
    EXPECT_EQ(erreur, "synchronisation arrêtée");
    EXPECT_EQ(foyer::test::toutes_les_lignes(a.c()), avant);
    EXPECT_EQ(horloge(a.c()), horloge_avant);
    // A transaction left open by the failure would block or swallow the next changes made on this
    // connection.
    EXPECT_FALSE(a.c().en_transaction());
}

// Fault: a nullable reference to a row that came later stayed NULL for good
// while both devices held the same stamps.
TEST(FusionSynchro, ANullableReferenceIsSetOnceItsRowArrivesWithoutANewStamp) {
    // m1 arrives before m0, the member it points to, so porte_par is first stored as NULL.
    Appareil a;
    auto enfant = membre("Léo");
    enfant.emplace_back("porte_par", Reference{"m0"});
    recevoir(a, {vivante("m1", "membres", 5, R, enfant)});
    const auto journal = entier(a.c(), "SELECT count(*) FROM journal");
    // This batch carries m0 alone; setting the link on m1 has to come from what was noted earlier.
    recevoir(a, {vivante("m0", "membres", 6, R, membre("Ana"))});
    EXPECT_EQ(lignes(a.c(), "SELECT e.prenom, p.prenom FROM membres e JOIN membres p ON p.id = e.porte_par"),
              "Léo|Ana\n");
    // The stamp must stay as sent: the link completes the same version. A new stamp would make
    // this copy look like a later edit and send it back to its author.
    EXPECT_EQ(tampon(a.c(), "m1"), (std::pair<std::int64_t, std::int64_t>(5, R)));
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_renvois"), 0);
    // Filling in the link is no household change, so it is not journaled.
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM journal"), journal);

    // A newer version of the row drops what it waited for.
    recevoir(a, {vivante("m2", "membres", 7, R, {{"prenom", std::string("Zoé")}, {"categorie", std::string("adulte")},
                                                 {"porte_par", Reference{"m9"}}})});
    // Version 8 no longer names m9. If the note from version 7 stayed, a later arrival of m9 would
    // set a link that the current version does not have.
    recevoir(a, {vivante("m2", "membres", 8, R, membre("Zoé"))});
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_renvois"), 0);
}

// Fault: a refused row was buried under the peer's stamp and nothing said so.
TEST(FusionSynchro, RefusedRowsAreListedAndOfferedAgainAfterASchemaChange) {
    // m1 has no prenom and breaks a NOT NULL constraint; m2 in the same batch is valid. One
    // refused row must not undo the others.
    Appareil a;
    const auto bilan = recevoir(a, {vivante("m1", "membres", 5, R, {{"categorie", std::string("adulte")}}),
                                    vivante("m2", "membres", 6, R, membre("Léo"))});
    EXPECT_EQ(bilan.appliquees, 1);
    EXPECT_EQ(bilan.refusees, 1);
    // The tombstone keeps the sender's own stamp (5, 77), so the same version coming again
    // compares as equal and is not tried a second time.
    EXPECT_EQ(lignes(a.c(), "SELECT rid, lamport, appareil FROM synchro_lignes WHERE uid = 'm1'"), "∅|5|77\n");
    EXPECT_EQ(lignes(a.c(), "SELECT uid, tab, lamport, appareil, raison LIKE '%NOT NULL%', le_ms > 0 FROM "
                            "synchro_rejets"),
              "m1|membres|5|77|1|1\n");

    // An opening with the same schema keeps them; one whose schema moved
    // lets the row come again.
    a.etat.installer(base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation));
    {
        // This opening finds the schema unchanged, so the refusal stays listed. The inner block
        // closes the connection before the next opening.
        auto c = ouvrir_appareil(a.chemin);
        EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_rejets"), 1);
        // Removing one capture trigger is enough for the next opening to see a changed schema.
        c.executer("DROP TRIGGER synchro_cave_vins_modif");
    }
    auto c = ouvrir_appareil(a.chemin);
    // The refusal and its tombstone have to go together: if the tombstone stayed, version (5, 77)
    // would still look received and could not come again. m2 was applied normally and keeps its
    // entry.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_rejets"), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE uid = 'm1'"), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE uid = 'm2' AND rid IS NOT NULL"), 1);
}

// Fault: a child whose parent had not arrived was deleted here and, through
// the newer tombstone, on its sender too.
TEST(FusionSynchro, AChildOfAnUnknownParentWaitsAndIsAppliedOnceTheParentCame) {
    Appareil a;
    // Kept in a variable because the very same version is sent twice, with its stamp unchanged.
    const auto objet = vivante("o1", "objets", 5, R, {{"habitation_id", Reference{"h1"}}, {"genre", std::string("lampe")}});
    const auto attend = recevoir(a, {objet});
    EXPECT_EQ(attend.appliquees, 0);
    EXPECT_EQ(attend.en_attente, 1);
    // With no log entry the object still counts as unknown here, so it can be applied when it
    // comes back.
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_lignes WHERE uid = 'o1'"), 0);
    EXPECT_EQ(lignes(a.c(), "SELECT uid, tab, lamport, appareil FROM synchro_attentes"), "o1|objets|5|77\n");
    // The dwelling comes first in the batch, so the object's reference can be resolved when its
    // turn comes. Its clock of 4 is lower than the object's 5, which does not matter: stamps are
    // compared between versions of one row.
    recevoir(a, {vivante("h1", "habitations", 4, R, {{"nom", std::string("Maison")}, {"role", std::string("principal")}}),
                 objet});
    EXPECT_EQ(lignes(a.c(), "SELECT o.genre, s.lamport, s.appareil FROM objets o JOIN synchro_lignes s ON s.tab = "
                            "'objets' AND s.rid = o.id"),
              "lampe|5|77\n");
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_attentes"), 0) << "applied: it waits no more";

    // A dwelling this device refused is no deleted one: its objects wait,
    // listed once however often they come.
    const std::vector lot{vivante("h2", "habitations", 6, R, {{"nom", std::string("Cabane")}}),
                          vivante("o2", "objets", 7, R, {{"habitation_id", Reference{"h2"}}, {"genre", std::string("lampe")}})};
    for (int fois = 0; fois < 2; ++fois) {
        const auto bilan = recevoir(a, lot);
        EXPECT_EQ(bilan.appliquees, 0);
        // On the second pass h2 has the stamp already in the log, so it is skipped and not counted
        // again. o2 has no entry and is counted as waiting each time.
        EXPECT_EQ(bilan.refusees, fois == 0 ? 1 : 0) << "the dwelling is buried under its stamp";
        EXPECT_EQ(bilan.en_attente, 1);
    }
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_lignes WHERE uid = 'o2'"), 0);
    // The list holds one line after two passes, so a repeated wait replaces or keeps the earlier
    // line.
    EXPECT_EQ(lignes(a.c(), "SELECT uid, lamport FROM synchro_attentes"), "o2|7\n");
    EXPECT_EQ(compter_lignes_en_attente(a.c()), 1);
    // Deleted on its sender since: the tombstone ends the wait.
    recevoir(a, {effacee("o2", "objets", 8, R)});
    EXPECT_EQ(compter_lignes_en_attente(a.c()), 0);
    EXPECT_EQ(entier(a.c(), "SELECT count(*) FROM synchro_attentes"), 0);
}

// Fault: INSERT OR REPLACE removed the local row of the same key without its
// delete trigger, leaving its log entry pointing at nothing.
TEST(FusionSynchro, ASameKeyRowUnderAnotherUidIsDeletedThroughItsTrigger) {
    Appareil a;
    // Changing the uid by hand gives the setting 'x' an entry that does not match its natural uid,
    // which a plain insert would not produce.
    a.c().executer("INSERT INTO reglages VALUES ('x', 'a'); UPDATE synchro_lignes SET uid = 'autre' WHERE tab = 'reglages'");
    // The received row has the same key under the natural uid, so the local row has to make room
    // for it.
    recevoir(a, {vivante("reglages" + S + "x", "reglages", horloge(a.c()) + 3, R,
                         {{"cle", std::string("x")}, {"valeur", std::string("b")}})});
    // The old uid ends as a tombstone stamped by this device, which shows that its delete trigger
    // ran. The new uid is live and has the sender's device number.
    EXPECT_EQ(lignes(a.c(), "SELECT uid, rid IS NULL, appareil = (SELECT appareil FROM synchro_horloge) FROM "
                            "synchro_lignes WHERE tab = 'reglages' ORDER BY uid"),
              "autre|1|1\nreglages" + S + "x|0|0\n");
    EXPECT_EQ(lignes(a.c(), "SELECT valeur FROM reglages"), "b\n");
}

// A large batch is applied by groups, each committed by itself with the
// household lock let go, and its progress told after each group.
TEST(FusionSynchro, ALargeBatchIsAppliedByGroupsEachCommittedAndItsProgressTold) {
    Appareil a;
    // Three rows above the group size gives one full group and one short one. Were the size 10,
    // the progress would be (10, 13) and then (13, 13).
    const std::size_t n = lignes_par_transaction + 3;
    // This name hides the query helper lignes inside the test.
    std::vector<LigneSynchro> lignes;
    for (std::size_t i = 0; i < n; ++i)
        lignes.push_back(vivante("m" + std::to_string(i), "membres", 5, R, membre("P" + std::to_string(i))));
    std::atomic<bool> arret{false};
    std::vector<std::pair<std::size_t, std::size_t>> etapes;
    std::vector<std::string> vues;
    const auto lot = encoder_lignes_synchro(lignes);
    const auto bilan = recevoir_lot_synchro(a.etat, arret, lot, std::nullopt, [&](std::size_t fait, std::size_t total) {
        etapes.emplace_back(fait, total);
        // Free for a command, and what the group brought is committed.
        std::unique_lock essai(a.etat.verrou, std::try_to_lock);
        EXPECT_TRUE(essai.owns_lock());
        EXPECT_FALSE(a.c().en_transaction());
        // This connection would also see its own uncommitted rows, so the count proves a commit
        // only together with the transaction check above.
        vues.push_back(foyer::test::texte(a.c(), "SELECT count(*) FROM membres"));
    });
    // The result adds up both groups, not just the last one.
    EXPECT_EQ(bilan.appliquees, static_cast<std::int64_t>(n));
    EXPECT_EQ(etapes, (std::vector<std::pair<std::size_t, std::size_t>>{{lignes_par_transaction, n}, {n, n}}));
    // The counts seen by the callback match the progress it was told, so each report comes after
    // its group is written.
    EXPECT_EQ(vues, (std::vector<std::string>{std::to_string(lignes_par_transaction), std::to_string(n)}));
}

}  // namespace
}  // namespace tarvik::synchro_foyer
