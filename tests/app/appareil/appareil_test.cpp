/*
 * Checks how the device settings are read from and written to appareil.json, how commands change
 * them, and how the economy flag, the crash-report marker and the measurement record follow. The
 * fixture gives a test its own temporary directory and command bench. Settings tests that go
 * through commands call demarrer() first, so that the bench has the state, then compare the
 * command's answer, the in-memory record and the file. The economy and crash-report flags live
 * outside the fixture, so its destructor resets them.
 */
#include "app/appareil/appareil.h"

#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/mesure/mesure.h"
#include "app/rapports/rapports.h"
#include "moteur/commun/erreur.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::lire_texte;

// Compared byte for byte, so field order, indentation, the 1.0 and the absence of a final newline
// all count. A new field must be added here and in the count of 23 checked after a save.
constexpr std::string_view appareil_defaut = R"({
  "nuit": false,
  "intensite_nuit": 60,
  "economie": "non",
  "seuil_batterie": 20,
  "veille_ia_min": 2,
  "statut_sos": 6,
  "sos_volume": false,
  "touche_sos": null,
  "touche_dictee_assistant": null,
  "touche_dictee_radio": null,
  "raccourcis_dictee": false,
  "verrou_arriere_plan_s": 60,
  "bruitages": true,
  "vibrations": true,
  "bip_evenements": true,
  "vibrations_evenements": true,
  "palier_ia": null,
  "taille_texte": 100,
  "langue": null,
  "horloge": "lisible",
  "horloge_utc": false,
  "vitesse_lecture": 1.0,
  "voix_lecture": 0
})";

class Appareil : public ::testing::Test {
protected:
    // Both paths of Chemins point at the temporary directory, so the report marker and mesure.json
    // stay inside it.
    Appareil() {
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin()}));
        banc.etats.enregistrer(std::make_shared<EtatMesure>(dossier / "mesure.json"));
    }
    // gtest runs the tests of one process in turn, so a flag left true here would leak into the
    // next test.
    ~Appareil() override {
        economie_active = false;
        rapports_desactives = false;
    }
    // Loads whatever appareil.json holds at this moment, so a test that needs a starting file
    // writes it first. The returned pointer shares the registered object, which lets a test see
    // what the commands changed.
    std::shared_ptr<EtatAppareil> demarrer() {
        auto etat = creer_etat_appareil(dossier.chemin());
        banc.etats.enregistrer(etat);
        return etat;
    }

    // Declared before banc, so it is destroyed after the bench and the states registered there.
    tarvik::test::DossierTemporaire dossier;
    test::BancCommandes banc;
};

TEST_F(Appareil, FileGoldenBytesAndRoundTrip) {
    EXPECT_EQ(ecrire_reglages_appareil({}), appareil_defaut);
    ReglagesAppareil r;
    r.nuit = true;
    r.economie = ModeEconomie::batterie;
    // The largest unsigned 32-bit value, which a signed or narrower conversion would not bring
    // back intact.
    r.touche_sos = 4294967295u;
    r.palier_ia = Palier::extraits_seuls;
    r.langue = LangueAppareil::en;
    r.horloge = AffichageHorloge::groupe_date_heure;
    const std::string texte = ecrire_reglages_appareil(r);
    EXPECT_NE(texte.find("\"palier_ia\": \"extraits-seuls\""), std::string::npos);
    dossier.ecrire("appareil.json", texte);
    EXPECT_EQ(lire_reglages_appareil(dossier / "appareil.json"), r);
}

TEST_F(Appareil, DamagedFilesGiveTheDefaults) {
    // The duplicate "nuit" case must give false although both copies say true: a repeated key
    // rejects the file instead of letting the last one win. 256 is one more than a byte can hold.
    for (const char* texte : {"", "{}", "{", "{} x", "[]", R"({"nuit": true, "nuit": true})", R"({"nuit": 1})",
                              R"({"intensite_nuit": 256})", R"({"economie": "parfois"})", R"({"taille_texte": -1})",
                              R"({"vitesse_lecture": "vite"})", R"({"voix_lecture": 256})", "TARVIK-CHIFFRE-1\n..."}) {
        dossier.ecrire("appareil.json", texte);
        EXPECT_EQ(lire_reglages_appareil(dossier / "appareil.json"), ReglagesAppareil{}) << texte;
    }
    EXPECT_EQ(lire_reglages_appareil(dossier / "absent.json"), ReglagesAppareil{});
    dossier.ecrire("appareil.json", R"({"nuit": true, "inconnu": [1]})");
    EXPECT_TRUE(lire_reglages_appareil(dossier / "appareil.json").nuit) << "an unknown key is skipped";
}

TEST_F(Appareil, SaveBoundsValuesAndKeepsTheRest) {
    auto etat = demarrer();
    // Out-of-range numbers are brought to the nearest bound, not refused: 500 becomes 200 and 0
    // becomes 10. Fields left out keep their values, and the unknown key is ignored.
    auto r = banc.appeler("enregistrer_appareil", {{"valeur", {{"taille_texte", 500}, {"intensite_nuit", 0},
                                                               {"seuil_batterie", 99}, {"veille_ia_min", 0},
                                                               {"vitesse_lecture", 3}, {"voix_lecture", 12},
                                                               {"inconnu", "x"}}}});
    // The streamed message is evaluated only on failure, so erreur is not dereferenced after a
    // successful save.
    ASSERT_TRUE(r.resultat) << *r.erreur;
    ReglagesAppareil attendu;
    attendu.taille_texte = 200;
    attendu.intensite_nuit = 10;
    attendu.seuil_batterie = 80;
    attendu.veille_ia_min = 1;
    attendu.vitesse_lecture = 2.0;
    attendu.voix_lecture = 9;
    EXPECT_EQ(copier_reglages_appareil(*etat), attendu);
    EXPECT_EQ(lire_reglages_appareil(dossier / "appareil.json"), attendu);
    auto lu = banc.appeler("lire_appareil");
    EXPECT_EQ((*lu.resultat)["taille_texte"], 200);
    EXPECT_EQ((*lu.resultat)["touche_sos"], nullptr);
    EXPECT_EQ(lu.resultat->size(), 23u);
    // rfind from position 0 is a prefix test. It reads the raw text because nlohmann::json sorts
    // object keys once parsed, which would hide the written order.
    EXPECT_EQ(lu.texte.rfind("{\"nuit\":", 0), 0u) << "fields in their order: " << lu.texte;

    banc.appeler("enregistrer_appareil",
                 {{"valeur", {{"taille_texte", 10}, {"veille_ia_min", 61}, {"vitesse_lecture", 0.1}}}});
    // The opposite bounds: 10 rises to 80, 61 falls to 60 and 0.1 rises to 0.5.
    EXPECT_EQ(copier_reglages_appareil(*etat).taille_texte, 80);
    EXPECT_EQ(copier_reglages_appareil(*etat).veille_ia_min, 60u);
    EXPECT_EQ(copier_reglages_appareil(*etat).vitesse_lecture, 0.5);
}

TEST_F(Appareil, ARefusedSaveChangesNothing) {
    auto etat = demarrer();
    banc.appeler("enregistrer_appareil", {{"valeur", {{"economie", "oui"}}}});
    ASSERT_TRUE(economie_active);
    const std::string avant = lire_texte(dossier / "appareil.json");
    // Here 70000 is refused, whereas 500 was merely clamped. The fourth value pairs a bad
    // palier_ia with a valid economie, to show that one bad field blocks the good one too.
    for (const json& valeur : {json{{"economie", "parfois"}}, json{{"taille_texte", 70000}}, json{{"nuit", "oui"}},
                               json{{"palier_ia", "moyen"}, {"economie", "non"}}, json("x")}) {
        const auto r = banc.appeler("enregistrer_appareil", {{"valeur", valeur}});
        ASSERT_TRUE(r.erreur) << valeur;
        EXPECT_EQ(r.erreur->rfind("Commande enregistrer_appareil : argument « valeur » invalide", 0), 0u) << *r.erreur;
    }
    EXPECT_EQ(lire_texte(dossier / "appareil.json"), avant);
    EXPECT_TRUE(economie_active);
    EXPECT_EQ(copier_reglages_appareil(*etat).economie, ModeEconomie::oui);
}

TEST_F(Appareil, AFailedWriteKeepsTheRecordAndTheFlag) {
    auto etat = demarrer();
    // Creating a file under appareil.json makes that name a non-empty directory, so the settings
    // file can be neither written nor renamed into place.
    dossier.ecrire("appareil.json/bloque", "");
    const auto r = banc.appeler("enregistrer_appareil", {{"valeur", {{"economie", "oui"}}}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->rfind("écriture des réglages de l'appareil: ", 0), 0u) << *r.erreur;
    // The flag must change only after a successful write, otherwise it would disagree with the
    // record kept.
    EXPECT_FALSE(economie_active);
    EXPECT_EQ(copier_reglages_appareil(*etat), ReglagesAppareil{});
}

TEST_F(Appareil, EconomyFlagFollowsTheModeAndTheInterfacesReport) {
    struct Cas {
        const char* mode;
        bool signale;
        bool attendu;
    };
    // Only batterie follows the interface's report; non and oui fix the flag whatever is reported.
    for (const Cas& c : {Cas{"batterie", true, true}, Cas{"batterie", false, false}, Cas{"non", true, false},
                         Cas{"oui", false, true}}) {
        dossier.ecrire("appareil.json", std::string(R"({"economie": ")") + c.mode + "\"}");
        EtatAppareil etat(dossier / "appareil.json", lire_reglages_appareil(dossier / "appareil.json"));
        // Starts from the opposite value, so a call that did nothing would fail the check.
        economie_active = !c.attendu;
        signaler_economie(etat, c.signale);
        EXPECT_EQ(economie_active, c.attendu) << c.mode << " " << c.signale;
    }
    dossier.ecrire("appareil.json", R"({"economie": "oui"})");
    economie_active = false;
    demarrer();
    EXPECT_TRUE(economie_active) << "set at start-up";
    // Saving mode batterie leaves the flag to the interface's report.
    banc.appeler("enregistrer_appareil", {{"valeur", {{"economie", "batterie"}}}});
    EXPECT_TRUE(economie_active);
    EXPECT_TRUE(banc.appeler("signaler_economie", {{"active", false}}).resultat);
    EXPECT_FALSE(economie_active);
}

// The marker's presence means reports are off, so passing false creates the file and passing true
// removes it.
TEST_F(Appareil, CrashReportSwitchFollowsItsMarker) {
    const fs::path marqueur = dossier / "rapports-arretes";
    auto r = banc.appeler("regler_rapports", {{"actifs", true}});
    EXPECT_EQ(*r.resultat, true) << "no marker to remove is fine";
    r = banc.appeler("regler_rapports", {{"actifs", false}});
    EXPECT_EQ(*r.resultat, false);
    EXPECT_TRUE(fs::exists(marqueur));
    EXPECT_EQ(*banc.appeler("rapports_actifs").resultat, false);
    banc.appeler("regler_rapports", {{"actifs", true}});
    EXPECT_FALSE(fs::exists(marqueur));
    EXPECT_EQ(*banc.appeler("rapports_actifs").resultat, true);
    EXPECT_TRUE(banc.appeler("regler_rapports", {{"actifs", "non"}}).erreur);
}

TEST_F(Appareil, MeasurementSwitchKeepsTheRestOfItsRecord) {
    EXPECT_EQ(*banc.appeler("mesure_active").resultat, true) << "no mesure.json: on";
    // Written after EtatMesure was built and already queried, so the commands must read the file
    // again to see it.
    dossier.ecrire("mesure.json", R"({"premier_jour": 19000, "active": true, "etapes": ["a"]})");
    EXPECT_EQ(*banc.appeler("regler_mesure", {{"active", false}}).resultat, false);
    EXPECT_EQ(*banc.appeler("mesure_active").resultat, false);
    const auto relu = json::parse(lire_texte(dossier / "mesure.json"));
    EXPECT_EQ(relu["premier_jour"], 19000);
    // json{"a"} is a one-element array, not a string.
    EXPECT_EQ(relu["etapes"], json{"a"});
    // Both copies say false, yet the answer is true, because the repeated key invalidates the
    // whole file.
    dossier.ecrire("mesure.json", R"({"active": false, "active": false})");
    EXPECT_EQ(*banc.appeler("mesure_active").resultat, true) << "an invalid file reads as the default";

    // An unknown step is answered with a null result, not an error.
    EXPECT_EQ(*banc.appeler("noter_etape_mise_en_place", {{"etape", "inconnue"}, {"premiere", true}}).resultat,
              nullptr);
}

}  // namespace
}  // namespace tarvik::app
