#include "app/masquage/masquage.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

// Windows of a shell that can protect them, recording each request.
class FenetresEnregistreuses final : public FenetresApplication {
public:
    bool protection_disponible() const override { return true; }
    std::vector<std::string> fenetres() const override { return etiquettes; }
    void proteger_contenu(const std::string& fenetre, bool protege) override {
        if (fenetre == refusee) throw Erreur("fenêtre " + fenetre + " fermée");
        protection[fenetre] = protege;
    }
    std::vector<std::string> etiquettes{"main"};
    std::string refusee;
    std::map<std::string, bool> protection;
};

class Masquage : public ::testing::Test {
protected:
    void regler(std::optional<bool> masquer) {
        Parametres p = parametres_courants(*parametres);
        p.securite.masquer_ecran = masquer;
        enregistrer_reglages(*parametres, p);
    }
    void codes(bool code, bool contrainte) {
        std::lock_guard garde(verrou->mutex);
        verrou->enregistrement.code = code ? std::optional<std::string>("$argon2id$…") : std::nullopt;
        verrou->enregistrement.contrainte = contrainte ? std::optional<std::string>("$argon2id$…") : std::nullopt;
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatParametres> parametres = creer_etat_parametres(dossier.chemin());
    std::shared_ptr<Verrou> verrou = std::make_shared<Verrou>(dossier / "verrou.json", EnregistrementVerrou{});
};

TEST_F(Masquage, DecisionFollowsTheSettingElseTheLockCode) {
    struct Cas {
        std::optional<bool> reglage;
        bool code;
        bool contrainte;
        bool attendu;
    };
    const Cas cas[] = {
        {std::nullopt, false, false, false}, {std::nullopt, true, false, true}, {true, false, false, true},
        {false, true, false, false},         {std::nullopt, false, true, false},
    };
    for (const Cas& c : cas) {
        regler(c.reglage);
        codes(c.code, c.contrainte);
        FenetresEnregistreuses fenetres;
        fenetres.etiquettes = {"main", "aide"};
        EXPECT_EQ(appliquer_masquage_fenetres(*parametres, *verrou, &fenetres), c.attendu);
        EXPECT_EQ(fenetres.protection, (std::map<std::string, bool>{{"aide", c.attendu}, {"main", c.attendu}}));
    }
}

TEST_F(Masquage, FailuresStopBeforeOrAtTheWindowThatRefuses) {
    regler(true);
    try {
        appliquer_masquage_fenetres(*parametres, *verrou, nullptr);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Extension système indisponible.");
    }
    FenetresEnregistreuses fenetres;
    fenetres.etiquettes = {"a", "b", "c"};
    fenetres.refusee = "b";
    EXPECT_THROW(appliquer_masquage_fenetres(*parametres, *verrou, &fenetres), Erreur);
    EXPECT_EQ(fenetres.protection, (std::map<std::string, bool>{{"a", true}}));
    fenetres.etiquettes.clear();
    EXPECT_TRUE(appliquer_masquage_fenetres(*parametres, *verrou, &fenetres)) << "no window: the decision";
}

TEST_F(Masquage, LinuxNeverClaimsAProtectionItCannotGive) {
    int listes = 0;
    FenetresSansProtection fenetres_linux([&] {
        ++listes;
        return std::vector<std::string>{"main"};
    });
    regler(false);
    EXPECT_FALSE(appliquer_masquage_fenetres(*parametres, *verrou, &fenetres_linux));
    EXPECT_EQ(listes, 1);
    for (bool code : {false, true}) {
        regler(code ? std::nullopt : std::optional<bool>(true));
        codes(code, false);
        try {
            appliquer_masquage_fenetres(*parametres, *verrou, &fenetres_linux);
            FAIL();
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::anglais), erreur_masquage_indisponible().texte(Langue::anglais));
        }
    }
    FenetresSansProtection sans_fenetre(nullptr);
    EXPECT_THROW(appliquer_masquage_fenetres(*parametres, *verrou, &sans_fenetre), Erreur) << "even with no window";
}

TEST_F(Masquage, CommandWithoutTheSystemHandle) {
    test::BancCommandes banc;
    banc.etats.enregistrer(parametres);
    banc.etats.enregistrer(verrou);
    // As before the setup hook records the handle; an earlier test of the
    // same process may have recorded one.
    const auto avant = poignee_systeme();
    poser_poignee_systeme(nullptr);
    EXPECT_EQ(banc.appeler("appliquer_masquage_ecran").erreur, std::string("Extension système indisponible."));
    poser_poignee_systeme(avant);
}

TEST(EtatVerrou, WaitIsRoundedUpAndCapped) {
    struct Cas {
        std::int64_t maintenant;
        std::uint64_t prochain;
        std::uint64_t attente;
    };
    const std::int64_t t = 1'700'000'000'000;
    const Cas cas[] = {
        {t, t - 5, 0},         {t, t, 0},       {t, t + 1, 1},    {t, t + 1000, 1},
        {t, t + 1001, 2},      {t, t + 7'200'000, 3600},           {t, 0, 0},
        {-10'000, 5000, 5},
    };
    for (const Cas& c : cas) {
        Verrou verrou("verrou.json", EnregistrementVerrou{std::nullopt, "h", 3, c.prochain, 0});
        tarvik::test::HorlogeFixe horloge(c.maintenant);
        const EtatVerrou etat = lire_etat_verrou(verrou, horloge);
        EXPECT_EQ(etat.attente_s, c.attente) << c.prochain;
        EXPECT_FALSE(etat.actif);
        EXPECT_TRUE(etat.contrainte);
    }
}

}  // namespace
}  // namespace tarvik::app
