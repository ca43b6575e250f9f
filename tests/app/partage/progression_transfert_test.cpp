// A download's progress on its transfer record and toward the interface,
// on a clock the test moves in steps of 100 ms.
#include "app/partage/progression_transfert.h"

#include <gtest/gtest.h>

namespace tarvik::app {
namespace {

using std::chrono::milliseconds;

TEST(ProgressionTransfert, RecordRateNotificationsAndStop) {
    auto etat = std::make_shared<EtatPartage>();
    etat->transferts.push_back(radio::Transfert{.id = "autre", .fait = 5});
    etat->transferts.push_back(radio::Transfert{.id = "t1", .fait = 1000, .erreur = "Coupure, reprise automatique : x"});
    std::vector<std::size_t> notifie;
    std::size_t pas = 0;
    etat->changement = [&] {
        // Called without the state's lock.
        EXPECT_TRUE(etat->verrou.try_lock());
        etat->verrou.unlock();
        notifie.push_back(pas);
    };
    auto arret = std::make_shared<std::atomic<bool>>(false);
    const auto t0 = std::chrono::steady_clock::now();
    auto p = debuter_progression(etat, "t1", 1000, arret, t0);

    EXPECT_TRUE(noter_progression_transfert(p, 0, t0));
    EXPECT_TRUE(etat->transferts[1].erreur) << "nothing new yet: the cut still stands";
    for (pas = 1; pas <= 12; ++pas) {
        const std::uint64_t recus = pas * 3000;
        EXPECT_TRUE(noter_progression_transfert(p, recus, t0 + milliseconds(100 * pas)));
        const auto& t = etat->transferts[1];
        EXPECT_EQ(t.fait, 1000 + recus);
        EXPECT_FALSE(t.erreur) << "resumed: the cut's sentence goes";
        if (pas <= 2)
            EXPECT_EQ(t.debit, 0) << pas;  // not yet past 0.2 s
        else
            EXPECT_DOUBLE_EQ(t.debit, static_cast<double>(recus) / (0.1 * static_cast<double>(pas))) << pas;
    }
    EXPECT_EQ(notifie, (std::vector<std::size_t>{4, 8, 12}));
    EXPECT_EQ(etat->transferts[0].fait, 5u);

    arret->store(true);
    EXPECT_FALSE(noter_progression_transfert(p, 40'000, t0 + milliseconds(1300)));
    EXPECT_EQ(etat->transferts[1].fait, 41'000u);

    // A record gone meanwhile (hidden, forgotten) is no failure.
    auto q = debuter_progression(etat, "parti", 0, nullptr, t0);
    EXPECT_TRUE(noter_progression_transfert(q, 10, t0 + milliseconds(500)));
}

}  // namespace
}  // namespace tarvik::app
