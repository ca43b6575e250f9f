// The fingerprint, the summary and the choice of rows two devices send each
// other: what is chosen against which peer summary, in which order, and how
// batches are cut.
#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/synchro_foyer/sommaire.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using Octets8 = std::vector<std::uint8_t>;

// Seven bits a byte, lowest first, the high bit saying that more follow. 300 gives 0xAC then 0x02:
// its low seven bits are 0x2C, plus the flag, and 300 >> 7 is 2.
void varint(std::uint64_t v, Octets8& o) {
    while (v >= 0x80) {
        o.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    o.push_back(static_cast<std::uint8_t>(v));
}

struct EntreePair {
    std::string uid;
    std::int64_t lamport, appareil;
};
// Writes a peer's summary by hand, so the reader is tested against bytes and not against its own
// encoder. The layout is a count, then for each entry the uid's length, its bytes, the clock and
// the device. `nombre` lets the count lie about the entries that follow.
Octets8 sommaire_de(const std::vector<EntreePair>& entrees, std::optional<std::uint64_t> nombre = std::nullopt) {
    Octets8 o;
    varint(nombre.value_or(entrees.size()), o);
    for (const auto& e : entrees) {
        varint(e.uid.size(), o);
        o.insert(o.end(), e.uid.begin(), e.uid.end());
        // Zigzag keeps small negative numbers short: 1 becomes 2, -1 becomes 1, -3 becomes 5. The
        // left shift is done on the unsigned value, and the right shift by 63 gives all ones for a
        // negative number.
        varint((static_cast<std::uint64_t>(e.lamport) << 1) ^ static_cast<std::uint64_t>(e.lamport >> 63), o);
        varint((static_cast<std::uint64_t>(e.appareil) << 1) ^ static_cast<std::uint64_t>(e.appareil >> 63), o);
    }
    return o;
}

// Writes a log entry without any row behind it, which is enough for code that reads only the log.
// Without `rid` the third parameter stays unbound, which SQLite stores as NULL: the mark of a
// deletion.
void entree_log(base::Connexion& c, const std::string& uid, const std::string& tab, std::optional<int> rid,
                std::int64_t lamport, std::int64_t appareil) {
    auto r = c.preparer("INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) VALUES (?1, ?2, ?3, ?4, ?5)");
    r.lier(1, uid).lier(2, tab).lier(4, lamport).lier(5, appareil);
    if (rid) r.lier(3, static_cast<std::int64_t>(*rid));
    r.pas();
}

TEST(EmpreinteSynchro, EqualLogsGiveEqualFingerprintsAndAnyStampChangesIt) {
    Appareil a("a.sqlite"), b("b.sqlite");
    for (auto* x : {&a, &b}) {
        // Both logs are emptied first, so they hold exactly the same two entries whatever the
        // opening of a household has logged.
        x->c().executer("DELETE FROM synchro_lignes");
        entree_log(x->c(), "u1", "membres", 1, 5, 9);
        entree_log(x->c(), "u2", "membres", std::nullopt, 6, 9);
    }
    EXPECT_EQ(empreinte_synchro(a.c()), empreinte_synchro(b.c()));
    // Only the device half of a deletion's stamp changes, the least visible difference there can
    // be.
    b.c().executer("UPDATE synchro_lignes SET appareil = 10 WHERE uid = 'u2'");
    EXPECT_NE(empreinte_synchro(a.c()), empreinte_synchro(b.c()));
    b.c().executer("UPDATE synchro_lignes SET appareil = 9 WHERE uid = 'u2'");
    // The order of insertion does not matter: the log is read by uid.
    b.c().executer("DELETE FROM synchro_lignes WHERE uid = 'u1'");
    // `u1` now comes after `u2` in this log, while the other device has them the other way round.
    entree_log(b.c(), "u1", "membres", 1, 5, 9);
    EXPECT_EQ(empreinte_synchro(a.c()), empreinte_synchro(b.c()));
}

// A device that keeps received rows aside without a log entry must be
// heard to have changed, or its sender never learns it.
TEST(EmpreinteSynchro, RowsKeptAsideChangeTheAnnouncedOneUntilTheLogHasTheirVersion) {
    Appareil a;
    a.c().executer("DELETE FROM synchro_lignes");
    entree_log(a.c(), "u1", "membres", std::nullopt, 5, 9);
    const std::uint64_t journal = empreinte_synchro(a.c());
    // With nothing kept aside, the announced fingerprint is exactly the log's.
    EXPECT_EQ(empreinte_annoncee(a.c()), journal);
    // Refused and buried under the sender's stamp: the log says it already.
    a.c().executer("INSERT INTO synchro_rejets VALUES ('u1', 'membres', 5, 9, 'contrainte', 1)");
    EXPECT_EQ(empreinte_annoncee(a.c()), journal);

    // `o1` has no log entry at all, so the waiting row has to count in what is announced.
    a.c().executer("INSERT INTO synchro_attentes VALUES ('o1', 'objets', 7, 9, 1)");
    const std::uint64_t attente = empreinte_annoncee(a.c());
    EXPECT_NE(attente, journal);
    // The time of noting is left out. If it counted, a row received again and again would make the
    // device look changed each time.
    a.c().executer("UPDATE synchro_attentes SET le_ms = 2");
    EXPECT_EQ(empreinte_annoncee(a.c()), attente) << "noted again, the same row";
    a.c().executer("INSERT INTO synchro_rejets VALUES ('m9', 'membres', 4503599627370497, 9, 'horloge', 1)");
    EXPECT_NE(empreinte_annoncee(a.c()), attente);
    // The log's own fingerprint never moved: the rows kept aside count only in the announced one.
    EXPECT_EQ(empreinte_synchro(a.c()), journal);

    // `o1` enters at the very stamp that was waiting, (7, 9), and `m9` one clock above its refused
    // version. Either is enough for the row kept aside to stop counting, and the deletion of `m9`
    // serves as well as a live row.
    entree_log(a.c(), "o1", "objets", 3, 7, 9);
    entree_log(a.c(), "m9", "membres", std::nullopt, 4503599627370498, 1);
    EXPECT_EQ(empreinte_annoncee(a.c()), empreinte_synchro(a.c())) << "newer versions in the log";
}

TEST(SommaireSynchro, ItsOwnSummaryChoosesNothingAndAnEmptyOneChoosesEverything) {
    Appareil a;
    a.c().executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'enfant')");
    // The deleted row keeps a log entry without a `rid`, so the counts below cover deletions too.
    a.c().executer("DELETE FROM membres WHERE prenom = 'Bo'");
    const auto propre = sommaire_synchro(a.c());
    EXPECT_TRUE(lignes_a_envoyer(a.c(), propre).empty());
    const auto pair = lire_sommaire_synchro(propre);
    // One entry read back for each line of the log, so no two uids were merged or lost on the way.
    EXPECT_EQ(pair.size(), static_cast<std::size_t>(foyer::test::entier(a.c(), "SELECT count(*) FROM synchro_lignes")));
    EXPECT_EQ(lignes_a_envoyer(a.c(), sommaire_de({})).size(), pair.size());
}

TEST(LignesAEnvoyer, StampsAreComparedClockFirstAndOnlyNewerOnesGo) {
    Appareil a;
    a.c().executer("DELETE FROM synchro_lignes");
    entree_log(a.c(), "egale", "membres", 1, 5, 9);
    entree_log(a.c(), "horloge-plus-grande", "membres", 2, 6, 1);
    entree_log(a.c(), "appareil-plus-grand", "membres", 3, 5, 10);
    entree_log(a.c(), "plus-ancienne", "membres", 4, 5, 9);
    entree_log(a.c(), "absente-chez-le-pair", "membres", 5, 1, 1);
    // Clocks are compared as signed numbers: -1 here is newer than the -2 the peer has.
    entree_log(a.c(), "negative", "membres", 6, -1, 1);
    // The clock decides first: 6 beats 5 even though device 1 is below 99. At equal clocks the
    // device decides, 10 over 9. An equal stamp and an older one (5 against 6) stay here, and a
    // uid that only the peer knows is passed over.
    const auto choisies = lignes_a_envoyer(a.c(), sommaire_de({{"egale", 5, 9},
                                                               {"horloge-plus-grande", 5, 99},
                                                               {"appareil-plus-grand", 5, 9},
                                                               {"plus-ancienne", 6, 0},
                                                               {"negative", -2, 5},
                                                               {"inconnue-ici", 1, 1}}));
    // All are live rows of one table, so only the order by uid shows here, not the order of the
    // entries.
    EXPECT_EQ(choisies, (std::vector<std::string>{"absente-chez-le-pair", "appareil-plus-grand", "horloge-plus-grande",
                                                  "negative"}));
}

TEST(LignesAEnvoyer, DeletionsGoChildrenFirstThenLiveRowsParentsFirstThenByUidBytes) {
    Appareil a;
    a.c().executer("DELETE FROM synchro_lignes");
    // membres comes before membres_photos in the synced list, sac_articles after both.
    entree_log(a.c(), "b", "membres", 1, 1, 1);
    // A prefix sorts before the longer uid, so the order expected is `a`, `ab`, `b`.
    entree_log(a.c(), "ab", "membres", 2, 1, 1);
    entree_log(a.c(), "a", "membres", 3, 1, 1);
    // The bytes are 0xC3 0xA9. Compared as signed chars they would be negative and sort before
    // `a`, and two devices could disagree on the order.
    entree_log(a.c(), "\xc3\xa9", "membres", 4, 1, 1);  // above every ASCII byte
    entree_log(a.c(), "p", "membres_photos", 5, 1, 1);
    // A table this device does not know ranks after the whole synced list: its live rows go last
    // and its deletions, in reverse order, first.
    entree_log(a.c(), "x", "table_future", 6, 1, 1);
    entree_log(a.c(), "m-", "membres", std::nullopt, 1, 1);
    entree_log(a.c(), "p-", "membres_photos", std::nullopt, 1, 1);
    entree_log(a.c(), "s-", "sac_articles", std::nullopt, 1, 1);
    entree_log(a.c(), "x-", "table_future", std::nullopt, 1, 1);
    // Deletions run through the tables backwards, so a child goes before its parent. Live rows
    // then run forwards, so a parent is there before what refers to it.
    EXPECT_EQ(lignes_a_envoyer(a.c(), sommaire_de({})),
              (std::vector<std::string>{"x-", "s-", "p-", "m-", "a", "ab", "b", "\xc3\xa9", "p", "x"}));
}

TEST(LireSommaireSynchro, HostileBodiesAreRefusedAndALaterDuplicateWins) {
    // Each body breaks one rule. The count of a million million comes with no entry and must not
    // drive an allocation or a loop. The length 0xFF 0xFF 0x03 reads as 65535 with one byte left.
    // The last one holds an eleven byte varint, where 64 bits need ten at most.
    const std::vector<std::pair<const char*, Octets8>> refuses{
        {"vide", {}},
        {"compte sans entrées", sommaire_de({}, 1'000'000'000'000ull)},
        {"longueur au-delà du corps", {1, 0xFF, 0xFF, 0x03, 'a'}},
        {"octets en trop", [] {
             auto o = sommaire_de({{"u", 1, 1}});
             o.push_back(0);
             return o;
         }()},
        {"UTF-8 invalide", sommaire_de({{"\xff", 1, 1}})},
        {"varint de onze octets", {1, 1, 'u', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0}},
    };
    for (const auto& [nom, octets] : refuses) EXPECT_THROW(lire_sommaire_synchro(octets), Erreur) << nom;

    // `u` comes twice: two entries remain and the second, (7, -3), is the one kept. Its negative
    // device also checks the zigzag reading.
    const auto lu = lire_sommaire_synchro(sommaire_de({{"u", 1, 1}, {"v", 2, 2}, {"u", 7, -3}}));
    ASSERT_EQ(lu.size(), 2u);
    EXPECT_EQ(lu.at("u").lamport, 7);
    EXPECT_EQ(lu.at("u").appareil, -3);
}

TEST(EncoderLotSynchro, CutsAtTheThresholdSkipsMissingAndOversizedRowsAndNeverOverflows) {
    Appareil a;
    // Long enough that the one row holding it exceeds the limit of 1000 bytes used further down.
    const std::string grand(3000, 'n');
    a.c().executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'enfant'), ('Cy', 'adulte')");
    a.c().executer("INSERT INTO membres (prenom, categorie, notes) VALUES ('Grand', 'adulte', '" + grand + "')");
    const auto uid = [&](const char* prenom) {
        return foyer::test::texte(a.c(), std::string("SELECT s.uid FROM synchro_lignes s JOIN membres m ON s.tab = "
                                                     "'membres' AND s.rid = m.id WHERE m.prenom = '") + prenom + "'");
    };
    // The positions matter below: 0 Ana, 1 the uid without an entry, 2 the big row, 3 Bo, 4 Cy.
    const std::vector<std::string> uids{uid("Ana"), "sans-entree", uid("Grand"), uid("Bo"), uid("Cy")};
    CacheColonnes cache;

    // Unlimited: everything but the missing one in one batch.
    const auto tout = encoder_lot_synchro(a.c(), uids, cache);
    // `nombre` counts the uids used up, not the rows carried: five used, four in the body.
    EXPECT_EQ(tout.nombre, 5u);
    EXPECT_EQ(decoder_lot_synchro(tout.octets).size(), 4u);

    // A threshold of one byte: one row a batch, the missing uid passed over with the first.
    const auto un = encoder_lot_synchro(a.c(), uids, cache, 1);
    EXPECT_EQ(un.nombre, 1u);
    EXPECT_EQ(decoder_lot_synchro(un.octets).at(0).uid, uids[0]);
    // A sender goes on from where `nombre` left off. Here the missing uid is passed over and the
    // big row taken, hence 2. Were the missing one not counted, the next start would be one short
    // and send a row twice.
    const auto suivant = encoder_lot_synchro(a.c(), std::span(uids).subspan(1), cache, 1);
    EXPECT_EQ(suivant.nombre, 2u) << "the missing uid counts as used";

    // A frame limit below the big row: it is named and left out, the rest goes on.
    const auto limite = encoder_lot_synchro(a.c(), uids, cache, octets_lot_synchro, 1000);
    // Still five used: a row too long for any frame must be passed over, or the sender would stop
    // at it for ever.
    EXPECT_EQ(limite.nombre, 5u);
    EXPECT_EQ(limite.trop_longues, (std::vector<std::string>{"membres " + uid("Grand")}));
    EXPECT_EQ(decoder_lot_synchro(limite.octets).size(), 3u);
    EXPECT_LE(limite.octets.size(), 1000u);
    // `envoyees` pairs a position in `uids` with the stamp sent, so positions 1 and 2, missing and
    // too long, are absent from it.
    std::vector<std::size_t> envoyees;
    for (const auto& e : limite.envoyees) {
        envoyees.push_back(e.first);
        EXPECT_EQ(e.second.lamport, foyer::test::entier(a.c(), "SELECT lamport FROM synchro_lignes WHERE uid = '" +
                                                               uids[e.first] + "'"));
    }
    EXPECT_EQ(envoyees, (std::vector<std::size_t>{0, 3, 4})) << "the rows the body carries";

    // A row that fits alone but not after the others waits for the next batch.
    const auto seul = encoder_lot_synchro(a.c(), std::span(uids).subspan(2, 1), cache);
    const auto plein = encoder_lot_synchro(a.c(), uids, cache, octets_lot_synchro, seul.octets.size() + 10);
    // Ana and the missing uid are used up. The big row is not reported as too long, since a batch
    // of its own can carry it.
    EXPECT_EQ(plein.nombre, 2u) << "stops before the big row";
    EXPECT_TRUE(plein.trop_longues.empty());
}

}  // namespace
}  // namespace tarvik::synchro_foyer
