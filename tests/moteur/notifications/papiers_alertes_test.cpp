// The two paper items of the preparation mode, read from the papers listing.
#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/notifications/alertes.h"
#include "tests/kit/horloge_sql.h"

namespace tarvik::notifications {
namespace {

using P = PrioriteNotification;

class PapiersAlertes : public ::testing::Test {
protected:
    // Today is 2025-06-15 for the engine and for SQL's 'now'.
    test::HorlogeSql horloge_{"2025-06-15 12:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();

    void SetUp() override {
        c_.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte'), (2, 'Max', 'adulte')");
    }
    void papier(std::int64_t membre, const std::string& intitule, const std::optional<std::string>& expire,
                const std::string& genre = "identite") {
        auto r = c_.preparer("INSERT INTO papiers (membre_id, genre, intitule, expire_le) VALUES (?1, ?2, ?3, ?4)");
        r.lier(1, membre).lier(2, genre).lier(3, intitule);
        if (expire) r.lier(4, *expire); else r.lier_nul(4);
        r.pas();
    }
    ResultatNotifications calculer(std::int64_t seuil = 60) {
        ReglagesMoteurNotifications r;
        r.horloge = &horloge_;
        r.seuil_papiers_jours = seuil;
        return calculer_notifications(c_, r);
    }
    static const Alerte* trouver(const ResultatNotifications& r, std::string_view cle) {
        for (const auto& a : r.alertes)
            if (a.cle == cle) return &a;
        return nullptr;
    }
};

TEST_F(PapiersAlertes, SoonItemFollowsTheDayBoundaries) {
    struct Cas {
        const char* expire;
        std::int64_t seuil;
        std::optional<P> priorite;  // none: no soon item
    };
    const Cas cas[] = {
        {"2025-06-15", 60, P::attention},  // last day: 0 days left, not expired
        {"2025-06-29", 60, P::attention},  // 14 days
        {"2025-06-30", 60, P::info},       // 15 days
        {"2025-08-14", 60, P::info},       // 60 days
        {"2025-08-15", 60, std::nullopt},  // 61 days
        {"2025-06-16", 0, P::attention},   // held to 1 day
        {"2025-06-17", 0, std::nullopt},
        {"2026-06-15", 400, P::info},      // 365 days, held to 365
        {"2026-06-16", 400, std::nullopt},
    };
    for (const auto& k : cas) {
        c_.executer("DELETE FROM papiers");
        papier(1, "Passeport", k.expire);
        const auto r = calculer(k.seuil);
        const Alerte* a = trouver(r, "prep-papiers-proches");
        EXPECT_EQ(trouver(r, "prep-papiers-expires"), nullptr) << k.expire;
        ASSERT_EQ(a != nullptr, k.priorite.has_value()) << k.expire << " " << k.seuil;
        if (a) {
            EXPECT_EQ(a->priorite, *k.priorite) << k.expire;
        }
    }
}

TEST_F(PapiersAlertes, ItemsCountNameAndFingerprintThePapersInListingOrder) {
    papier(2, "Carte Max", "2025-06-14");
    papier(1, "Ordonnance", "2025-05-01", "ordonnance");
    papier(1, "Passeport", "2025-06-10");
    papier(1, "Permis", "2025-06-13");
    papier(1, "Carte vitale", "2025-06-11");
    papier(1, "Sans date", std::nullopt);
    papier(1, "Visa", "2025-07-05");
    papier(2, "Carnet", "2025-06-25");
    const auto r = calculer();

    const Alerte* expires = trouver(r, "prep-papiers-expires");
    ASSERT_NE(expires, nullptr);
    EXPECT_EQ(expires->priorite, P::critique);
    EXPECT_EQ(expires->mode, ModeNotification::preparation);
    // Same creation day: the highest id first, identity papers before prescriptions.
    EXPECT_EQ(expires->empreinte, "exp:5:Carte vitale|Permis|Passeport");
    EXPECT_EQ(expires->valeurs.dump(), R"({"n":5,"exemples":["Carte vitale","Permis","Passeport"]})");
    EXPECT_EQ(expires->categorie, "papiers");
    EXPECT_EQ(expires->page, "foyer");
    EXPECT_EQ(expires->onglet, "papiers");

    const Alerte* proches = trouver(r, "prep-papiers-proches");
    ASSERT_NE(proches, nullptr);
    EXPECT_EQ(proches->empreinte, "proche:2:10:Visa|Carnet");
    EXPECT_EQ(proches->valeurs.dump(), R"({"n":2,"jours":10,"exemples":["Visa","Carnet"]})");
    EXPECT_EQ(proches->priorite, P::attention);
}

}  // namespace
}  // namespace tarvik::notifications
