// Own edits that a received row replaces: kept on the side that lost, told
// with what differs, and put back as a new edit that the peer then takes.
#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/notifications/alertes.h"
#include "moteur/synchro_foyer/remplacees.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using foyer::test::entier;
using foyer::test::texte;

constexpr std::int64_t appareil_bravo = 77;

// The row is entered by plain SQL on this device, so the journal gives it a uid and a clock, both
// read back here. The tests build received stamps from `lamport` plus a gap, and never depend on
// what the clock was at the start.
struct RizModifie {
    Appareil a;
    std::string uid;
    std::int64_t lamport = 0;
    RizModifie() {
        a.c().executer("INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement) "
                       "VALUES ('vivres', 'Riz', 10, 'kg', 'cellier')");
        uid = uid_de(a.c(), "stock_articles", 1);
        lamport = entier(a.c(), "SELECT lamport FROM synchro_lignes WHERE uid = '" + uid + "'");
    }
    // Same uid, with quantity and place as the only values that differ from the local row, so a
    // comparison of the two has exactly two fields to tell.
    LigneSynchro garage(std::int64_t stamp) const {
        return vivante(uid, "stock_articles", stamp, appareil_bravo,
                       {{"categorie", std::string("vivres")}, {"nom", std::string("Riz")}, {"quantite", 2.0},
                        {"unite", std::string("kg")}, {"emplacement", std::string("garage")}});
    }
    // Encodes the row and goes through batch reception as a real one would, so decoding is
    // exercised too. The stop flag is never raised.
    BilanFusion recevoir_de(const LigneSynchro& l, std::int64_t pair = appareil_bravo) {
        std::atomic<bool> arret{false};
        return recevoir_lot_synchro(a.etat, arret, encoder_lignes_synchro(std::vector{l}), pair);
    }
};

TEST(VersionsRemplacees, OnlyAnOwnEditUnseenByThePeerAndReplacedIsKept) {
    struct Cas {
        const char* nom;
        bool session_apres_edition;  // the peer had it before it sent its own
        std::int64_t ecart;          // received clock minus local
        bool effacee;
        bool gardee;
    };
    // A gap of 1 or -1 decides by the clock alone: the received row is at lamport + 1 and wins, or
    // at lamport - 1 and loses. Device numbers would matter only at equal clocks.
    for (const Cas& cas : {Cas{"newer edit", false, 1, false, true}, Cas{"newer delete", false, 1, true, true},
                           Cas{"older edit: nothing replaced", false, -1, false, false},
                           Cas{"after a session that carried it", true, 1, false, false}}) {
        SCOPED_TRACE(cas.nom);
        RizModifie r;
        // Once a session with this peer has ended after the edit, the peer has had it, so what it
        // sends next was written knowing it. The row is still replaced, but nothing is kept.
        if (cas.session_apres_edition) noter_session_terminee(r.a.c(), appareil_bravo);
        const auto l = cas.effacee ? effacee(r.uid, "stock_articles", r.lamport + cas.ecart, appareil_bravo)
                                   : r.garage(r.lamport + cas.ecart);
        r.recevoir_de(l);
        const auto v = versions_remplacees(r.a.c());
        ASSERT_EQ(v.size(), cas.gardee ? 1u : 0u);
        if (!cas.gardee) continue;
        EXPECT_EQ(v[0].sujet, "Riz");
        // After an edit only the differing fields are told: 10 against 2, cellier against garage.
        // Category and unit are equal and left out, and the name is already the subject. After a
        // delete there is nothing to compare with, so every field is listed and `apres` is empty.
        EXPECT_EQ(v[0].avant, cas.effacee ? "vivres, 10, kg, cellier" : "10, cellier");
        EXPECT_EQ(v[0].apres, cas.effacee ? std::nullopt : std::optional<std::string>("2, garage"));
        EXPECT_EQ(v[0].de, appareil_bravo);
        // The row carries the peer's number but not its name, which stays unset until it is given
        // separately. Versions already kept then take it too.
        EXPECT_EQ(v[0].de_nom, std::nullopt);
        nommer_pair_remplacant(r.a.c(), appareil_bravo, "BRAVO");
        EXPECT_EQ(versions_remplacees(r.a.c())[0].de_nom, "BRAVO");
        // The rule of who wins is unchanged.
        EXPECT_EQ(entier(r.a.c(), "SELECT count(*) FROM stock_articles WHERE emplacement = 'cellier'"), 0);
    }
}

TEST(VersionsRemplacees, PutBackIsANewEditAboveWhatWasReceivedAndDoneOnce) {
    for (const bool effacee : {false, true}) {
        SCOPED_TRACE(effacee ? "after a delete" : "after an edit");
        RizModifie r;
        // The gap of 5 matters for the clock check below: a put back stamped merely lamport + 1
        // would still lose to the received row on the peer.
        const std::int64_t recu = r.lamport + 5;
        // The qualifier is needed because the loop variable hides the function of the same name.
        r.recevoir_de(effacee ? test::effacee(r.uid, "stock_articles", recu, appareil_bravo) : r.garage(recu));
        const auto id = versions_remplacees(r.a.c()).at(0).id;
        // Counted after the reception, so the one entry more expected below can come only from the
        // put back.
        const auto journal = entier(r.a.c(), "SELECT count(*) FROM journal");
        retablir_version_remplacee(r.a.c(), id);
        EXPECT_EQ(texte(r.a.c(), "SELECT emplacement || ' ' || quantite FROM stock_articles WHERE nom = 'Riz'"),
                  "cellier 10.0");
        EXPECT_EQ(entier(r.a.c(), "SELECT count(*) FROM stock_articles"), 1);
        // Read again instead of taken as 1, since after a delete the row has been inserted anew.
        // Its uid is what must not change.
        const auto rid = entier(r.a.c(), "SELECT id FROM stock_articles");
        EXPECT_EQ(uid_de(r.a.c(), "stock_articles", rid), r.uid) << "the same row, under its uid";
        // Strictly above the received clock and stamped with this device's own number, the row
        // wins by the ordinary comparison when the peer next asks.
        EXPECT_GT(entier(r.a.c(), "SELECT lamport FROM synchro_lignes WHERE uid = '" + r.uid + "'"), recu);
        EXPECT_EQ(entier(r.a.c(), "SELECT appareil FROM synchro_lignes WHERE uid = '" + r.uid + "'"),
                  entier(r.a.c(), "SELECT appareil FROM synchro_horloge"));
        EXPECT_EQ(entier(r.a.c(), "SELECT count(*) FROM journal"), journal + 1) << "journalled as a local edit";
        EXPECT_TRUE(versions_remplacees(r.a.c()).empty());
        // Putting back uses the kept version up, so the same id is now as unknown as one that
        // never existed, and both are refused.
        EXPECT_THROW(retablir_version_remplacee(r.a.c(), id), Erreur);
        EXPECT_THROW(ecarter_version_remplacee(r.a.c(), id + 100), Erreur);
    }
}

TEST(VersionsRemplacees, ADismissedVersionLeavesTheListAndTheRowAsReceived) {
    RizModifie r;
    r.recevoir_de(r.garage(r.lamport + 1));
    const auto id = versions_remplacees(r.a.c()).at(0).id;
    ecarter_version_remplacee(r.a.c(), id);
    EXPECT_TRUE(versions_remplacees(r.a.c()).empty());
    EXPECT_EQ(texte(r.a.c(), "SELECT emplacement FROM stock_articles"), "garage");
    // A dismissal is final: the version can no longer be put back.
    EXPECT_THROW(retablir_version_remplacee(r.a.c(), id), Erreur);
}

TEST(VersionsRemplacees, EachKeptVersionIsANotificationUntilPutBack) {
    RizModifie r;
    r.recevoir_de(r.garage(r.lamport + 1));
    nommer_pair_remplacant(r.a.c(), appareil_bravo, "BRAVO");
    const auto id = versions_remplacees(r.a.c()).at(0).id;
    // Keeps only this kind of alert, so that others raised by the household cannot disturb the
    // counts.
    const auto items = [&] {
        std::vector<notifications::Alerte> liste;
        for (auto& a : notifications::calculer_notifications(r.a.c(), {}).alertes)
            if (a.code == "prep-synchro-remplacee") liste.push_back(std::move(a));
        return liste;
    };
    const auto avant = items();
    ASSERT_EQ(avant.size(), 1u);
    // The id in the key keeps two versions of the same row apart as two notifications.
    EXPECT_EQ(avant[0].cle, "prep-synchro-remplacee-" + std::to_string(id));
    EXPECT_EQ(avant[0].page, "appareils_lies");
    // Compared as dumped text, so the order of the fields counts, and `id` must stay a number
    // without quotes.
    EXPECT_EQ(avant[0].valeurs.dump(),
              R"({"sujet":"Riz","avant":"10, cellier","apres":"2, garage","de":"BRAVO","id":)" + std::to_string(id) + "}");
    retablir_version_remplacee(r.a.c(), id);
    EXPECT_TRUE(items().empty());
}

}  // namespace
}  // namespace tarvik::synchro_foyer
