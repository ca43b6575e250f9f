/*
 * Checks what a place holds, kind by kind, and which upkeep is due there. inventaire_par_genre()
 * merges the objects in rooms with the packed go-bag items into one line per kind, derives a
 * batteries line from the devices in bags, and lists the recommended kinds still to plan for. The
 * fixture tests fill a household database through nouveau(), membre() and article(), then read the
 * result back. The plain tests cover the date comparison and the counting of due dates, which need
 * no database.
 */
#include "moteur/objets/inventaire_lieu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/foyer/membres.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/quantites.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

// The fixture bears the same name as the result type, so inside this namespace the type has to be
// written objets::InventaireLieu.
class InventaireLieu : public test::FoyerAvecLieux {
protected:
    std::int64_t membre(const char* prenom) {
        foyer::Membre m;
        m.prenom = prenom;
        m.categorie = "adulte";
        return foyer::ecrire_membre(c_, m);
    }
    // A go-bag item, written as a linked device could have sent it.
    void article(std::int64_t membre_id, const std::string& valeurs) {
        // The text is pasted in as the eight values from nom to piles_rechange, in that order, so
        // callers write their own SQL quotes and NULLs.
        c_.executer("INSERT INTO sac_articles (membre_id, nom, quantite, present, litres, peremption, pile_format,"
                    " piles_par_jeu, piles_rechange) VALUES (" + std::to_string(membre_id) + ", " + valeurs + ")");
    }
    // Returns a pointer into inv.lignes, valid only as long as that inventory lives, or null when
    // there is no such line. Free objects share the kind "libre" and are told apart by name.
    const LigneInventaire* ligne(const objets::InventaireLieu& inv, const std::string& genre, const std::string& nom = "") {
        for (const auto& l : inv.lignes)
            if (l.genre == genre && l.nom == nom) return &l;
        return nullptr;
    }
};

TEST_F(InventaireLieu, RoomsBagsBatteriesAndOrder) {
    nouveau("eau", [](Objet& o) { o.quantite = 2; o.peremption = "2025-03-01"; });
    nouveau("eau", [&](Objet& o) { o.piece_uid = cave_; o.quantite = 3; o.remplissage = 50; });
    nouveau("eau", [](Objet& o) { o.piece_uid = ""; o.peremption = "2024-12-01"; });
    nouveau("libre", [](Objet& o) { o.nom = "Radio"; });
    nouveau("libre", [](Objet& o) { o.nom = "Lampe"; });
    nouveau("piles", [](Objet& o) { o.quantite = 4; });
    marquer_objet_retire(c_, nouveau("extincteur"), "perdu", test::horloge_objets);
    // Objects of another place never count here.
    Objet ailleurs;
    ailleurs.habitation_id = chalet_;
    ailleurs.genre = "radio";
    ecrire_objet(c_, ailleurs);

    // Bruno's water is written before Alice's, yet her bag must come out first, so the order of
    // bags is not that of insertion.
    const auto alice = membre("Alice"), bruno = membre("Bruno");
    article(bruno, "'Eau', 2, 1, 1.5, '2024-09-01', NULL, NULL, NULL");
    article(alice, "'Eau', 1, 1, 0.5, NULL, NULL, NULL, NULL");
    article(alice, "'Lampe frontale', 2, 1, NULL, NULL, 'AAA', 3, 3");
    article(alice, "'Lampe dynamo', 1, 1, NULL, NULL, 'dynamo', 2, 0");
    article(alice, "'Extincteur', 1, 0, NULL, NULL, NULL, NULL, NULL");  // not packed
    article(bruno, "'Talkie-walkie', 0.4, 1, NULL, NULL, 'AA', 4, NULL");

    const auto inv = inventaire_par_genre(c_, maison_);
    const auto* eau = ligne(inv, "eau");
    ASSERT_TRUE(eau);
    // 2 in the kitchen + 3 in the cellar + 1 without a room, the default quantity being 1.
    EXPECT_EQ(eau->dans_pieces, 6);  // the fill level is not applied
    ASSERT_EQ(eau->pieces.size(), 3u);
    EXPECT_EQ(eau->pieces[0].piece_uid, cuisine_);
    EXPECT_EQ(eau->pieces[0].quantite, 2);
    EXPECT_EQ(eau->pieces[1].piece_uid, cave_);
    // Objects without a room are grouped under an empty uid, after the real rooms.
    EXPECT_EQ(eau->pieces[2].piece_uid, "");
    EXPECT_EQ(eau->dans_sacs, 3);
    ASSERT_EQ(eau->sacs.size(), 2u);
    EXPECT_EQ(eau->sacs[0].membre_id, alice);
    EXPECT_EQ(eau->sacs[0].litres, 0.5);
    EXPECT_EQ(eau->sacs[1].prenom, "Bruno");
    // Litres are stated per item and multiplied by the quantity: 2 × 1.5.
    EXPECT_EQ(eau->sacs[1].litres, 3.0);
    // The earliest date wins across rooms and bags alike: Bruno's bag comes before the 2024-12-01
    // of the water without a room.
    EXPECT_EQ(eau->peremption, "2024-09-01");

    // 4 in the kitchen; Alice's head torch 2 × 3 + 3; Bruno's 0.4 radio counts
    // one device: 1 × 4. The dynamo lamp adds nothing.
    const auto* piles = ligne(inv, "piles");
    ASSERT_TRUE(piles);
    EXPECT_EQ(piles->dans_pieces, 4);
    EXPECT_EQ(piles->dans_sacs, 13);
    ASSERT_EQ(piles->sacs.size(), 2u);
    EXPECT_EQ(piles->sacs[0].quantite, 9);
    EXPECT_EQ(piles->sacs[0].litres, std::nullopt);
    EXPECT_EQ(piles->sacs[1].quantite, 4);

    // Held only in a bag: a line with no rooms, so not to plan for.
    const auto* frontale = ligne(inv, "lampe-frontale");
    ASSERT_TRUE(frontale);
    EXPECT_EQ(frontale->dans_pieces, 0);
    EXPECT_TRUE(frontale->pieces.empty());
    EXPECT_EQ(std::count(inv.a_prevoir.begin(), inv.a_prevoir.end(), "lampe-frontale"), 0);
    EXPECT_FALSE(ligne(inv, "extincteur"));  // removed, and the bag's one is not packed
    EXPECT_FALSE(ligne(inv, "radio"));

    // Catalogue order, then free objects by name.
    std::vector<std::string> ordre;
    for (const auto& l : inv.lignes) ordre.push_back(l.genre + (l.nom.empty() ? "" : ":" + l.nom));
    // A key that is not found ranks past the end, so a missing left-hand key cannot pass the
    // comparisons below.
    const auto rang = [&](const std::string& cle) { return std::find(ordre.begin(), ordre.end(), cle) - ordre.begin(); };
    EXPECT_LT(rang("piles"), rang("lampe-frontale"));
    EXPECT_LT(rang("lampe-frontale"), rang("eau"));
    EXPECT_EQ(ordre.end() - 2, std::find(ordre.begin(), ordre.end(), "libre:Lampe"));
    EXPECT_EQ(ordre.back(), "libre:Radio");

    const auto texte = inventaire_en_json(inv).dump();
    // Searching the dumped text pins the order of the keys and the form of the numbers (1.0, not
    // 1).
    EXPECT_EQ(texte.find(R"({"lignes":[{"genre":")"), 0u);
    EXPECT_NE(texte.find(R"("sacs":[{"membre_id":)" + std::to_string(alice) + R"(,"prenom":"Alice","quantite":1.0,"litres":0.5})"),
              std::string::npos);
}

TEST_F(InventaireLieu, KindsOutsideTheCatalogueComeLastInKeyOrder) {
    // Kinds a newer catalogue may have dropped, written before the known ones.
    for (const char* genre : {"zz-ancien", "libre", "aa-ancien", "radio"})
        c_.executer("INSERT INTO objets (habitation_id, piece_uid, genre, nom) VALUES (" + std::to_string(maison_) +
                    ", '" + cuisine_ + "', '" + genre + "', '" + (std::string(genre) == "libre" ? "Gourde" : "") + "')");
    std::vector<std::string> ordre;
    for (const auto& l : inventaire_par_genre(c_, maison_).lignes) ordre.push_back(l.genre + ":" + l.nom);
    // The expected order rests on these two being outside the catalogue. Although neither is in
    // it, they sort apart: dropped kinds by key first, free objects after them.
    ASSERT_FALSE(est_genre_catalogue("zz-ancien"));
    ASSERT_FALSE(est_genre_catalogue("libre"));
    EXPECT_EQ(ordre, (std::vector<std::string>{"radio:", "aa-ancien:", "zz-ancien:", "libre:Gourde"}));
}

TEST_F(InventaireLieu, EmptyPlacePlansEveryRecommendedKindButHomeFixtures) {
    // An id with no objects gives an empty inventory, not an error.
    const auto inv = inventaire_par_genre(c_, 999);
    EXPECT_TRUE(inv.lignes.empty());
    std::vector<std::string> attendus;
    // The expected list is built in catalogue order and compared as a whole, so the order of
    // a_prevoir is checked along with its content.
    for (const auto& c : classes_genres())
        if (c.fiche && c.famille != "maison" && c.genre != "poele" && c.genre != "chaudiere" && c.genre != "climatiseur" &&
            c.genre != "pompe-a-chaleur" && c.genre != "radiateur-electrique")
            attendus.emplace_back(c.genre);
    EXPECT_EQ(inv.a_prevoir, attendus);
    // Guards against two empty lists comparing equal.
    EXPECT_NE(std::find(attendus.begin(), attendus.end(), "eau"), attendus.end());
}

TEST_F(InventaireLieu, OnlyRecordedExpiriesCount) {
    // Water bought long ago has an estimated expiry, never shown here.
    const auto id = nouveau("eau", [](Objet& o) { o.acquis_le = "2020-01-01"; });
    // Without this the test would also pass if no expiry had been estimated at all.
    ASSERT_TRUE(lire_objet(c_, id).peremption_estimee);
    // The temporary inventory lives until the comparison ends, so the pointer is still good here;
    // to keep the pointer longer, store the inventory first.
    EXPECT_EQ(ligne(inventaire_par_genre(c_, maison_), "eau")->peremption, std::nullopt);
}

TEST_F(InventaireLieu, BatterySetsRoundHalfAwayWithSpares) {
    struct Cas {
        const char* valeurs;  // quantite, format, per set, spares
        double piles;         // 0: no battery line
    };
    // The count is the rounded quantity, at least 1, times the batteries per set, plus the spares:
    // 0.4 gives 1 × 4 + 2 = 6, and 2.5 gives 3 × 4 + 0 = 12, where rounding to even would give 8.
    // With no usable format or an empty set, the spares are not counted either.
    const Cas cas[] = {
        {"0.4, 'AA', 4, 2", 6},   // 0.4 counts as one set
        {"2.5, 'AA', 4, 0", 12},  // halves away from zero: 3 sets
        {"1, 'dynamo', 4, 2", 0},
        {"1, 'AA', 0, 2", 0},
        {"1, NULL, 4, 2", 0},
    };
    for (const auto& k : cas) {
        // Members pile up from one case to the next, but their items must not, or the earlier
        // batteries would be added in.
        c_.executer("DELETE FROM sac_articles");
        const auto id = membre("Alice");
        c_.executer("INSERT INTO sac_articles (membre_id, nom, present, quantite, pile_format, piles_par_jeu,"
                    " piles_rechange) VALUES (" + std::to_string(id) + ", 'Talkie-walkie', 1, " + k.valeurs + ")");
        const auto inv = inventaire_par_genre(c_, maison_);
        const auto* piles = ligne(inv, "piles");
        EXPECT_EQ(piles ? piles->dans_sacs : 0, k.piles) << k.valeurs;
    }
}

TEST(DateLaPlusProche, KeepsTheEarlierTextAndIgnoresEmpty) {
    using D = std::optional<std::string>;
    struct Cas {
        D gardee, nouvelle, attendue;
    };
    // Text order equals date order only for zero-padded dates. "2026-3-05" loses to "2026-12-01"
    // because its sixth character, 3, sorts after 1, although March comes first.
    const Cas cas[] = {
        {std::nullopt, "2026-05-01", "2026-05-01"}, {"2026-05-01", std::nullopt, "2026-05-01"},
        {"2026-05-01", "", "2026-05-01"},           {"2026-05-01", "2026-04-30", "2026-04-30"},
        {"2026-12-01", "2026-3-05", "2026-12-01"},  // compared as texts
    };
    for (const auto& k : cas) {
        D date = k.gardee;
        // Updates its first argument in place, and leaves it alone when the new date is absent or
        // empty.
        date_la_plus_proche(date, k.nouvelle);
        EXPECT_EQ(date, k.attendue) << k.nouvelle.value_or("∅");
    }
}

TEST(AlertesSites, OverdueAndDueSoonBoundaries) {
    struct Cas {
        std::optional<std::int64_t> jours;
        std::int64_t retards, proches;
    };
    // Days left: below 0 is overdue, 0 to 30 inclusive is due soon, 31 is neither. An entry
    // without a day count is not counted.
    const Cas cas[] = {{-1, 1, 0}, {0, 0, 1}, {30, 0, 1}, {31, 0, 0}, {std::nullopt, 0, 0}};
    for (const auto& k : cas) {
        EcheanceEntretien e;
        e.habitation_id = 7;
        e.jours = k.jours;
        const auto compte = compter_echeances({e});
        EXPECT_EQ(compte.retards, k.retards) << k.jours.value_or(999);
        EXPECT_EQ(compte.proches, k.proches) << k.jours.value_or(999);
        // The optional second argument keeps one place only: the entry belongs to 7, so asking for
        // 8 counts nothing.
        EXPECT_EQ(compter_echeances({e}, 8).proches + compter_echeances({e}, 8).retards, 0);
    }
}

TEST_F(InventaireLieu, AlertsListEveryPlaceInReadingOrder) {
    // An extinguisher bought in 2020 is long overdue for its check.
    nouveau("extincteur", [](Objet& o) { o.acquis_le = "2020-01-01"; o.mis_en_service_le = "2020-01-01"; });
    const auto alertes = alertes_sites(c_, test::horloge_objets);
    ASSERT_EQ(alertes.size(), 2u);
    EXPECT_EQ(alertes[0].habitation_id, maison_);
    EXPECT_GE(alertes[0].echeances.retards, 1);
    EXPECT_EQ(alertes_en_json(alertes).dump().find(R"([{"habitation_id":)" + std::to_string(maison_) + R"(,"retards":)"),
              0u);
    EXPECT_EQ(alertes[1].habitation_id, chalet_);
    // A place with nothing due is still listed, with both counts at zero.
    EXPECT_EQ(alertes[1].echeances.retards + alertes[1].echeances.proches, 0);
}

}  // namespace
}  // namespace tarvik::objets
