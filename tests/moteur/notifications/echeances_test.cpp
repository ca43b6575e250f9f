/*
 * Checks the household's list of due dates, which merges stock articles, go-bag articles and the
 * batteries in those bags into one list sorted by days left. The fixture's helpers insert rows
 * dated relative to its clock, and resume() flattens the list to text so that order, labels and
 * counts are compared at once. Other tests compare the JSON form, the agreement with the bag list,
 * and what happens when a table cannot be read.
 */
#include "moteur/notifications/echeances.h"

#include <gtest/gtest.h>

#include "moteur/foyer/articles_sac.h"
#include "moteur/objets/aides.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/kit.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::notifications {
namespace {

// Set on both sides: the days left count from the engine's today, the
// go-bag dates from SQL's.
class EcheancesDuFoyer : public ::testing::Test {
protected:
    // Gives the date text of the clock's today shifted by a number of days, so expectations hold
    // whatever day the clock is set to.
    std::string jour(std::int64_t decalage) const {
        return foyer::texte_du_jour(objets::jours_depuis_epoque(horloge_) + decalage);
    }
    void SetUp() override {
        c_.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte'), (2, 'Tom', 'enfant');");
    }
    void stock(const std::string& nom, double quantite, const std::optional<std::string>& peremption,
               const std::string& categorie = "nourriture") {
        auto r = c_.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption, ajoute_le) "
            "VALUES (?1, ?2, ?3, 'u', ?4, ?5)");
        r.lier(1, categorie).lier(2, nom).lier(3, quantite).lier(5, jour(0));
        // Left unbound, the parameter is NULL in SQLite, which is how an article without a date is
        // stored. The date of entry is bound in either case, since the estimate starts from it.
        if (peremption) r.lier(4, *peremption);
        r.pas();
    }
    // Adds one present article to a member's bag. An energy date makes the article fall due 182
    // days later: entered 184 days ago, it is 2 days overdue.
    void sac(std::int64_t membre, const std::string& nom, const std::optional<std::string>& peremption,
             const std::optional<std::string>& energie_le = std::nullopt, bool leger = false,
             const std::optional<std::string>& modele = std::nullopt) {
        auto r = c_.preparer(
            "INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption, energie_le, leger, "
            "batterie_modele) VALUES (?1, ?2, 1, 1, ?3, ?4, ?5, ?6)");
        r.lier(1, membre).lier(2, nom).lier(5, static_cast<std::int64_t>(leger));
        if (peremption) r.lier(3, *peremption);
        if (energie_le) r.lier(4, *energie_le);
        if (modele) r.lier(6, *modele);
        r.pas();
    }
    std::string resume(std::int64_t horizon) {
        std::string s;
        for (const auto& e : echeances_foyer(c_, horizon, horloge_))
            s += e.origine + "|" + e.nom + "|" + std::to_string(e.jours_restants) + (e.estimee ? "|estimee" : "") +
                 (e.energie ? "|" + *e.energie : "") + "\n";
        return s;
    }

    test::HorlogeSql horloge_{"2025-06-15 12:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

// Overdue entries are listed whatever the horizon, and the horizon day itself is included:
// Biscuits, due in 1 day, appears at 1 but not at 0. On equal days, stock comes before bags, as
// Conserve and Barres de céréales show.
TEST_F(EcheancesDuFoyer, StockThenBagsByDaysLeftWithinTheHorizon) {
    stock("Conserve", 2, jour(0));
    stock("Vide", 0, jour(-10));  // empty: never listed, even expired
    stock("Biscuits", 1, jour(1));
    stock("Bidon", 5, std::nullopt, "eau");  // estimated from its date of entry
    stock("Date fausse", 1, std::string("2025-13-01"));  // no day: never listed
    sac(1, "Barres de céréales", jour(0));
    sac(2, "Compote", jour(-3), std::nullopt, true);
    sac(1, "Lampe à piles", std::nullopt, jour(-182 + 1));
    sac(2, "Batterie externe", std::nullopt, jour(-182 - 2), false, "PB-10");
    // Foreign keys are switched off so that a bag article can point to a member who does not
    // exist. Its very old date would put it first if it were listed.
    c_.executer("PRAGMA foreign_keys = OFF; INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption) "
                "VALUES (9, 'Orphelin', 1, 1, '2000-01-01');");

    EXPECT_EQ(resume(0),
              "Sac léger de Tom|Compote|-3\n"
              "Sac de Tom|Batterie externe (PB-10) : batterie à recharger|-2|batterie\n"
              "Stock|Conserve|0\n"
              "Sac de Léa|Barres de céréales|0\n");
    EXPECT_EQ(resume(1),
              "Sac léger de Tom|Compote|-3\n"
              "Sac de Tom|Batterie externe (PB-10) : batterie à recharger|-2|batterie\n"
              "Stock|Conserve|0\n"
              "Sac de Léa|Barres de céréales|0\n"
              "Stock|Biscuits|1\n"
              "Sac de Léa|Lampe à piles : piles à changer|1|piles\n");
    // The horizon is wide enough to take in the estimated date. Seven entries are the six above
    // plus Bidon; the empty, misdated and orphan articles stay out.
    const auto tout = echeances_foyer(c_, 100000, horloge_);
    ASSERT_EQ(tout.size(), 7u);
    EXPECT_EQ(tout.back().nom, "Bidon");
    EXPECT_TRUE(tout.back().estimee);

    const auto energie = echeances_foyer(c_, 0, horloge_)[1];
    EXPECT_EQ(energie.membre_id, 2);
    // The j delimiter is needed because the text holds a closing parenthesis followed by a quote
    // after PB-10, which would end a plain raw string early.
    EXPECT_EQ(echeance_foyer_en_json(energie).dump(),
              R"j({"origine":"Sac de Tom","nom":"Batterie externe (PB-10) : batterie à recharger","peremption":")j" +
                  jour(-2) +
                  R"j(","jours_restants":-2,"lieu":"sac","porteur":"Tom","article":"Batterie externe (PB-10)",)j"
                  R"("energie":"batterie","sac_leger":false,"estimee":false})");
    EXPECT_EQ(echeance_foyer_en_json(echeances_foyer(c_, 0, horloge_)[2]).dump(),
              R"({"origine":"Stock","nom":"Conserve","peremption":")" + jour(0) +
                  R"(","jours_restants":0,"lieu":"stock","porteur":null,"article":"Conserve","energie":null,)"
                  R"("sac_leger":false,"estimee":false})");
}

// A bag date written with a time of day is one the bag list reads and
// counts, truncating toward zero: the due-date list takes its counts.
TEST_F(EcheancesDuFoyer, BagEntriesCountTheirDaysAsTheBagListDoes) {
    sac(1, "Compote", jour(3) + " 10:00");
    sac(1, "Lampe à piles", std::nullopt, jour(-182 - 4) + " 06:00");
    sac(1, "Barres de céréales", std::string("plus tard"));  // unreadable: left out

    // Days count from the start of today, not from noon: the lamp falls due 3.75 days before that
    // midnight, which truncates to -3 where rounding down would give -4. Compote, at 3 days and 10
    // hours, gives 3.
    EXPECT_EQ(resume(30),
              "Sac de Léa|Lampe à piles : piles à changer|-3|piles\n"
              "Sac de Léa|Compote|3\n");
    const auto articles = foyer::lire_articles_sac(c_, nullptr, horloge_);
    // The bag list keeps the article with the unreadable date; only the due-date list leaves it
    // out.
    ASSERT_EQ(articles.size(), 3u);
    EXPECT_EQ(articles[0].jours_avant_peremption, 3);
    EXPECT_EQ(articles[1].jours_avant_energie, -3);
}

TEST_F(EcheancesDuFoyer, AFailedLoadIsTheCallersError) {
    c_.executer("DROP TABLE sac_articles;");
    // With a readable stock article present, a partial list would be possible; the call must raise
    // the error instead of returning that half.
    stock("Conserve", 2, jour(0));
    EXPECT_NE(test::message_de([&] { echeances_foyer(c_, 30, horloge_); }), test::sans_erreur);
}

}  // namespace
}  // namespace tarvik::notifications
