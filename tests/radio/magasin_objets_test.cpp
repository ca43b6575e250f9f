/*
 * Checks how a store of shared objects numbers what it publishes and which received versions it
 * keeps. One counter links both paths: reception raises it to the greatest revision seen within
 * bounds, and the next publication takes the value after it. The tests feed objects through recu
 * and read them back with trouver or nom_stocke. Each test builds its own stores, so no counter
 * carries over.
 */
#include "radio/magasin_objets.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvik::radio {
namespace {

ObjetPartage recu(std::uint64_t id, std::uint64_t revision, std::uint32_t auteur, std::string nom) {
    return ObjetPartage{id, revision, auteur, Zone{0, std::move(nom), {}}};
}

// std::get throws when the body is a Retrait, so this helper is only for ids whose stored body is
// a Zone; an unknown id gives a marker instead.
std::string nom_stocke(const MagasinObjets& magasin, std::uint64_t id) {
    const ObjetPartage* o = magasin.trouver(id);
    return o ? std::get<Zone>(o->corps).nom : "(absent)";
}

TEST(MagasinObjets, PublishesUnderOwnNodeAndTheNextRevision) {
    MagasinObjets magasin(7, 41);
    const ObjetPartage& premier = magasin.publier(Zone{0, "A", {}});
    EXPECT_EQ(premier.revision, 42u);
    EXPECT_EQ(premier.auteur, 7u);
    EXPECT_EQ(premier.id, 30064771114u);  // 7 × 2³² + 42
    EXPECT_EQ(magasin.revision_max(), 42u);

    EXPECT_TRUE(magasin.recevoir(recu(5, 100, 9, "B")));
    // Reception moved the counter from 42 to 100, so this publication takes 101 and ranks above
    // the object just received.
    EXPECT_EQ(magasin.publier(Zone{0, "C", {}}).revision, 101u);

    // A new version keeps the id and takes the next revision and our node.
    const ObjetPartage* retire = magasin.publier_version(30064771114u, Retrait{});
    ASSERT_NE(retire, nullptr);
    EXPECT_EQ(retire->revision, 102u);
    EXPECT_TRUE(std::holds_alternative<Retrait>(magasin.trouver(30064771114u)->corps));
    // A withdrawn object takes one more withdrawal; an unknown id nothing.
    EXPECT_EQ(magasin.publier_version(30064771114u, Retrait{})->revision, 103u);
    EXPECT_EQ(magasin.publier_version(12345, Retrait{}), nullptr);
    EXPECT_EQ(magasin.revision_max(), 103u);
    // New versions replace in place: the three objects are the first one, id 5 and "C". The
    // unknown id 12345 added none.
    EXPECT_EQ(magasin.objets().size(), 3u);
}

TEST(MagasinObjets, ReceivingKeepsTheGreaterRevisionThenAuthorPair) {
    struct Cas {
        const char* nom;
        std::uint64_t revision;
        std::uint32_t auteur;
        bool change;
    };
    // The stored object: revision 10 by node 50.
    const Cas cas[] = {
        {"same pair", 10, 50, false},
        {"same revision, smaller author", 10, 49, false},
        {"same revision, greater author", 10, 51, true},
        {"smaller revision from a greater author", 9, 0xFFFFFFFF, false},
        {"greater revision from a smaller author", 11, 1, true},
    };
    for (const Cas& c : cas) {
        // A fresh store per case keeps an accepted version from becoming the next case's starting
        // point.
        MagasinObjets magasin(1);
        ASSERT_TRUE(magasin.recevoir(recu(8, 10, 50, "stocké")));
        EXPECT_EQ(magasin.recevoir(recu(8, c.revision, c.auteur, "reçu")), c.change) << c.nom;
        EXPECT_EQ(nom_stocke(magasin, 8), c.change ? "reçu" : "stocké") << c.nom;
        // The counter rises even when the object is not taken.
        EXPECT_EQ(magasin.revision_max(), std::max<std::uint64_t>(10, c.revision)) << c.nom;
    }
}

TEST(MagasinObjets, RefusesRevisionsPast2To52AndSaturatesItsCounter) {
    MagasinObjets magasin(3, 5);
    // The bound is inclusive: one past it is refused, while revision_recue_max itself is taken
    // below. A refused revision leaves the counter at 5, so the next publication still gets 6.
    EXPECT_FALSE(magasin.recevoir(recu(8, revision_recue_max + 1, 9, "loin")));
    EXPECT_FALSE(magasin.recevoir(recu(8, std::numeric_limits<std::uint64_t>::max(), 9, "fin")));
    EXPECT_EQ(magasin.trouver(8), nullptr);
    EXPECT_EQ(magasin.revision_max(), 5u);
    EXPECT_EQ(magasin.publier(Zone{}).revision, 6u);

    EXPECT_TRUE(magasin.recevoir(recu(8, revision_recue_max, 9, "limite")));
    EXPECT_EQ(magasin.revision_max(), revision_recue_max);

    // A counter loaded at its end stays there instead of wrapping to 0.
    MagasinObjets plein(3, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(plein.publier(Zone{}).revision, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(plein.revision_max(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace tarvik::radio
