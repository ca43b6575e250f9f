// Range reconciliation of two logs: each side must end knowing exactly what
// the whole-log summary would have made it send, and the bytes must follow
// the difference rather than the size of the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/commun/erreur.h"
#include "moteur/synchro_foyer/plages.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using Entree = IndexJournal::Entree;
using Journal = std::map<std::string, Entree>;  // by uid, as a log holds one entry per uid

// The unsigned product wraps modulo 2^32, and the odd multiplier keeps different n on different
// prefixes, so uid order is scattered relative to n. For n = 1 the result is 9e3779b1, then 23
// zeros and a 1. The 33rd char holds the terminator.
std::string uid_hex(int n) {
    char t[33];
    std::snprintf(t, sizeof t, "%08x%024x", n * 2654435761u, n);
    return t;
}

// The entries come out in uid order, not stamp order, so IndexJournal::depuis receives keys that
// are not sorted by clock.
std::vector<Entree> entrees(const Journal& j) {
    std::vector<Entree> v;
    for (const auto& [uid, e] : j) v.push_back(e);
    return v;
}

// What the whole-log rule sends from `de` to `vers`, in its order.
std::vector<std::string> attendues(const Journal& de, const Journal& vers) {
    std::vector<ChoixEnvoi> c;
    for (const auto& [uid, e] : de) {
        const auto p = vers.find(uid);
        // A row is skipped when the other side holds the same or a newer stamp, comparing the
        // clock first and the device number on a tie. With (6001, 9) here and (6001, 12) there,
        // nothing is sent; the other way round, the row goes.
        if (p != vers.end() && std::pair(p->second.cle.lamport, p->second.cle.appareil) >= std::pair(e.cle.lamport, e.cle.appareil))
            continue;
        c.push_back({e.vivante, rang_envoi(e.rang, e.vivante), uid});
    }
    return ordonner_envoi(std::move(c));
}

struct Issue {
    std::vector<std::string> a_vers_b, b_vers_a;
    std::size_t octets = 0;
    int messages = 0;
};

// Plays a whole exchange in memory, with `a` opening and `b` answering first. An empty answer ends
// it, and only then are both send lists read. The byte total includes the opening message, while
// the message count covers answers alone.
Issue rapprocher(const Journal& a, const Journal& b) {
    Rapprochement ra(IndexJournal::depuis(entrees(a))), rb(IndexJournal::depuis(entrees(b)));
    Issue issue;
    std::vector<std::uint8_t> m = ra.ouvrir();
    issue.octets += m.size();
    for (Rapprochement* cote = &rb;; cote = cote == &rb ? &ra : &rb) {
        const auto r = cote->repondre(m);
        if (!r) break;
        issue.octets += r->size();
        m = *r;
        // Turns an exchange that never settles into a test failure instead of a hang; the 41st
        // answer throws.
        if (++issue.messages > 40) throw std::runtime_error("no end");
    }
    issue.a_vers_b = ra.lignes_a_envoyer();
    issue.b_vers_a = rb.lignes_a_envoyer();
    return issue;
}

// Two calls with the same arguments give equal logs. Clocks run from 1 to n, so an edit stamped
// above n is newer than any row here. Multiples of 3 get rank 0, and multiples of 7 are deletions,
// row 0 included.
Journal foyer(int n, std::int64_t appareil) {
    Journal j;
    for (int i = 0; i < n; ++i)
        j[uid_hex(i)] = {{i + 1, appareil, uid_hex(i)}, i % 3 == 0 ? 0 : 5, i % 7 != 0};
    return j;
}

// Adds the row when the uid is absent. An existing row keeps its rank but takes the new stamp, and
// becomes live again unless `vivante` is false.
void modifier(Journal& j, const std::string& uid, std::int64_t lamport, std::int64_t appareil, bool vivante = true) {
    auto& e = j[uid];
    e.cle = {lamport, appareil, uid};
    e.vivante = vivante;
}

TEST(RapprochementPlages, EachSideSendsWhatTheWholeLogSummaryWouldHaveChosen) {
    // The fixed seed repeats the same edits from run to run, so a failure can be reproduced.
    std::mt19937 hasard(7);
    struct Cas {
        const char* nom;
        Journal a, b;
    };
    std::vector<Cas> cas;
    cas.push_back({"both empty", {}, {}});
    cas.push_back({"equal", foyer(3000, 9), foyer(3000, 9)});
    cas.push_back({"empty newcomer", {}, foyer(3000, 9)});
    // Both logs hold uids 0 to 4 with equal clocks, so device 11 beats 9: the newcomer sends its
    // five rows and receives the other 2995.
    cas.push_back({"newcomer of a few rows", foyer(5, 11), foyer(3000, 9)});
    {
        Cas c{"one edit on each side of a cut, one on the same row", foyer(5000, 9), foyer(5000, 9)};
        // Clocks from 6000 up beat the 5000 rows already there. `a` ends up sending row 10 alone,
        // while `b` sends 4000, 77 and the deletion of 78.
        modifier(c.a, uid_hex(10), 6000, 9);
        modifier(c.b, uid_hex(4000), 6000, 12);
        modifier(c.a, uid_hex(77), 6001, 9);
        modifier(c.b, uid_hex(77), 6001, 12);  // same clock: the device number decides
        modifier(c.b, uid_hex(78), 6002, 12, false);
        cas.push_back(std::move(c));
    }
    {
        // Natural uids sharing one stamp, as a backfill writes them.
        Cas c{"natural uids under one stamp", {}, {}};
        for (int i = 0; i < 300; ++i) {
            // The literal is split because `c` is a hex digit: joined, \x1f would swallow it and
            // no longer be the separator. With one stamp for all 300 rows, only the uid orders
            // them, and any cut has to fall between uids. `b` lacks 0, 50, 100, 150, 200 and 250,
            // so `a` sends six rows.
            const std::string uid = "'reglages'\x1f" "cle" + std::to_string(i);
            c.a[uid] = {{4, 9, uid}, 9, true};
            if (i % 50 != 0) c.b[uid] = c.a[uid];
        }
        cas.push_back(std::move(c));
    }
    {
        Cas c{"many edits at random on both sides", foyer(20000, 9), foyer(20000, 9)};
        for (int k = 0; k < 400; ++k) {
            auto& j = k % 2 ? c.a : c.b;
            // Numbers from 20000 to 24999 name rows neither log started with, so additions are
            // mixed with edits. The clock rises with k, so a later edit of a row wins whichever
            // side made it.
            modifier(j, uid_hex(static_cast<int>(hasard() % 25000)), 20000 + k, k % 2 ? 9 : 12, hasard() % 5 != 0);
        }
        cas.push_back(std::move(c));
    }
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Issue i = rapprocher(c.a, c.b);
        // Compares the vectors whole, so the sending order counts as well as the choice of rows.
        EXPECT_EQ(i.a_vers_b, attendues(c.a, c.b));
        EXPECT_EQ(i.b_vers_a, attendues(c.b, c.a));
        // And the other way round, the other side opening.
        const Issue j = rapprocher(c.b, c.a);
        EXPECT_EQ(j.a_vers_b, attendues(c.b, c.a));
        EXPECT_EQ(j.b_vers_a, attendues(c.a, c.b));
    }
}

TEST(RapprochementPlages, OneSmallEditCostsLittleAndGrowsWithTheLogarithmOfTheLog) {
    std::size_t precedent = 0;
    for (const int n : {1000, 10000, 100000}) {
        Journal a = foyer(n, 9), b = foyer(n, 9);
        modifier(a, uid_hex(n / 3), n + 1, 9);         // the edit
        modifier(a, uid_hex(n + 5), n + 2, 9);         // and the journal row it writes
        const Issue i = rapprocher(a, b);
        ASSERT_EQ(i.a_vers_b.size(), 2u);
        EXPECT_TRUE(i.b_vers_a.empty());
        EXPECT_LT(i.octets, 3500u) << n;
        // The first size has nothing to compare with, hence the zero test. After that, ten times
        // the rows may add less than 1200 bytes, where a cost proportional to the log would
        // multiply the total by ten.
        if (precedent) EXPECT_LT(i.octets, precedent + 1200) << "ten times the rows, at most one level more";
        precedent = i.octets;
    }
}

TEST(RapprochementPlages, MalformedOrUnrelatedMessagesAreRefusedInOneSentence) {
    // One object takes all the messages in turn, so the later ones also check that a refusal does
    // not disturb how the next message is judged. It never opened an exchange and so has sent no
    // list.
    Rapprochement r(IndexJournal::depuis(entrees(foyer(40, 9))));
    const struct {
        std::vector<std::uint8_t> message;
        const char* attendu;
    } refus[] = {
        {{}, "données de synchronisation tronquées"},
        {{0x81, 5}, "données de synchronisation tronquées"},
        {{0x84}, "plage de synchronisation inconnue : 4"},
        {{0x80, 0}, "plages de synchronisation suivies d'octets en trop"},
        // Two bounds that do not go up.
        {{0x00, 4, 0, 0, 0x00, 0, 0, 0, 0x80}, "plages de synchronisation dans le désordre"},
        // An answer to a list of 3 entries where this side holds 40.
        {{0x83, 3, 0, 0}, "réponse de synchronisation sans rapport avec la liste envoyée"},
        // A list whose entry lies beyond the range's bound.
        {{0x02, 2, 0, 0, 0x82, 1, 8, 0, 1}, "plages de synchronisation dans le désordre"},
    };
    for (const auto& c : refus) {
        try {
            r.repondre(c.message);
            // Records the failure without leaving the loop, so the remaining messages are still
            // tried.
            ADD_FAILURE() << "accepted: " << c.attendu;
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), c.attendu);
        }
    }
}

TEST(RapprochementPlages, TheIndexOfARealLogSendsWhatLignesAEnvoyerSends) {
    test::Appareil a("a.sqlite"), b("b.sqlite");
    a.c().executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'enfant');"
                   "INSERT INTO reglages VALUES ('territoire', 'fr');");
    b.c().executer("INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');");
    a.c().executer("DELETE FROM membres WHERE prenom = 'Bo'");
    // Both indexes are read after the last write. Nothing touches the databases during the
    // exchange, so the whole-log calls below see the same two logs.
    Rapprochement ra(IndexJournal::lire(a.c())), rb(IndexJournal::lire(b.c()));
    std::vector<std::uint8_t> m = ra.ouvrir();
    for (Rapprochement* cote = &rb;; cote = cote == &rb ? &ra : &rb) {
        const auto r = cote->repondre(m);
        if (!r) break;
        m = *r;
    }
    EXPECT_EQ(ra.lignes_a_envoyer(), lignes_a_envoyer(a.c(), sommaire_synchro(b.c())));
    EXPECT_EQ(rb.lignes_a_envoyer(), lignes_a_envoyer(b.c(), sommaire_synchro(a.c())));
    // Guards against a comparison of two empty lists, which would pass without proving anything.
    EXPECT_FALSE(ra.lignes_a_envoyer().empty());
}

// The index kept with the connection against a fresh reading of the log,
// after each kind of change the log goes through.
TEST(RapprochementPlages, TheKeptIndexFollowsEveryChangeAsAFreshReadingSeesIt) {
    test::Appareil a("a.sqlite");
    auto& c = a.c();
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'enfant');"
               "INSERT INTO reglages VALUES ('territoire', 'fr');");
    const std::string S = "\x1f";
    const test::Valeurs leo{{"prenom", std::string("Léo")}, {"categorie", std::string("enfant")}};
    const test::Valeurs us{{"cle", std::string("territoire")}, {"valeur", std::string("us")}};
    // The steps run in this order on one database and build on each other: the received deletion
    // at clock 950 targets the row received at 900, and the last update needs the 5000 articles
    // inserted just before. Moving or removing a step changes what the following ones test.
    const std::vector<std::pair<const char*, std::function<void()>>> changements = {
        {"a row added", [&] { c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Cy', 'adulte')"); }},
        {"a row edited", [&] { c.executer("UPDATE membres SET notes = 'x' WHERE prenom = 'Ana'"); }},
        {"a row deleted", [&] { c.executer("DELETE FROM membres WHERE prenom = 'Bo'"); }},
        {"a natural row replaced", [&] { c.executer("INSERT OR REPLACE INTO reglages VALUES ('territoire', 'uk')"); }},
        {"rows received, one replacing a natural row",
         [&] { test::recevoir(a, {test::vivante("m9", "membres", 900, 77, leo), test::vivante("reglages" + S + "territoire", "reglages", 901, 77, us)}); }},
        {"a deletion received", [&] { test::recevoir(a, {test::effacee("m9", "membres", 950, 77)}); }},
        {"a change rolled back", [&] { c.executer("BEGIN; DELETE FROM membres; ROLLBACK;"); }},
        {"another connection's commit",
         [&] {
             // A second connection to the same file commits, so the kept index has to notice a
             // change that `c` did not make itself. It also moves the clocks in synchro_lignes
             // directly, which changes keys while the set of rows stays the same.
             auto autre = chiffrement::ouvrir_base_chiffree(a.chemin, test::cle_appareils());
             autre.executer("UPDATE synchro_lignes SET lamport = lamport + 1 WHERE tab = 'membres'");
         }},
        {"more changes than are listed",
         [&] {
             c.executer("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                        " INSERT INTO stock_articles (categorie, nom, quantite, unite) SELECT 'eau', 'Eau ' || i, 1, 'l' FROM n");
         }},
        {"then a few again", [&] { c.executer("UPDATE stock_articles SET quantite = 2 WHERE id % 1000 = 0"); }},
    };
    auto gardee = IndexJournal::actuel(c);
    for (const auto& [nom, changer] : changements) {
        SCOPED_TRACE(nom);
        const auto avant = gardee;
        // Size and fingerprint are recorded before the change. `avant` still refers to the earlier
        // index, so if the update altered that object in place, comparing it with itself
        // afterwards would show nothing.
        const auto taille_avant = avant->taille();
        const auto empreinte_avant = avant->empreinte(0, taille_avant);
        changer();
        gardee = IndexJournal::actuel(c);
        const IndexJournal lue = IndexJournal::lire(c);
        // Must stop the test on a mismatch, since the loop below indexes both with the same i.
        ASSERT_EQ(gardee->taille(), lue.taille());
        for (std::size_t i = 0; i < lue.taille(); ++i) {
            ASSERT_EQ((*gardee)[i].cle, lue[i].cle) << i;
            ASSERT_EQ((*gardee)[i].vivante, lue[i].vivante) << i;
        }
        EXPECT_EQ(gardee->empreinte(0, gardee->taille()), lue.empreinte(0, lue.taille()));
        ASSERT_EQ(avant->taille(), taille_avant) << "a session's copy stays as it was given";
        EXPECT_EQ(avant->empreinte(0, taille_avant), empreinte_avant) << "a session's copy stays as it was given";
    }
    // Compares the handles, not the contents: with no change since the last call, `actuel` must
    // hand back the same index rather than an equal rebuilt one.
    EXPECT_EQ(IndexJournal::actuel(c), gardee) << "unchanged, the same index";
}

}  // namespace
}  // namespace tarvik::synchro_foyer
