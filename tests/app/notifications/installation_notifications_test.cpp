// The notification commands in the core as the start-up assembles it: the
// household file, the settings and the desktop's state all in place.
#include <gtest/gtest.h>

#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

TEST(InstallationNotifications, RemindersAndSystemNotificationsInTheAssembledCore) {
    tarvik::test::DossierTemporaire racine;
    auto pont = std::make_shared<test::PontEnregistreur>();
    const std::string cle = nouvelle_cle_invocation();
    auto noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, std::make_shared<TrousseauMemoire>());
    auto appeler = [&](const std::string& nom, const json& args = json::object()) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(nom, args, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        return r->erreur() ? *r->erreur() : r->texte();
    };

    const std::string id = appeler("enregistrer_rappel_notification",
                                   {{"rappel", {{"mode", "operations"}, {"priorite", "critique"}, {"titre", "Radio"},
                                                {"echeance", "2030-05-01T20:00"}, {"recurrence", "quotidienne"}}}});
    ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    const json liste = json::parse(appeler("rappels_notifications"));
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0]["echeance"], "2030-05-01 20:00:00");
    EXPECT_EQ(appeler("valider_rappel_notification", {{"id", std::stoll(id)}}), "null");
    EXPECT_EQ(json::parse(appeler("rappels_notifications"))[0]["echeance"], "2030-05-01 20:00:00")
        << "done ahead of time: the due time stays";
    EXPECT_EQ(json::parse(appeler("journal_notifications", {{"limite", 80}}))[0]["cle"], "rappel-" + id);

    // The core without its window has no desktop to post to.
    EXPECT_EQ(appeler("permission_notifications"), "\"indisponible\"");
    const json tableau = json::parse(appeler("etat_notifications"));
    EXPECT_EQ(tableau["permission"], "indisponible");
    EXPECT_EQ(tableau["rappels"].size(), 1u);
    EXPECT_EQ(appeler("publier_notification_systeme",
                      {{"demande", {{"id", "x"}, {"mode", "operations"}, {"priorite", "critique"}, {"titre", "t"},
                                    {"corps", "c"}}}}),
              "null");
    {
        std::lock_guard v(pont->mutex_);
        std::size_t maj = 0;
        for (const auto& [nom, charge] : pont->evenements)
            if (nom == "notifications-maj") ++maj;
        EXPECT_EQ(maj, 2u);
    }
    attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
}

}  // namespace
}  // namespace tarvik::app
