// The airtime commands over a household database and the current settings.
#include <gtest/gtest.h>

#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "radio/temps_antenne.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Runs the two airtime commands, budget_radio and cout_texte_radio, through a command bench and
// checks their figures, their JSON text and their errors. Each test sets the household's territory
// or the saved preset through the helpers, then calls a command, which reads that same state
// because the fixture and the bench share it by pointer. budget_radio takes its preset as an
// argument and needs the household database for the territory. cout_texte_radio takes the text and
// a private flag, uses the preset saved in the settings, and still answers while the household is
// locked.
class CommandesBudgetRadio : public ::testing::Test {
protected:
    // Both states must be registered before a test calls a command. The bench receives the same
    // shared pointers the tests keep, so a later change to the territory or the settings reaches
    // the next call.
    CommandesBudgetRadio() {
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(parametres);
    }
    // Passing std::nullopt stands for a household without a territory, which the table below
    // expects to be counted like "fr".
    void territoire(std::optional<std::string> valeur) {
        foyer::ecrire_reglage(foyer->connexion, "territoire", valeur);
    }
    // Changes one field of a copy of the current settings and saves the whole, so the other
    // settings stay as they were. The name is not checked here: "short-fast" can be saved, and the
    // refusal only comes from the command that uses it.
    void prereglage(const std::string& nom) {
        Parametres p = parametres_courants(*parametres);
        p.messagerie.prereglage = nom;
        enregistrer_reglages(*parametres, p);
    }

    // Declared before the settings because their initialiser asks for its path. Members are built
    // in declaration order and destroyed in reverse, so the folder also outlives the objects that
    // point into it.
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    test::BancCommandes banc;
};

TEST_F(CommandesBudgetRadio, EveryPresetAndTerritoryInTheAnswersKeyOrder) {
    struct Cas {
        const char* prereglage;
        std::optional<std::string> territoire;
        double budget, sos, statut, position, texte;
        std::uint64_t textes, positions;
        double reserve;
    };
    // The reserve is a quarter of the hourly budget, and the counts are what fits in the rest,
    // rounded down. For long-fast in "fr", 360 s less 90 s leaves 270 s; 270 / 1.173504 gives 230
    // texts and 270 / 0.559104 gives 482 positions. The territory is matched whole, ignoring case
    // and outer spaces: " US " doubles the budget, "usa" does not.
    const Cas cas[] = {
        {"long-fast", "fr", 360, 559.104, 436.224, 559.104, 1173.504, 230, 482, 90},
        {"long-fast", "us", 720, 559.104, 436.224, 559.104, 1173.504, 460, 965, 180},
        {"long-fast", " US ", 720, 559.104, 436.224, 559.104, 1173.504, 460, 965, 180},
        {"long-fast", std::nullopt, 360, 559.104, 436.224, 559.104, 1173.504, 230, 482, 90},
        {"long-fast", "uk", 360, 559.104, 436.224, 559.104, 1173.504, 230, 482, 90},
        {"long-fast", "usa", 360, 559.104, 436.224, 559.104, 1173.504, 230, 482, 90},
        {"medium-fast", "fr", 360, 160.256, 119.296, 160.256, 344.576, 783, 1684, 90},
        {"long-slow", "fr", 360, 3284.992, 2236.416, 3284.992, 7479.296, 36, 82, 90},
    };
    for (const Cas& c : cas) {
        territoire(c.territoire);
        const auto r = banc.appeler("budget_radio", {{"prereglage", c.prereglage}});
        ASSERT_TRUE(r.resultat) << *r.erreur;
        const json& j = *r.resultat;
        const std::string quoi = std::string(c.prereglage) + " " + c.territoire.value_or("(none)");
        std::vector<std::string> cles;
        // Parsed a second time because the plain json type sorts its keys, which would hide the
        // order in which the command wrote them.
        const auto dans_l_ordre = nlohmann::ordered_json::parse(r.texte);
        for (const auto& [cle, valeur] : dans_l_ordre.items()) cles.push_back(cle);
        EXPECT_EQ(cles, (std::vector<std::string>{"budget_heure_s", "temps_sos_ms", "temps_statut_ms",
                                                  "temps_position_ms", "temps_texte_ms", "textes_par_heure",
                                                  "positions_par_heure", "reserve_prioritaire_s"}));
        EXPECT_EQ(j["budget_heure_s"].get<double>(), c.budget) << quoi;
        // Times are compared with a tolerance as they are computed in floating point, while the
        // budget and the reserve are expected exactly.
        EXPECT_NEAR(j["temps_sos_ms"].get<double>(), c.sos, 1e-9) << quoi;
        EXPECT_NEAR(j["temps_statut_ms"].get<double>(), c.statut, 1e-9) << quoi;
        EXPECT_NEAR(j["temps_position_ms"].get<double>(), c.position, 1e-9) << quoi;
        EXPECT_NEAR(j["temps_texte_ms"].get<double>(), c.texte, 1e-9) << quoi;
        // Reading the value as an unsigned integer would also accept 230.0, so the JSON type is
        // checked on its own.
        EXPECT_TRUE(j["textes_par_heure"].is_number_integer());
        EXPECT_EQ(j["textes_par_heure"].get<std::uint64_t>(), c.textes) << quoi;
        EXPECT_EQ(j["positions_par_heure"].get<std::uint64_t>(), c.positions) << quoi;
        EXPECT_EQ(j["reserve_prioritaire_s"].get<double>(), c.reserve) << quoi;
    }
}

TEST_F(CommandesBudgetRadio, TimesComeAsTheirMillisecondsWithoutBinaryNoise) {
    territoire("us");
    // The whole text is compared, since a tolerance on parsed numbers would let a tail such as
    // 559.1040000000001 through. It also pins whole seconds as 720.0 and counts without a decimal
    // point.
    EXPECT_EQ(banc.appeler("budget_radio", {{"prereglage", "long-fast"}}).texte,
              R"({"budget_heure_s":720.0,"temps_sos_ms":559.104,"temps_statut_ms":436.224,"temps_position_ms":559.104,)"
              R"("temps_texte_ms":1173.504,"textes_par_heure":460,"positions_par_heure":965,)"
              R"("reserve_prioritaire_s":180.0})");
    EXPECT_EQ(banc.appeler("budget_radio", {{"prereglage", "long-slow"}}).texte,
              R"({"budget_heure_s":720.0,"temps_sos_ms":3284.992,"temps_statut_ms":2236.416,"temps_position_ms":3284.992,)"
              R"("temps_texte_ms":7479.296,"textes_par_heure":72,"positions_par_heure":164,)"
              R"("reserve_prioritaire_s":180.0})");
    EXPECT_EQ(banc.appeler("cout_texte_radio", {{"texte", std::string(7260, 'a')}, {"prive", true}}).texte,
              R"({"octets":7456,"trames":32,"temps_ms":69009.408})")
        << "32 parts of 233 bytes, 2156.544 ms each";
}

TEST_F(CommandesBudgetRadio, AnUnknownPresetOrADatabaseErrorIsTheAnswer) {
    auto r = banc.appeler("budget_radio", {{"prereglage", "short-fast"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "préréglage radio inconnu : short-fast");
    // Without its table the territory cannot be read. The call that follows passes a valid preset,
    // so the error has to come from the database, and the command must report it instead of
    // falling back to the 360 s budget.
    foyer->connexion.executer("DROP TABLE reglages");
    r = banc.appeler("budget_radio", {{"prereglage", "long-fast"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("reglages"), std::string::npos) << *r.erreur;
    EXPECT_TRUE(banc.appeler("budget_radio").erreur) << "the preset is required";
}

// The stand-in of a locked household holds no territory: reading it would
// show a United States household the European allowance.
TEST_F(CommandesBudgetRadio, ALockedHouseholdIsSaidLockedNotCountedFrench) {
    territoire("us");
    foyer->installer_provisoire();
    // The optional error is compared directly: a call that succeeded holds none and fails the
    // check without being dereferenced.
    EXPECT_EQ(banc.appeler("budget_radio", {{"prereglage", "long-fast"}}).erreur,
              "Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_TRUE(banc.appeler("cout_texte_radio", {{"texte", "ok"}, {"prive", false}}).resultat)
        << "the cost of a text needs no household data";
}

TEST_F(CommandesBudgetRadio, TheCostOfATextUnderTheCurrentPreset) {
    // Blank text is trimmed to nothing yet still costs one frame of 6 bytes, whichever the flag.
    // Its 436.224 ms equal the long-fast status time in the budget table.
    for (const char* texte : {"", "    "}) {
        for (const bool prive : {false, true}) {
            const auto r = banc.appeler("cout_texte_radio", {{"texte", texte}, {"prive", prive}});
            ASSERT_TRUE(r.resultat) << *r.erreur;
            EXPECT_EQ(r.texte.rfind(R"({"octets":6,"trames":1,"temps_ms":)", 0), 0u) << r.texte;
            EXPECT_NEAR((*r.resultat)["temps_ms"].get<double>(), 436.224, 1e-9);
        }
    }
    // 7260 bytes after trimming make a 7264-byte channel text: 32 full parts.
    const std::string long_texte = "  " + std::string(7260, 'a') + "\n";
    // The two leading spaces and the newline must not count. The 7264 bytes split into 32 parts of
    // 227, and each part carries 6 bytes more, which makes 233 bytes on air and 7456 in total.
    auto r = banc.appeler("cout_texte_radio", {{"texte", long_texte}, {"prive", false}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ((*r.resultat)["octets"], 7264 + 32 * 6);
    EXPECT_EQ((*r.resultat)["trames"], 32);
    // One byte past the limit: 7261 + 4 = 7265, and 32 parts of 227 hold only 7264, so a 33rd part
    // would be needed. The error quotes the 7265 bytes, not the length typed.
    r = banc.appeler("cout_texte_radio", {{"texte", std::string(7261, 'a')}, {"prive", false}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "message de 7265 octets trop long pour la radio (33 morceaux)");

    prereglage("medium-fast");
    r = banc.appeler("cout_texte_radio", {{"texte", "ok"}, {"prive", true}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // A text that fits one frame gets the 6 bytes but not the 4 that the long text has: 2 + 6 = 8.
    EXPECT_EQ((*r.resultat)["octets"], 8);
    EXPECT_NEAR((*r.resultat)["temps_ms"].get<double>(),
                radio::temps_antenne_trame_ms(8, radio::parametres_prereglage("medium-fast")), 1e-12);
    // This command takes no preset argument, so a bad name in the settings surfaces here, with the
    // same message budget_radio gives for a bad argument.
    prereglage("short-fast");
    r = banc.appeler("cout_texte_radio", {{"texte", "ok"}, {"prive", true}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "préréglage radio inconnu : short-fast");
    EXPECT_TRUE(banc.appeler("cout_texte_radio", {{"texte", "ok"}}).erreur) << "the private flag is required";
}

}  // namespace
}  // namespace tarvik::app
