// Dates that reach the database unchecked (a restore, a sync) are read the
// same way by every reader of stored dates: a day past the month's end
// counts on into the next month, a time after the day is ignored.
#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/notifications/alertes.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/quantites.h"
#include "moteur/objets/voitures.h"
#include "moteur/preparation/revue.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using test::horloge_objets;  // 2024-06-15

class DatesStockees : public test::FoyerAvecLieux {
protected:
    // "perime", "proche" (30 days or fewer left) or "-" for days left.
    static std::string etat(std::optional<std::int64_t> jours) {
        if (!jours) return "-";
        return *jours < 0 ? "perime" : *jours <= 30 ? "proche" : "-";
    }
    template <class Liste, class Test>
    static bool contient(const Liste& liste, Test&& test) {
        return std::any_of(liste.begin(), liste.end(), test);
    }
    // What each reader makes of `stockee`, an object's expiry and a stock
    // article's, in one line.
    std::string lectures(const std::string& stockee) {
        c_.preparer("UPDATE objets SET peremption = ?1 WHERE id = ?2").lier(1, stockee).lier(2, objet_).pas();
        c_.preparer("UPDATE stock_articles SET peremption = ?1").lier(1, stockee).pas();

        std::optional<std::int64_t> plan, lieux, stock;
        for (const auto& e : calculer_plan_entretien(c_, std::nullopt, horloge_objets))
            if (e.objet_id == objet_ && e.geste == "peremption") plan = e.jours;
        for (const auto& p : peremptions_objets(c_, 1'000'000, horloge_objets))
            if (p.objet_id == objet_) lieux = p.jours_restants;
        for (const auto& e : notifications::echeances_foyer(c_, 1'000'000, horloge_objets))
            if (e.origine == "Stock") stock = e.jours_restants;

        const auto revue = preparation::verifier_preparation(c_, maison_, preparation::CoucheRisques{}, std::nullopt, std::nullopt,
                                                             nullptr, horloge_objets);
        const auto trouvee = [&](const char* cle) {
            return contient(revue.recommandations, [&](const Recommandation& r) { return r.cle == cle; });
        };
        const auto revue_objet =
            trouvee("objets-perimes") ? "perime" : trouvee("objets-peremptions") ? "proche" : "-";

        notifications::ReglagesMoteurNotifications reglages;
        reglages.horloge = &horloge_objets;
        const auto alertes = notifications::calculer_notifications(c_, reglages).alertes;
        const auto levee = [&](const char* cle) {
            return contient(alertes, [&](const notifications::Alerte& a) { return a.cle == cle; });
        };
        const auto tableau_objet =
            levee("prep-objets-perimes") ? "perime" : levee("prep-objets-peremptions") ? "proche" : "-";
        const auto tableau_stock =
            levee("prep-perimes") ? "perime" : levee("prep-peremptions-proches") ? "proche" : "-";

        const auto jours = [](std::optional<std::int64_t> j) { return j ? std::to_string(*j) : std::string("-"); };
        return "plan " + jours(plan) + ", lieux " + jours(lieux) + ", stock " + jours(stock) + ", revue " +
               revue_objet + ", tableau " + tableau_objet + " " + tableau_stock;
    }

    void SetUp() override {
        test::FoyerAvecLieux::SetUp();
        objet_ = nouveau("lampe-torche");
        c_.executer("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte');"
                    "INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('divers', 'Bougies', 1, 'u')");
    }
    std::int64_t objet_ = 0;
};

TEST_F(DatesStockees, EveryReaderCountsTheSameDaysLeft) {
    struct Cas {
        const char* stockee;
        std::optional<std::int64_t> jours;  // days left from 2024-06-15; none: unreadable
    };
    const Cas cas[] = {
        {"2024-06-01", -14},
        {"2020-02-30", -1567},            // 2020-03-01
        {"2024-06-31", 16},               // 2024-07-01
        {"2024-06-10T08:00:00Z", -5},     // the day of a timestamp
        {"2024-06-20 23:59", 5},
        {"2024-6-10", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"bientôt", std::nullopt},
    };
    for (const auto& k : cas) {
        const auto j = k.jours ? std::to_string(*k.jours) : std::string("-");
        const auto e = etat(k.jours);
        EXPECT_EQ(lectures(k.stockee),
                  "plan " + j + ", lieux " + j + ", stock " + j + ", revue " + e + ", tableau " + e + " " + e)
            << k.stockee;
    }
}

// The newest odometer reading's day sets the projected oil change, however
// the stored date is written.
TEST_F(DatesStockees, OdometerReadingsCountFromTheirDay) {
    const auto voiture = nouveau("voiture");
    const auto vidange = noter_entretien(c_, {maison_, voiture, "vidange", "2024-05-26", "", std::nullopt}, nullptr,
                                         horloge_objets);  // time-based: 2025-05-26
    ajouter_releve_km(c_, voiture, vidange, "2024-05-26", 42'000);
    ajouter_releve_km(c_, voiture, std::nullopt, "2024-03-07", 54'000);
    ajouter_releve_km(c_, voiture, std::nullopt, "2024-06-15", 55'000);
    for (const char* stockee : {"2024-06-15T09:30:00Z", "2024-05-46"}) {
        c_.preparer("UPDATE voitures_releves SET le = ?1 WHERE km = 55000").lier(1, stockee).pas();
        const auto items = echeances_entretien_objet(c_, lire_objet(c_, voiture), jours_depuis_epoque(horloge_objets));
        const auto v = std::find_if(items.begin(), items.end(), [](const auto& e) { return e.geste == "vidange"; });
        ASSERT_NE(v, items.end());
        EXPECT_EQ(v->km_restants, 2'000) << stockee;
        if (std::string_view(stockee) == "2024-05-46") {
            // No day: the time-based date stays.
            EXPECT_EQ(v->prochain_le, "2025-05-26");
            EXPECT_FALSE(v->estimee);
        } else {
            EXPECT_EQ(v->prochain_le, "2025-01-01") << "200 days at 10 km a day";
            EXPECT_TRUE(v->estimee);
        }
    }
}

}  // namespace
}  // namespace tarvik::objets
