/*
 * Checks the view of one member's bag: its weight and water, what the member carries for others,
 * and what the household has against what it needs. The fixture writes members and items straight
 * into the database, then reads the view through lire_sac_membre with a fixed clock. The view is
 * computed from the rows at each read, so tests change a row and read again. Later tests cover the
 * functions that store a carrier, a bag volume or a check date, the list of members short of
 * water, and the matching of stored objects with bag items.
 */
#include "moteur/foyer/sac_membre.h"

#include <gtest/gtest.h>

#include "moteur/foyer/listes_sac.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/rangement_sac.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

// Counted in days from 1970-01-01, like the day numbers that texte_du_jour turns into text.
constexpr std::int64_t jour_essai = 22'000;  // 2030-03-27
constexpr std::int64_t ms_par_jour = 86'400'000;

// Joins both languages into one string, so a table needs a single column. The text returned when
// nothing is thrown lets a successful call stand in the same table as the refusals.
std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais) + " | " + e.texte(Langue::anglais);
    }
    return "<aucun refus>";
}

// Each test gets its own fixture, and with it a new database and clock. Rows are inserted by
// direct SQL so that they hold just what the test says, without the values that ecrire_article_sac
// fills in.
class SacMembreTest : public ::testing::Test {
protected:
    // An age left out stores no birth year, which is how the tests build an adult of unknown age.
    std::int64_t membre(const std::string& prenom, const std::string& categorie, std::optional<std::int64_t> age,
                        std::optional<double> poids_kg = std::nullopt) {
        auto r = c.preparer("INSERT INTO membres (prenom, categorie, annee_naissance, poids_kg) VALUES (?1, ?2, ?3, ?4)");
        r.lier(1, prenom).lier(2, categorie);
        // The birth year is worked out from the current year read through the connection, so ages
        // stay right whatever year the tests run.
        if (age) r.lier(3, an - *age); else r.lier_nul(3);
        if (poids_kg) r.lier(4, *poids_kg); else r.lier_nul(4);
        r.pas();
        // The new row has the highest id, as SQLite numbers a new row after the largest one
        // present.
        return test::entier(c, "SELECT max(id) FROM membres");
    }
    // The weight and the litres are for one piece; the view multiplies them by the quantity.
    // Passing nullopt stores NULL, which differs from a weight of 0.
    std::int64_t article(std::int64_t membre_id, const std::string& nom, double quantite, std::optional<double> poids,
                         std::optional<double> litres = std::nullopt, bool confie = false, bool leger = false) {
        auto r = c.preparer("INSERT INTO sac_articles (membre_id, nom, quantite, poids_g, litres, confie, leger) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        r.lier(1, membre_id).lier(2, nom).lier(3, quantite);
        if (poids) r.lier(4, *poids); else r.lier_nul(4);
        if (litres) r.lier(5, *litres); else r.lier_nul(5);
        r.lier(6, std::int64_t{confie}).lier(7, std::int64_t{leger});
        r.pas();
        return test::entier(c, "SELECT max(id) FROM sac_articles");
    }
    // A missing bag is recorded as a failure and replaced by an empty one, so the test goes on to
    // its other checks instead of reading an empty optional. Tests that expect no bag call
    // lire_sac_membre themselves.
    SacMembre sac(std::int64_t id, bool leger = false) {
        auto s = lire_sac_membre(c, id, leger, nullptr, horloge);
        if (!s) ADD_FAILURE() << "pas de sac pour " << id;
        return s ? *s : SacMembre{};
    }
    // Returns a reference into s, so the bag must live as long as the result is used. When the
    // name is missing, the first item stands in after the failure is recorded, which requires a
    // bag with at least one item.
    const ArticleDuSac& nomme(const SacMembre& s, const std::string& nom) {
        for (const auto& a : s.articles)
            if (a.nom == nom) return a;
        ADD_FAILURE() << nom;
        return s.articles.front();
    }

    // Must be declared before an, whose initial value is read through it.
    base::Connexion c = ouvrir_base_foyer();
    std::int64_t an = annee_courante(c);
    // The clock counts in milliseconds: 22,000 days times 86,400,000 is midnight UTC of the test
    // day.
    tarvik::test::HorlogeFixe horloge{jour_essai * ms_par_jour};
};

// Two adults, a four-year-old with the recommended lists applied: what each
// carries and what the carrier takes for the child.
TEST_F(SacMembreTest, HouseholdOfThreeWithTheRecommendedListsApplied) {
    // Ana alone has a body weight, for the share checked further down.
    const auto ana = membre("Ana", "adulte", 40, 60), ben = membre("Ben", "adulte", 38), lou = membre("Lou", "enfant", 4);
    // The call returns how many items it added. Ben fills his light bag only, which is why his
    // full bag is found empty at the end.
    EXPECT_EQ(remplir_liste_de_depart(c, ana, "complet", false), 35);
    EXPECT_EQ(remplir_liste_de_depart(c, ben, "leger", true), 16);
    EXPECT_EQ(remplir_liste_de_depart(c, lou, "complet", false), 10);

    // Lou's ten items split into four she keeps and six entrusted to her carrier.
    const auto enfant = sac(lou);
    EXPECT_EQ(enfant.tranche, "petit-enfant");
    // Own: 500 + 120 + 90 + 5; entrusted: 400 + 900 + 250 + 60 + 80 + 20.
    EXPECT_DOUBLE_EQ(enfant.poids_total_g, 715);
    EXPECT_DOUBLE_EQ(enfant.litres_eau, 0.5);
    EXPECT_DOUBLE_EQ(enfant.poids_confie_g, 1710);
    // No carrier is stored for Lou, so the first adult is taken and porteur_choisi stays false;
    // Ben remains a possible choice.
    ASSERT_TRUE(enfant.porteur);
    EXPECT_EQ(enfant.porteur->prenom, "Ana");
    EXPECT_FALSE(enfant.porteur_choisi);
    EXPECT_EQ(enfant.porteurs_possibles.size(), 2u);

    const auto mere = sac(ana);
    ASSERT_EQ(mere.articles.size(), 35u);
    ASSERT_EQ(mere.affaires_portees.size(), 1u);
    EXPECT_EQ(mere.affaires_portees[0].prenom, "Lou");
    EXPECT_EQ(mere.affaires_portees[0].articles.size(), 6u);
    EXPECT_DOUBLE_EQ(mere.affaires_portees[0].poids_g, 1710);
    // Adds up Ana's own items separately, an unknown weight counting as 0. What she carries for
    // Lou is not among her articles but is part of her total.
    double propre = 0;
    for (const auto& a : mere.articles) propre += a.poids_g.value_or(0) * a.quantite;
    EXPECT_DOUBLE_EQ(mere.poids_total_g, propre + 1710);
    // Lou's half litre stays in Lou's own bag and does not add to Ana's 6 litres.
    EXPECT_DOUBLE_EQ(mere.litres_eau, 6);
    // The share is grams over grams: 60 kg is 60,000 g.
    EXPECT_DOUBLE_EQ(*mere.part_du_poids, mere.poids_total_g / 60000);
    EXPECT_TRUE(mere.porteurs_possibles.empty());
    // Water: 6 L for each of three people, against the 6 + 0.5 + 1.5 L of every bag.
    const auto& eau = nomme(mere, "Eau (6 litres en bouteille)");
    EXPECT_EQ(eau.foyer->recommande, 18);
    EXPECT_DOUBLE_EQ(eau.foyer->attribue, 8);
    const auto& sifflet = nomme(mere, "Sifflet");
    // Two for three people: a child of four gets no whistle recommended, while the child of eight
    // in a later test does.
    EXPECT_EQ(sifflet.foyer->recommande, 2);
    EXPECT_DOUBLE_EQ(sifflet.foyer->attribue, 2);

    const auto leger = sac(ben, true);
    EXPECT_EQ(leger.articles.size(), 16u);
    // Lou's belongings go to her carrier, Ana, so Ben's bag shows none of them.
    EXPECT_TRUE(leger.affaires_portees.empty());
    EXPECT_TRUE(sac(ben).articles.empty());
    // A small child has no light bag, and an unknown member has no bag at all; both give an empty
    // result and no refusal.
    EXPECT_FALSE(lire_sac_membre(c, lou, true, nullptr, horloge));
    EXPECT_FALSE(lire_sac_membre(c, 999, false, nullptr, horloge));
}

// Everything in the baby's bag goes to the carrier, while the small child hands over only the
// items marked as entrusted.
TEST_F(SacMembreTest, SharedLoadsBetweenCarriers) {
    // Who carries whom, and the grams each one then carries.
    struct Cas {
        const char* nom;
        std::optional<int> porteur_de_bebe, porteur_de_petit;  // index of the stored carrier
        double poids[5];                                     // adult A, adult B, teen, baby, small child
        double confie[5];
        bool choisi_bebe;
    };
    // The baby's things weigh 2 x 200 + 300 = 700 g and the small child's medicines 2 x 20 = 40 g.
    // In the first row adult A adds both to 2 x 50 g, which makes 840 g; the small child keeps the
    // 30 g toy. Each other row moves one load to another carrier, or shows that a stored carrier
    // who may not carry is passed over.
    const Cas cas[] = {
        {"nobody chosen: the first adult carries both", {}, {}, {100 + 700 + 40, 200, 50, 0, 30}, {0, 0, 0, 700, 40}, false},
        {"the second adult carries the baby", 1, {}, {100 + 40, 200 + 700, 50, 0, 30}, {0, 0, 0, 700, 40}, true},
        {"the teenager carries the small child", {}, 2, {100 + 700, 200, 50 + 40, 0, 30}, {0, 0, 0, 700, 40}, false},
        {"a child cannot be a carrier", 4, 3, {100 + 700 + 40, 200, 50, 0, 30}, {0, 0, 0, 700, 40}, false},
    };
    for (const auto& k : cas) {
        // Items go before the members they refer to, and each case starts from an empty household.
        c.executer("DELETE FROM sac_articles; DELETE FROM membres;");
        // A braced list is evaluated from left to right, so A is stored first and is the first
        // adult.
        const std::int64_t ids[] = {membre("A", "adulte", 40), membre("B", "adulte", 35), membre("C", "enfant", 14),
                                    membre("D", "bebe", 1), membre("E", "enfant", 4)};
        article(ids[0], "Sifflet", 2, 50);
        article(ids[1], "Boussole", 1, 200);
        article(ids[2], "Lampe frontale", 1, 50);
        article(ids[3], "Biberons", 2, 200);
        article(ids[3], "Couches et lingettes", 1, 300, std::nullopt, false, true);  // light bag: carried too
        article(ids[4], "Doudou", 1, 30);
        article(ids[4], "Médicaments du quotidien", 2, 20, std::nullopt, true);
        // The table names carriers by index, since ids are known only once the members are stored.
        if (k.porteur_de_bebe) c.executer("UPDATE membres SET porte_par = " + std::to_string(ids[*k.porteur_de_bebe]) +
                                          " WHERE id = " + std::to_string(ids[3]));
        if (k.porteur_de_petit) c.executer("UPDATE membres SET porte_par = " + std::to_string(ids[*k.porteur_de_petit]) +
                                           " WHERE id = " + std::to_string(ids[4]));
        for (int i = 0; i < 5; ++i) {
            const auto s = sac(ids[i]);
            EXPECT_DOUBLE_EQ(s.poids_total_g, k.poids[i]) << k.nom << " / " << i;
            // The baby's 300 g of nappies are in the light bag. The full-bag view of the baby
            // shows 400 g entrusted, although the carrier's load includes all 700.
            EXPECT_DOUBLE_EQ(s.poids_confie_g, k.confie[i] - (i == 3 ? 300 : 0)) << k.nom << " / " << i;
        }
        // In the last case a carrier is stored but may not carry, so the one shown does not count
        // as chosen.
        EXPECT_EQ(sac(ids[3]).porteur_choisi, k.choisi_bebe) << k.nom;
    }
}

// The stored flag has effect only for a child young enough to have things carried. The same row
// reads as entrusted at four, but at seven the child carries the 120 g and has no carrier.
TEST_F(SacMembreTest, EntrustedFlagFollowsTheOwnersBand) {
    const auto quatre = membre("Quatre", "enfant", 4), sept = membre("Sept", "enfant", 7);
    article(quatre, "Doudou", 1, 120, std::nullopt, true);
    article(sept, "Doudou", 1, 120, std::nullopt, true);
    const auto petit = sac(quatre), grand = sac(sept);
    EXPECT_TRUE(petit.articles[0].confie);
    EXPECT_DOUBLE_EQ(petit.poids_confie_g, 120);
    EXPECT_FALSE(grand.articles[0].confie);
    EXPECT_DOUBLE_EQ(grand.poids_total_g, 120);
    EXPECT_FALSE(grand.porteur);
}

// Batteries are added up over all members and both bags, by format and chemistry, and any member's
// view shows the same household total.
TEST_F(SacMembreTest, BatteriesOfTheHousehold) {
    const auto a = membre("A", "adulte", 40), b = membre("B", "adulte", 40);
    ArticleSac t1;
    // Each lamp takes 3 batteries, and the row holds 1 spare. The copies made from t1 below carry
    // no id, so each write adds a row.
    t1.membre_id = a, t1.nom = "Lampe frontale", t1.quantite = 2, t1.piles = PilesAppareil{"AA", "alcaline", 3, 1, {}, {}};
    ecrire_article_sac(c, t1, horloge);
    auto t2 = t1;
    // A quantity of 0.4 still counts as one whole lamp, here in the other member's light bag.
    t2.membre_id = b, t2.quantite = 0.4, t2.leger = true;
    ecrire_article_sac(c, t2, horloge);
    auto dynamo = t1;
    // A dynamo lamp takes no replaceable battery and must not appear in the totals, hence two
    // groups for four rows.
    dynamo.piles = PilesAppareil{"dynamo", "alcaline", 3, 1, {}, {}};
    ecrire_article_sac(c, dynamo, horloge);
    auto aaa = t1;
    aaa.piles = PilesAppareil{"AAA", "lithium", 2, 4, {}, {}};
    ecrire_article_sac(c, aaa, horloge);
    const auto p = sac(a).piles_du_foyer;
    ASSERT_EQ(p.size(), 2u);
    // 2 lamps and 1 make 3 devices, holding 3 x 3 = 9 batteries. Spares are counted once for each
    // row, whatever its quantity: 1 + 1 = 2.
    EXPECT_EQ(std::tie(p[0].format, p[0].chimie, p[0].appareils, p[0].dans_appareils, p[0].rechange),
              std::make_tuple(std::string("AA"), std::string("alcaline"), 3, 9, 2));
    // 2 devices with 2 batteries each hold 4, and the 4 spares of the row are not doubled by its
    // quantity.
    EXPECT_EQ(std::tie(p[1].format, p[1].appareils, p[1].dans_appareils, p[1].rechange),
              std::make_tuple(std::string("AAA"), 2, 4, 4));
}

TEST_F(SacMembreTest, ShareOfBodyWeight) {
    struct Cas {
        std::optional<double> kg;
        std::optional<double> part;
    };
    // Two pieces of 2,500 g over 50 kg give 0.1. A weight that is missing, zero or negative gives
    // no share, which also avoids a division by zero.
    for (const auto& k : {Cas{50, 0.1}, Cas{0, std::nullopt}, Cas{std::nullopt, std::nullopt}, Cas{-3, std::nullopt}}) {
        c.executer("DELETE FROM membres");
        const auto id = membre("A", "adulte", 40, k.kg);
        article(id, "Sifflet", 2, 2500);
        EXPECT_EQ(sac(id).part_du_poids, k.part) << k.kg.value_or(-1);
    }
}

TEST_F(SacMembreTest, CheckDueAfter182DaysOrWhenUnreadable) {
    const auto id = membre("A", "adulte", 40);
    struct Cas {
        std::optional<std::string> date;
        bool due;
    };
    // The limit is inclusive: 182 days after the last check the bag is still in order, and on day
    // 183 it is due. A missing date, a word or an impossible day cannot prove a check, so the bag
    // is due.
    const Cas cas[] = {{texte_du_jour(jour_essai - 182), false}, {texte_du_jour(jour_essai - 183), true},
                       {texte_du_jour(jour_essai), false},       {std::nullopt, true},
                       {"hier", true},                           {"2030-13-45", true}};
    for (const auto& k : cas) {
        auto r = c.preparer("UPDATE membres SET sac_verifie_le = ?1 WHERE id = ?2");
        if (k.date) r.lier(1, *k.date); else r.lier_nul(1);
        r.lier(2, id).pas();
        EXPECT_EQ(sac(id).verification_due, k.due) << k.date.value_or("∅");
    }
    // The day written comes from the clock passed in, not from the system.
    marquer_sac_verifie(c, id, horloge);
    EXPECT_EQ(test::texte(c, "SELECT sac_verifie_le FROM membres"), "2030-03-27");
    EXPECT_FALSE(sac(id).verification_due);
    EXPECT_EQ(refus([&] { marquer_sac_verifie(c, 999, horloge); }),
              "membre introuvable : 999 | household member not found: 999");
    // The refused call for member 999 has not created a row.
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM membres"), 1);
}

// From the age of 12 a child may carry, and so may an adult whose birth year is unknown. Nobody
// may carry for themselves.
TEST_F(SacMembreTest, CarrierChoice) {
    const auto bebe = membre("Bébé", "bebe", 1), douze = membre("Douze", "enfant", 12), onze = membre("Onze", "enfant", 11),
               adulte = membre("Sans an", "adulte", std::nullopt), chien = membre("Rex", "animal", 5);
    const std::string non = "seul un adulte ou un adolescent du foyer peut porter ces affaires | only an adult or a "
                            "teenager of the household can carry these belongings";
    struct Cas {
        std::int64_t membre;
        std::optional<std::int64_t> porteur;
        std::string refus;
    };
    // The last row has both an unknown member and a carrier who is too young, and must report the
    // carrier: that check comes first. Passing no carrier clears the choice, and the member must
    // exist for that too.
    const Cas cas[] = {{bebe, douze, "<aucun refus>"}, {bebe, onze, non},  {bebe, adulte, "<aucun refus>"},
                       {bebe, chien, non},             {adulte, adulte, non}, {bebe, 777, non},
                       {bebe, std::nullopt, "<aucun refus>"},
                       {555, adulte, "membre introuvable : 555 | household member not found: 555"},
                       {555, std::nullopt, "membre introuvable : 555 | household member not found: 555"},
                       {555, onze, non}};
    for (const auto& k : cas) {
        // Puts the same known value in every row. No accepted case stores it, so a refusal that
        // leaves the row alone can be told from a write.
        c.executer("UPDATE membres SET porte_par = " + std::to_string(onze));
        EXPECT_EQ(refus([&] { definir_porteur(c, k.membre, k.porteur); }), k.refus) << k.membre;
        // A cleared choice is NULL and reads here as 0, which matches value_or(0) below.
        const auto stocke = test::entier(c, "SELECT coalesce(porte_par, 0) FROM membres WHERE id = " + std::to_string(k.membre));
        if (k.membre == 555) {
            EXPECT_EQ(test::entier(c, "SELECT count(*) FROM membres WHERE id = 555"), 0);  // no row was made
        } else if (k.refus == "<aucun refus>") {
            EXPECT_EQ(stocke, k.porteur.value_or(0)) << k.membre;
        } else {
            EXPECT_EQ(stocke, onze) << k.membre;
        }
    }
    definir_porteur(c, bebe, douze);
    auto s = sac(bebe);
    EXPECT_EQ(s.porteur->id, douze);
    EXPECT_TRUE(s.porteur_choisi);
    // A stored carrier who is now too young falls back on the first adult.
    c.executer("UPDATE membres SET porte_par = " + std::to_string(onze) + " WHERE id = " + std::to_string(bebe));
    // The teenager of 12 has a lower id than the adult and is a possible carrier, yet the fallback
    // goes to the adult: a teenager carries only when chosen.
    s = sac(bebe);
    EXPECT_EQ(s.porteur->id, adulte);
    EXPECT_FALSE(s.porteur_choisi);
    // The child of 11 and the dog are left out of the choices.
    ASSERT_EQ(s.porteurs_possibles.size(), 2u);
    EXPECT_EQ(s.porteurs_possibles[0].id, douze);
}

TEST_F(SacMembreTest, BagVolumes) {
    const auto id = membre("A", "adulte", 40);
    struct Cas {
        double litres;
        bool leger;
        std::string refus, colonnes;
    };
    // A volume is matched to the known ones with a small tolerance: 65.0009 passes and 64.998 does
    // not. The number is stored as given, not rounded to the known volume. The flag selects the
    // column, and the expected columns show that a refusal changes neither; ∅ marks the one not
    // set yet.
    const Cas cas[] = {
        {20.0004, false, "<aucun refus>", "20.0004|∅"},
        {25, false, "volume de sac inconnu : 25 L | unknown bag volume: 25 L", "20.0004|∅"},
        {10, true, "<aucun refus>", "20.0004|10.0"},
        {64.998, true, "volume de sac inconnu : 64.998 L | unknown bag volume: 64.998 L", "20.0004|10.0"},
        {65.0009, false, "<aucun refus>", "65.0009|10.0"},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(refus([&] { definir_volume_sac(c, id, k.litres, k.leger); }), k.refus) << k.litres;
        EXPECT_EQ(test::lignes(c, "SELECT sac_litres, sac_leger_litres FROM membres"), k.colonnes + "\n") << k.litres;
    }
    EXPECT_EQ(sac(id).volume_l, 65.0009);
    EXPECT_EQ(sac(id, true).volume_l, 10);
    EXPECT_EQ(refus([&] { definir_volume_sac(c, 404, 5, false); }),
              "membre introuvable : 404 | household member not found: 404");
}

// For each item the view compares what the household needs under its territory's rules with what
// all bags hold together.
TEST_F(SacMembreTest, HouseholdNeedRulesAndGroups) {
    membre("A", "adulte", 40), membre("B", "adulte", 41);
    const auto enfant = membre("C", "enfant", 8);
    membre("Rex", "animal", 3);
    const auto a = test::entier(c, "SELECT min(id) FROM membres");
    article(a, "Eau (6 litres en bouteille)", 4, 1500, 1.5);
    article(a, "Eau et gamelle", 1, 1200);
    article(a, "Sifflet", 1, 15);
    article(a, "Lampe frontale", 1, 90);
    article(enfant, "Lampe frontale et piles de rechange", 2, 150);
    // An item typed by hand belongs to no list, so it has a total, 3 + 2 = 5, but no recommended
    // amount and no rule.
    article(a, "Objet tapé", 3, 10);
    article(enfant, "Objet tapé", 2, 10);
    const auto s = sac(a);
    const auto& eau = *nomme(s, "Eau (6 litres en bouteille)").foyer;
    // Three people at 6 litres need 18, the dog not being counted. The bags hold 4 bottles of 1.5
    // litres, hence 6.
    EXPECT_EQ(std::tie(eau.recommande, eau.attribue, eau.unite, eau.regle),
              std::make_tuple(std::optional<double>(18), 6.0, std::string("L"),
                              std::optional<std::string>("6 L par personne pour 72 heures, fiche 3")));
    const auto& gamelle = *nomme(s, "Eau et gamelle").foyer;
    // One animal, one bowl: the need follows the animal, although the item is packed in an adult's
    // bag.
    EXPECT_EQ(gamelle.recommande, 1);
    EXPECT_EQ(gamelle.porteurs, std::vector<std::string>{"animal"});
    const auto& sifflet = *nomme(s, "Sifflet").foyer;
    // Two adults and the child of eight.
    EXPECT_EQ(sifflet.recommande, 3);
    EXPECT_EQ(sifflet.porteurs, (std::vector<std::string>{"adulte", "enfant"}));
    EXPECT_EQ(sifflet.regle, "1 par adulte et par enfant");
    // The child's item has a longer name but counts in the same group: 1 + 2 = 3.
    EXPECT_DOUBLE_EQ(nomme(s, "Lampe frontale").foyer->attribue, 3);
    const auto& tape = *nomme(s, "Objet tapé").foyer;
    EXPECT_EQ(std::tie(tape.recommande, tape.attribue, tape.regle),
              std::make_tuple(std::optional<double>(), 5.0, std::optional<std::string>()));

    ecrire_reglage(c, "territoire", "uk");
    article(a, "Torch and spare batteries", 1, 180);
    const auto uk = sac(a);
    EXPECT_EQ(nomme(uk, "Torch and spare batteries").foyer->regle, "1 per adult and per child");
    // The item keeps its French name after the change of territory and is still recognized; the
    // need becomes 9 litres for each of three people.
    EXPECT_EQ(nomme(uk, "Eau (6 litres en bouteille)").foyer->recommande, 27);
    ecrire_reglage(c, "territoire", "us");
    EXPECT_DOUBLE_EQ(*nomme(sac(a), "Eau (6 litres en bouteille)").foyer->recommande, 3 * 11.356235352);
}

TEST_F(SacMembreTest, ViewKeysAndAnUnreadableItemDate) {
    const auto id = membre("A", "adulte", 40);
    article(id, "Sifflet", 1, 15);
    // Inserted by hand because the date is not one: the item must stay in the list, count as due
    // and explain the problem in the language asked for.
    c.executer("INSERT INTO sac_articles (membre_id, nom, energie_le, pile_format, piles_par_jeu) "
               "VALUES (" + std::to_string(id) + ", 'Lampe frontale', 'pas su', 'AA', 3)");
    const auto s = sac(id);
    EXPECT_EQ(s.articles.size(), 2u);
    // The whistle has no battery and is not counted.
    EXPECT_EQ(s.energies_dues, 1);
    const auto j = sac_membre_en_json(s, Langue::anglais);
    EXPECT_EQ(j["articles"][1]["probleme"], "unreadable battery or charge date: pas su");
    std::vector<std::string> cles;
    for (const auto& [cle, v] : j.items()) cles.push_back(cle);
    // As for the papers, the order of the keys is compared too.
    EXPECT_EQ(cles, (std::vector<std::string>{"membre", "tranche", "articles", "poids_total_g", "part_du_poids",
                                              "verification_due", "litres_eau", "energies_dues", "piles_du_foyer",
                                              "porteur", "porteur_choisi", "porteurs_possibles", "poids_confie_g",
                                              "affaires_portees", "volume_l", "leger"}));
}

// "Eau 1,5 L" typed twice over counts 3 litres, not 0; an adult's full bag
// that holds less than its list's 6 litres is short of water, whatever is
// packed.
TEST_F(SacMembreTest, WaterNamedByItsVolumeCountsAndAShortBagIsSaid) {
    const auto ana = membre("Ana", "adulte", 40), teo = membre("Téo", "enfant", 14), bebe = membre("Lili", "bebe", 0);
    ArticleSac eau;
    eau.membre_id = ana;
    eau.nom = "Eau 1,5 L";
    eau.quantite = 2;
    eau.present = true;
    const auto id = ecrire_article_sac(c, eau, horloge);
    // Saving took the volume out of the name, 1.5 litres, and filled in 1,500 g to match.
    EXPECT_EQ(test::lignes(c, "SELECT litres, poids_g FROM sac_articles WHERE id = " + std::to_string(id)), "1.5|1500.0\n");
    // A row saved without its litres before is read the same way.
    article(teo, "Eau 1,5 L", 1, 1500);
    article(bebe, "Couches", 6, 40);

    // Two bottles of 1.5 litres.
    EXPECT_DOUBLE_EQ(sac(ana).litres_eau, 3);
    EXPECT_DOUBLE_EQ(eau_conseillee_sac(c, ana, false), 6);
    EXPECT_DOUBLE_EQ(sac(teo).litres_eau, 1.5);
    EXPECT_DOUBLE_EQ(eau_conseillee_sac(c, teo, false), 1.5) << "a teenager's list puts a 1.5 L bottle in the bag";
    EXPECT_DOUBLE_EQ(eau_conseillee_sac(c, bebe, false), 0);
    // Téo's single bottle equals what his list advises, and the baby's list has no water, so
    // neither is short.
    EXPECT_EQ(membres_eau_courte(c, horloge), (std::set<std::int64_t>{ana}));

    // With the id set, the next write updates the same row. Four bottles make exactly 6 litres,
    // and reaching the advised amount is enough.
    eau.id = id;
    eau.quantite = 4;
    ecrire_article_sac(c, eau, horloge);
    EXPECT_TRUE(membres_eau_courte(c, horloge).empty());
    // An empty light bag is not judged.
    EXPECT_TRUE(sac(ana, true).articles.empty());
}

// The household's short bags: a light bag alone counts (Ana's half litre,
// Ben's lamp without water), a child's stray light-bag row and a list
// without water do not.
TEST_F(SacMembreTest, ShortBagsOfTheHouseholdAreThoseEachBagSays) {
    const auto ana = membre("Ana", "adulte", 40), ben = membre("Ben", "adulte", 38), teo = membre("Téo", "enfant", 14),
               lili = membre("Lili", "bebe", 0);
    // The last argument puts the row in the light bag.
    article(ana, "Eau", 1, 500, 0.5, false, true);
    // Ben's full bag has its 6 litres; his light bag is the one that makes him short.
    article(ben, "Eau", 4, 1500, 1.5);
    article(ben, "Lampe frontale", 1, 90, std::nullopt, false, true);
    article(teo, "Eau", 1, 500, 0.5, false, true);
    article(lili, "Couches", 6, 40);

    EXPECT_EQ(membres_eau_courte(c, horloge), (std::set<std::int64_t>{ana, ben}));
}

TEST_F(SacMembreTest, ObjectsFillingBagItems) {
    const auto bebe = membre("B", "bebe", 1), a = membre("A", "adulte", 40);
    article(a, "Lampe frontale", 1, 90);
    article(a, "Lampe frontale", 1, 90);
    // The database is new, so the ids follow the order of insertion: the two lamps are 1 and 2,
    // the bottles 3. Marking the first lamp as packed leaves the second as the one still to fill.
    c.executer("UPDATE sac_articles SET present = 1 WHERE id = 1");
    article(bebe, "Biberons", 1, 200);
    // Gives the functions a small catalogue that knows two kinds, and none for any other name.
    ServicesGenresSac genres;
    genres.genre_depuis_nom = [](std::string_view nom, bool) -> std::optional<std::string> {
        if (nom.starts_with("Lampe")) return "lampe-frontale";
        if (nom == "Biberons") return "biberon";
        return std::nullopt;
    };
    auto articles = lire_articles_sac(c, &genres, horloge);
    articles[2].confie = true;  // the baby's: entrusted in the view
    EXPECT_EQ(article_correspondant(articles, "lampe-frontale", "", &genres)->id, 2);
    // An object of the free kind is matched by its name instead, ignoring case and outer blanks.
    EXPECT_EQ(article_correspondant(articles, "libre", "  lampe FRONTALE ", &genres)->id, 2);
    // The only item of this kind is entrusted to a carrier, and such items are not offered for
    // filling.
    EXPECT_FALSE(article_correspondant(articles, "biberon", "", &genres));
    EXPECT_FALSE(article_correspondant(articles, "radio", "", &genres));
    c.executer("UPDATE sac_articles SET present = 1");
    // Once all are packed there is no missing one to prefer, and the first match is returned.
    EXPECT_EQ(article_correspondant(lire_articles_sac(c, &genres, horloge), "lampe-frontale", "", &genres)->id, 1);

    // Without a catalogue the label is made from the code itself, with its hyphens turned into
    // spaces.
    EXPECT_EQ(libelle_catalogue(Territoire::france, "pack-radio-operateur", nullptr), "pack radio operateur");
    genres.libelle_du_genre = [](Territoire, std::string_view) -> std::optional<std::string> { return "Lampe"; };
    EXPECT_EQ(libelle_catalogue(Territoire::france, "lampe-frontale", &genres), "Lampe");
    // The first date is kept whenever it is given, even for a whistle. The second serves only when
    // the first is missing and the item is one that expires, as masks do.
    EXPECT_EQ(peremption_de_rangement(std::nullopt, "2031-01-01", "Masques"), "2031-01-01");
    EXPECT_EQ(peremption_de_rangement(std::nullopt, "2031-01-01", "Sifflet"), std::nullopt);
    EXPECT_EQ(peremption_de_rangement("2032-02-02", "2031-01-01", "Sifflet"), "2032-02-02");
    // Without a weight the one known for the item's name is used, and a given weight takes
    // precedence over it.
    EXPECT_EQ(poids_de_rangement(std::nullopt, "Sifflet"), 15);
    EXPECT_EQ(poids_de_rangement(7.0, "Sifflet"), 7);
}

}  // namespace
}  // namespace tarvik::foyer
