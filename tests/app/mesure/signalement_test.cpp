// The measurement's reports against a web service on the loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/mesure/mesure.h"
#include "tests/app/service_web_factice.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using test::ReponseFactice;
constexpr std::int64_t jour_ms = 86'400'000;
constexpr std::uint64_t jour = 20'000;

TEST(Anciennete, BucketsOfTheInstallationAge) {
    const std::pair<std::uint64_t, const char*> cas[] = {
        {jour, "j0"},          {jour - 1, "j1"},       {jour - 2, "j2-7"},     {jour - 7, "j2-7"},
        {jour - 8, "j8-30"},   {jour - 10, "j8-30"},   {jour - 30, "j8-30"},   {jour - 31, "j31-plus"},
        {jour + 3, "j0"},      {0, "j31-plus"},
    };
    for (const auto& [premier, attendu] : cas) EXPECT_EQ(anciennete(jour, premier), attendu) << premier;
}

class Signalements : public ::testing::Test {
protected:
    Mesure lue() { return lire_mesure(etat->chemin); }
    void ecrire(const Mesure& m) { ecrire_mesure(*etat, m); }
    std::vector<std::string> corps() {
        std::vector<std::string> c;
        for (const auto& r : service.recus()) {
            EXPECT_EQ(r.chemin, "/api/mesure");
            c.push_back(r.corps);
        }
        return c;
    }
    Mesure neuve() {
        Mesure m;
        m.premier_jour = jour;
        return m;
    }

    tarvik::test::DossierTemporaire dossier;
    tarvik::test::HorlogeFixe horloge{static_cast<std::int64_t>(jour) * jour_ms + 10 * 3'600'000};
    std::shared_ptr<EtatMesure> etat = std::make_shared<EtatMesure>(dossier / "mesure.json", horloge);
    test::ServiceWebFactice service;
};

TEST_F(Signalements, OpeningIsReportedOncePerUtcDayAndNewOnlyTheFirstTime) {
    ecrire(neuve());
    signaler_ouverture(*etat);
    signaler_ouverture(*etat);  // the same day: nothing more
    EXPECT_EQ(lue().signale_le, jour);

    // Delivered at 23:50, then again at the first check after midnight UTC.
    horloge.regler_ms(static_cast<std::int64_t>(jour + 1) * jour_ms + 23 * 3'600'000 + 50 * 60'000);
    signaler_ouverture(*etat);
    horloge.avancer_ms(15 * 60'000);
    signaler_ouverture(*etat);
    EXPECT_EQ(lue().signale_le, jour + 2);
    EXPECT_EQ(corps(), (std::vector<std::string>{
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j0","nouvel":true})",
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j1","nouvel":false})",
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j2-7","nouvel":false})"}));
}

TEST_F(Signalements, AnOlderInstallationIsNeverNewAndAMissingFirstDayIsToday) {
    Mesure m = neuve();
    m.premier_jour = jour - 40;
    m.anterieur = true;
    ecrire(m);
    signaler_ouverture(*etat);
    fs::remove(etat->chemin);  // no record at all: today is the first day, written with the report
    horloge.avancer_ms(jour_ms);
    signaler_ouverture(*etat);
    EXPECT_EQ(corps(), (std::vector<std::string>{
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j31-plus","nouvel":false})",
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j0","nouvel":true})"}));
    EXPECT_EQ(lue().premier_jour, jour + 1);
    EXPECT_EQ(lue().signale_le, jour + 1);
}

TEST_F(Signalements, AReportNotDeliveredChangesNothingAndSaysWhy) {
    const std::pair<int, std::string> cas[] = {{503, "ouverture"}, {404, "ouverture"}, {500, "parcours"},
                                               {400, "parcours"}};
    for (const auto& [statut, genre] : cas) {
        Mesure m = neuve();
        m.etapes = {"territoire", "foyer"};
        m.etapes_signalees = {"territoire"};
        ecrire(m);
        service.repondre({{statut, R"({"erreur":"non"})"}});
        testing::internal::CaptureStderr();
        if (genre == "ouverture")
            signaler_ouverture(*etat);
        else
            signaler_parcours(*etat);
        const std::string erreurs = testing::internal::GetCapturedStderr();
        const std::string ligne = genre == "ouverture" ? "Ouverture pas encore signalée : " : "Parcours pas encore signalé : ";
        EXPECT_EQ(erreurs.rfind(ligne, 0), 0u) << statut << " " << erreurs;
        EXPECT_EQ(lue(), m) << statut << " " << genre;
    }
    EXPECT_EQ(service.recus().size(), std::size(cas));
}

TEST_F(Signalements, NothingIsPostedWhenOffUnreachableOrWithNothingPending) {
    Mesure m = neuve();
    m.active = false;
    m.etapes = {"territoire"};
    ecrire(m);
    signaler_ouverture(*etat);
    signaler_parcours(*etat);
    EXPECT_EQ(lue(), m) << "off";

    m.active = true;
    m.etapes_signalees = {"territoire"};
    ecrire(m);
    signaler_parcours(*etat);
    EXPECT_TRUE(service.recus().empty()) << "every step already reported";

    m.etapes_signalees.clear();
    ecrire(m);
    const test::ServiceInjoignable hors_reseau;
    testing::internal::CaptureStderr();
    signaler_ouverture(*etat);
    signaler_parcours(*etat);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "unreachable: no message";
    EXPECT_EQ(lue(), m);
}

TEST_F(Signalements, JourneyReportsThePendingStepsInOrderOnce) {
    Mesure m = neuve();
    m.etapes = {"territoire", "briefing", "foyer"};
    m.etapes_signalees = {"briefing"};
    ecrire(m);
    signaler_parcours(*etat);
    signaler_parcours(*etat);
    EXPECT_EQ(corps(), (std::vector<std::string>{R"({"type":"parcours","plateforme":"linux","etapes":["territoire","foyer"]})"}));
    EXPECT_EQ(lue().etapes_signalees, (std::vector<std::string>{"briefing", "territoire", "foyer"}));
}

// A deferral that the test releases by hand.
struct Attente {
    std::shared_ptr<std::latch> liberee = std::make_shared<std::latch>(1);
    std::shared_ptr<std::vector<std::chrono::milliseconds>> durees =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
    DelaisMesure delais() const {
        DelaisMesure d;
        d.attendre = [l = liberee, v = durees](std::chrono::milliseconds duree) {
            v->push_back(duree);
            l->wait();
        };
        return d;
    }
};

TEST_F(Signalements, ABurstOfStepsGoesInOneDeferredReport) {
    Attente attente;
    etat = std::make_shared<EtatMesure>(dossier / "mesure.json", horloge, attente.delais());
    for (const char* e : {"territoire", "briefing", "catalogue"}) {
        ASSERT_TRUE(noter_etape_parcours(*etat, e, true));
        prevoir_signalement_parcours(etat);
    }
    EXPECT_TRUE(etat->signalement_prevu.load());
    attente.liberee->count_down();
    ASSERT_TRUE(service.attendre_recus(1));
    for (int i = 0; i < 500 && lue().etapes_signalees.size() < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(corps(), (std::vector<std::string>{
                           R"({"type":"parcours","plateforme":"linux","etapes":["territoire","briefing","catalogue"]})"}));
    EXPECT_EQ(*attente.durees, std::vector<std::chrono::milliseconds>{20s}) << "one deferred report, after 20 s";
    EXPECT_FALSE(etat->signalement_prevu.load());

    // A step after the report schedules a new one.
    ASSERT_TRUE(noter_etape_parcours(*etat, "foyer", false));
    prevoir_signalement_parcours(etat);
    ASSERT_TRUE(service.attendre_recus(2));
    EXPECT_EQ(corps().back(), R"({"type":"parcours","plateforme":"linux","etapes":["foyer"]})");
    for (int i = 0; i < 500 && lue().etapes_signalees.size() < 4; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(lue().etapes_signalees.size(), 4u);
}

struct Fin {};

TEST_F(Signalements, TheThreadChecksAfterAMinuteThenEveryHalfHour) {
    auto durees = std::make_shared<std::vector<std::chrono::milliseconds>>();
    DelaisMesure delais;
    delais.attendre = [durees, h = &horloge](std::chrono::milliseconds d) {
        durees->push_back(d);
        if (durees->size() == 4) throw Fin{};
        h->avancer_ms(d.count());
    };
    // 23:00 UTC: the checks at 23:01 and 23:31 share a day, the one at 00:01 does not.
    horloge.regler_ms(static_cast<std::int64_t>(jour) * jour_ms + 23 * 3'600'000);
    etat = std::make_shared<EtatMesure>(dossier / "mesure.json", horloge, delais);
    Mesure m = neuve();
    m.etapes = {"territoire"};
    ecrire(m);
    EXPECT_THROW(boucle_mesure(etat), Fin);
    EXPECT_EQ(*durees, (std::vector<std::chrono::milliseconds>{60s, 1800s, 1800s, 1800s}));
    EXPECT_EQ(corps(), (std::vector<std::string>{
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j0","nouvel":true})",
                           R"({"type":"parcours","plateforme":"linux","etapes":["territoire"]})",
                           R"({"type":"ouverture","plateforme":"linux","anciennete":"j1","nouvel":false})"}));
}

}  // namespace
}  // namespace tarvik::app
