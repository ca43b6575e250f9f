// The journal commands through the real registry, on an encrypted household
// file as the vault installs it: argument refusals, answers' key order.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "app/appareils_lies/etat_liaison.h"

#include "app/commandes/langue.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;

class CommandesJournal : public ::testing::Test {
protected:
    void SetUp() override {
        Cle32 cle;
        for (std::size_t i = 0; i < cle.taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(i * 3 + 5);
        auto c = chiffrement::ouvrir_base_chiffree(d / "foyer" / "foyer.sqlite", cle);
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');"
                   "UPDATE membres SET prenom = 'Anne';"
                   "UPDATE membres SET prenom = 'Anna';");
        etat = std::make_shared<foyer::EtatFoyer>(std::move(c));
        banc.etats.enregistrer(etat);
    }

    test::RepondeurOctets brut(const std::string& nom, std::string_view corps) {
        return banc.envoyer(nom, Corps::depuis_json(corps));
    }

    DossierTemporaire d;
    test::BancCommandes banc;
    std::shared_ptr<foyer::EtatFoyer> etat;
};

TEST_F(CommandesJournal, FilterAsObjectOrArray) {
    const auto tout = banc.appeler("journal", {{"filtre", nlohmann::json::object()}});
    ASSERT_FALSE(tout.erreur) << *tout.erreur;
    EXPECT_EQ(tout.resultat->size(), 3u);
    EXPECT_EQ((*tout.resultat)[0]["scellee"], true);
    const auto un = banc.appeler("journal", {{"filtre", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1}}});
    ASSERT_FALSE(un.erreur) << *un.erreur;
    ASSERT_EQ(un.resultat->size(), 1u);
    EXPECT_EQ((*un.resultat)[0]["id"], (*tout.resultat)[0]["id"]);
    const auto page = banc.appeler("journal", {{"filtre", {{"avant_le_ms", (*tout.resultat)[0]["le_ms"]},
                                                           {"avant_id", (*tout.resultat)[0]["id"]},
                                                           {"inconnue", "ignorée"}}}});
    ASSERT_FALSE(page.erreur) << *page.erreur;
    EXPECT_EQ(page.resultat->size(), 2u);
}

TEST_F(CommandesJournal, BadFiltersAreRefusedBeforeAnySql) {
    for (const char* corps : {R"({"filtre":{"limite":1,"limite":2}})", R"({"filtre":{"limite":1.5}})",
                              R"({"filtre":{"avant_id":9223372036854775808}})", R"({"filtre":"tout"})", R"({})",
                              R"({"filtre":{"sujet":3}})"}) {
        SCOPED_TRACE(corps);
        const auto r = brut("journal", corps);
        EXPECT_TRUE(r.erreur);
        EXPECT_FALSE(r.json);
    }
    // Refused before the sealing: the pending rows are still pending.
    std::lock_guard v(etat->verrou);
    EXPECT_EQ(foyer::test::entier(etat->connexion, "SELECT count(*) FROM journal WHERE empreinte IS NULL"), 3);
}

TEST_F(CommandesJournal, VerificationSealsFirstAndAnswersInOrder) {
    const auto r = brut("verifier_journal", "{}");
    ASSERT_TRUE(r.json) << r.erreur.value_or("");
    std::int64_t appareil = 0;
    {
        std::lock_guard v(etat->verrou);
        appareil = foyer::test::entier(etat->connexion, "SELECT appareil FROM synchro_horloge");
    }
    EXPECT_EQ(*r.json, R"({"entrees":3,"non_scellees":0,"chaines":[{"appareil":)" + std::to_string(appareil) +
                           R"(,"local":true,"entrees":3,"dernier_rang":3,"manquantes":0,"rompue_au_rang":null,"nom_appareil":null}],"intact":true})");
}

TEST_F(CommandesJournal, DevicesAreNamedAfterTheHouseholdRecord) {
    auto liaison = std::make_shared<EtatLiaison>();
    liaison->groupe = appareils_lies::Enregistre{"", true, "ALPHA", {{77, "BRAVO", 1, std::nullopt}, {78, "", 1, std::nullopt}}};
    banc.etats.enregistrer(liaison);
    {
        std::lock_guard v(etat->verrou);
        etat->connexion.executer("INSERT INTO journal (le_ms, appareil, sujet, action) VALUES (1, 77, 'membres', 'ajout'),"
                                 "(2, 78, 'membres', 'ajout'), (3, 79, 'membres', 'ajout')");
    }
    const auto liste = banc.appeler("journal", {{"filtre", nlohmann::json::object()}});
    ASSERT_FALSE(liste.erreur) << *liste.erreur;
    std::map<bool, std::set<nlohmann::json>> noms;
    for (const auto& e : *liste.resultat) noms[e["local"].get<bool>()].insert(e.value("nom_appareil", nlohmann::json("absent")));
    EXPECT_EQ(noms[true], (std::set<nlohmann::json>{"ALPHA"}));
    EXPECT_EQ(noms[false], (std::set<nlohmann::json>{"BRAVO", nullptr})) << "unnamed and unknown devices: null";
    const auto v = banc.appeler("verifier_journal");
    ASSERT_FALSE(v.erreur) << *v.erreur;
    for (const auto& c : (*v.resultat)["chaines"])
        EXPECT_EQ(c.value("nom_appareil", nlohmann::json("absent")), c["appareil"] == 77 ? nlohmann::json("BRAVO")
                                     : c["local"].get<bool>() ? nlohmann::json("ALPHA") : nlohmann::json(nullptr));
}

TEST_F(CommandesJournal, HistoryAndAuthor) {
    const auto h = banc.appeler("historique", {{"table", "membres"}, {"id", 1}});
    ASSERT_FALSE(h.erreur) << *h.erreur;
    EXPECT_EQ(h.resultat->size(), 3u);
    EXPECT_EQ(banc.appeler("historique", {{"table", "membres"}, {"id", 2}}).resultat, nlohmann::json::array());

    EXPECT_EQ(banc.appeler("auteur_journal").resultat, nullptr);
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(banc.appeler("definir_auteur_journal", {{"membreId", 5}}).erreur, "household member not found: 5");
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(banc.appeler("definir_auteur_journal", {{"membreId", 5}}).erreur, "membre introuvable : 5");
    EXPECT_EQ(banc.appeler("definir_auteur_journal", {{"membreId", 1}}).resultat, nullptr);
    EXPECT_EQ(banc.appeler("auteur_journal").resultat, 1);
    banc.appeler("enregistrer_membre", {{"membre", {{"prenom", "Bo"}, {"categorie", "adulte"}, {"traitements", ""},
                                                    {"allergies", ""}, {"notes", ""}}}});
    const auto dernier = banc.appeler("journal", {{"filtre", {{"limite", 1}}}});
    ASSERT_TRUE(dernier.resultat);
    EXPECT_EQ((*dernier.resultat)[0]["auteur"], 1);
    EXPECT_EQ((*dernier.resultat)[0]["auteur_nom"], "Anna");
    EXPECT_EQ(banc.appeler("definir_auteur_journal", {{"membreId", nullptr}}).resultat, nullptr);
    EXPECT_EQ(banc.appeler("auteur_journal").resultat, nullptr);
}

}  // namespace
}  // namespace tarvik::app
