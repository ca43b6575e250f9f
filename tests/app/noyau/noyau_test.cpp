#include "app/noyau/noyau.h"

#include <gtest/gtest.h>

#include "app/packs/etat_packs.h"
#include "tests/app/doubles.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using test::RepondeurEnregistreur;

// A plugin that counts the calls that reach it.
class PluginCompteur final : public Plugin {
public:
    explicit PluginCompteur(int& appels) : appels_(appels) {}
    bool traiter(std::string_view commande, Appel&& appel) override {
        if (commande != "parler" && commande != "etat") return false;
        ++appels_;
        appel.reponse.reussir(json(std::string(commande)));
        return true;
    }

private:
    int& appels_;
};

class Poste : public ::testing::Test {
protected:
    Poste() {
        noyau.ajouter_plugin("systeme", std::make_unique<PluginCompteur>(appels_plugin));
        noyau.ajouter_plugin("coffre", std::make_unique<PluginCompteur>(appels_plugin));
        noyau.etats().enregistrer(packs);
    }

    // Posts and returns the answer: the result as JSON text, or the error sentence.
    std::optional<std::string> poster(std::string cle, std::string page = "interface://app/index.html",
                                      std::string fenetre = "main", std::string invocation = "") {
        auto r = std::make_shared<RepondeurEnregistreur>();
        AppelPoste p{invocation.empty() ? cle_invocation : invocation, std::move(page), "main",
                     Appel{std::move(cle), Corps::depuis_json("{}"), {}, std::move(fenetre), Reponse(r)}};
        noyau.poster(std::move(p));
        if (!r->attendre(std::chrono::seconds(5))) return std::nullopt;
        if (auto e = r->erreur()) return *e;
        return r->json().dump();
    }

    std::string cle_invocation = nouvelle_cle_invocation();
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    Noyau noyau{pont, cle_invocation};
    std::shared_ptr<EtatPacks> packs = std::make_shared<EtatPacks>();
    int appels_plugin = 0;
};

TEST_F(Poste, OnlyOurOwnPagesReachTheProgramsCommands) {
    struct Cas {
        const char* cle;
        const char* page;
        const char* fenetre;
        const char* reponse;
    };
    const Cas cas[] = {
        {"plugin:systeme|parler", "interface://app/index.html", "main", "\"parler\""},
        {"plugin:systeme|parler", "interface://app/index.html", "autre", "Command plugin:systeme|parler not allowed by ACL"},
        {"plugin:systeme|parler", "wikipedia://fr/A/Paris", "main", "Command plugin:systeme|parler not allowed by ACL"},
        {"plugin:systeme|inconnue", "interface://app/", "main", "Command plugin:systeme|inconnue not allowed by ACL"},
        {"plugin:updater|download", "interface://app/", "main", "Command plugin:updater|download not allowed by ACL"},
        {"plugin:coffre|etat", "interface://app/", "main", "Command plugin:coffre|etat not allowed by ACL"},
        {"plugin:versions|telecharger", "interface://app/", "main", "plugin versions not found"},
        {"plugin:bluetooth|etat", "interface://app/", "main", "plugin bluetooth not found"},
        // Pages of the program's schemes carry outside content: no commands for them.
        {"annuler_telechargement_pack", "wikipedia://fr/A/Paris", "main", "Command annuler_telechargement_pack not allowed by ACL"},
        {"annuler_telechargement_pack", "pelmun://localhost/carte/x.pmtiles", "main", "Command annuler_telechargement_pack not allowed by ACL"},
        {"annuler_telechargement_pack", "relief://localhost/10/1/2.png", "main", "Command annuler_telechargement_pack not allowed by ACL"},
        {"annuler_telechargement_pack", "https://exemple.org/", "main", "Command annuler_telechargement_pack not allowed by ACL"},
        {"annuler_telechargement_pack", "interface://appli.exemple.org/", "main", "Command annuler_telechargement_pack not allowed by ACL"},
        {"statut_inconnu", "interface://app/index.html", "main", "Command statut_inconnu not found"},
    };
    for (const Cas& c : cas) EXPECT_EQ(poster(c.cle, c.page, c.fenetre), c.reponse) << c.cle << " from " << c.page;
    EXPECT_EQ(appels_plugin, 1) << "refused calls never reach the plugin";
    EXPECT_FALSE(packs->arret) << "refused calls never reach the command";

    EXPECT_EQ(poster("annuler_telechargement_pack"), "null");
    EXPECT_TRUE(packs->arret);
}

TEST_F(Poste, WrongInvokeKeyGetsNoAnswerAtAll) {
    auto r = std::make_shared<RepondeurEnregistreur>();
    noyau.poster({"0000", "interface://app/", "main",
                  Appel{"annuler_telechargement_pack", Corps::depuis_json("{}"), {}, "main", Reponse(r)}});
    EXPECT_FALSE(r->repondu());
    EXPECT_FALSE(packs->arret);
}

TEST_F(Poste, EventsPostedByThePageReachEveryView) {
    auto r = std::make_shared<RepondeurEnregistreur>();
    noyau.poster({cle_invocation, "interface://app/", "main",
                  Appel{"plugin:event|emit", Corps::depuis_json(R"({"event":"foyer-maj","payload":{"n":1}})"), {}, "main",
                        Reponse(r)}});
    ASSERT_TRUE(r->attendre());
    ASSERT_EQ(pont->evenements.size(), 1u);
    EXPECT_EQ(pont->evenements[0].first, "foyer-maj");
    EXPECT_EQ(pont->evenements[0].second, (json{{"n", 1}}));
    EXPECT_EQ(poster("plugin:event|listen"), "Command plugin:event|listen: missing argument `event`.");
}

TEST_F(Poste, WhileLockedAPageCannotSendEventsButStillFollowsThem) {
    bool verrouille = true;
    noyau.definir_garde([&](std::string_view commande) -> std::optional<std::string> {
        if (verrouille && commande != "etat_verrou") return "verrouillé";
        return std::nullopt;
    });
    const auto envoyer = [&](const char* cle) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        noyau.poster({cle_invocation, "interface://app/", "main",
                      Appel{cle, Corps::depuis_json(R"({"event":"foyer-maj","payload":1})"), {}, "main", Reponse(r)}});
        EXPECT_TRUE(r->attendre());
        return r->erreur().value_or(r->json().dump());
    };
    EXPECT_EQ(envoyer("plugin:event|emit"), "verrouillé");
    EXPECT_EQ(envoyer("plugin:event|emit_to"), "verrouillé");
    EXPECT_EQ(envoyer("plugin:event|listen"), "1");
    EXPECT_EQ(envoyer("plugin:event|unlisten"), "null");
    EXPECT_TRUE(pont->evenements.empty());
    verrouille = false;
    EXPECT_EQ(envoyer("plugin:event|emit"), "null");
    EXPECT_EQ(pont->evenements.size(), 1u);
}

TEST(Etats, FirstRegistrationStaysAndMissingStatesAreNamed) {
    Etats etats;
    auto premier = std::make_shared<EtatPacks>();
    EXPECT_TRUE(etats.enregistrer(premier));
    EXPECT_FALSE(etats.enregistrer(std::make_shared<EtatPacks>()));
    EXPECT_EQ(etats.chercher<EtatPacks>(), premier);
    struct Absent {};
    try {
        etats.obtenir<Absent>("foyer", "membres");
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "État « foyer » non disponible pour la commande membres.");
    }
}

TEST(Noyau, EveryRegisteredCommandIsReachableAndUnregisteredStatesAnswerASentence) {
    auto pont = std::make_shared<test::PontEnregistreur>();
    const std::string cle = nouvelle_cle_invocation();
    EXPECT_EQ(cle.size(), 32u);
    Noyau noyau(pont, cle);
    EXPECT_TRUE(noyau.registre().connait("definir_langue"));
    auto r = std::make_shared<RepondeurEnregistreur>();
    noyau.poster({cle, "interface://app/", "main",
                  Appel{"annuler_telechargement_pack", Corps::depuis_json("{}"), {}, "main", Reponse(r)}});
    ASSERT_TRUE(r->attendre());
    EXPECT_EQ(r->erreur(), "État « packs » non disponible pour la commande annuler_telechargement_pack.");
}

}  // namespace
}  // namespace tarvik::app
