#include "app/parametres/etat_parametres.h"

#include <gtest/gtest.h>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/fichiers.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::lire_texte;

Cle32 cle_au_hasard() {
    Cle32 cle;
    chiffrement::octets_aleatoires(cle.octets());
    return cle;
}

// parametres.json still holding personal values, as older versions wrote it.
std::string ancien_fichier(const std::string& indicatif) {
    Parametres p = Parametres::par_defaut();
    p.messagerie.indicatif = indicatif;
    p.messagerie.latitude = 48.5;
    p.messagerie.longitude = 2.25;
    p.notifications.son = false;
    return ecrire_parametres(p);
}

class Reglages : public ::testing::Test {
protected:
    fs::path parametres() const { return dossier / "parametres.json"; }
    fs::path personnels() const { return dossier / "parametres-personnels.json"; }
    bool existe(const fs::path& p) const { return fs::exists(fs::symlink_status(p)); }

    tarvik::test::DossierTemporaire dossier;
};

TEST_F(Reglages, FirstStartWithNeitherFileWritesNothing) {
    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_EQ(parametres_courants(*etat), Parametres::par_defaut());
    EXPECT_TRUE(personnels_disponibles(*etat));
    EXPECT_FALSE(existe(parametres()));
    EXPECT_FALSE(existe(personnels()));

    Parametres p = parametres_courants(*etat);
    p.notifications.son = false;
    enregistrer_reglages(*etat, p);
    EXPECT_EQ(lire_fichier_parametres(parametres()), p);
}

TEST_F(Reglages, SavingSplitsPersonalValuesIntoTheirOwnFile) {
    auto etat = creer_etat_parametres(dossier.chemin());
    Parametres p = parametres_courants(*etat);
    p.messagerie.indicatif = "F4ABC";
    p.messagerie.messages_rapides = {"Reçu 5 sur 5"};
    p.transcription.seuil_db = -41;
    enregistrer_reglages(*etat, p);

    const auto sur_disque = lire_fichier_parametres(parametres());
    ASSERT_TRUE(sur_disque);
    EXPECT_EQ(sur_disque->messagerie.indicatif, "");
    EXPECT_EQ(sur_disque->messagerie.messages_rapides, messages_rapides_par_defaut());
    EXPECT_EQ(sur_disque->transcription.seuil_db, -41.0f);
    const auto perso = lire_texte_personnels(lire_texte(personnels()));
    ASSERT_TRUE(perso);
    EXPECT_EQ(perso->indicatif, "F4ABC");
    EXPECT_EQ(perso->messages_rapides, std::vector<std::string>{"Reçu 5 sur 5"});
    EXPECT_EQ(parametres_courants(*etat), p);

    // And a restart brings the merge back.
    EXPECT_EQ(parametres_courants(*creer_etat_parametres(dossier.chemin())), p);
}

TEST_F(Reglages, OldPersonalValuesMoveIntoAnEncryptedPersonalFile) {
    dossier.ecrire("parametres.json", ancien_fichier("F1XYZ"));
    const Cle32 cle = cle_au_hasard();
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), &cle);

    auto etat = creer_etat_parametres(dossier.chemin());
    const Parametres courant = parametres_courants(*etat);
    EXPECT_EQ(courant.messagerie.indicatif, "F1XYZ");
    EXPECT_EQ(courant.messagerie.latitude, 48.5);
    EXPECT_FALSE(courant.notifications.son);

    EXPECT_FALSE(existe(dossier / "parametres.json.clair"));
    const std::string clair = lire_texte(parametres());
    EXPECT_EQ(clair.find("F1XYZ"), std::string::npos);
    EXPECT_NE(clair.find("\"latitude\": null"), std::string::npos);
    EXPECT_EQ(lire_fichier_parametres(parametres())->notifications.son, false);

    const Octets brut = lire_fichier(personnels());
    ASSERT_TRUE(est_contenu_chiffre(brut));
    const Octets dechiffre = chiffrement::dechiffrer_contenu(cle, brut);
    const auto perso = lire_texte_personnels(std::string(dechiffre.begin(), dechiffre.end()));
    ASSERT_TRUE(perso);
    EXPECT_EQ(perso->indicatif, "F1XYZ");
    EXPECT_EQ(perso->longitude, 2.25);
}

TEST_F(Reglages, AReadablePersonalFileWinsOverValuesLeftInParametresJson) {
    dossier.ecrire("parametres.json", ancien_fichier("ANCIEN"));
    dossier.ecrire("parametres-personnels.json", R"({"indicatif": "RECENT"})");
    auto etat = creer_etat_parametres(dossier.chemin());
    const Parametres courant = parametres_courants(*etat);
    EXPECT_EQ(courant.messagerie.indicatif, "RECENT");
    EXPECT_EQ(courant.messagerie.latitude, std::nullopt) << "never merged";
    EXPECT_EQ(lire_texte(parametres()).find("ANCIEN"), std::string::npos) << "wiped from the plain file";
}

TEST_F(Reglages, LockedFolderShowsDefaultsAndRefusesPersonalChanges) {
    dossier.ecrire("parametres-personnels.json", R"({"indicatif": "F4ABC"})");
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), nullptr);
    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_FALSE(personnels_disponibles(*etat));
    Parametres p = parametres_courants(*etat);
    EXPECT_EQ(p.messagerie.indicatif, "");

    p.notifications.son = false;
    enregistrer_reglages(*etat, p);  // non-personal only: parametres.json alone
    EXPECT_FALSE(lire_fichier_parametres(parametres())->notifications.son);
    EXPECT_EQ(lire_texte(personnels()), R"({"indicatif": "F4ABC"})");

    const std::string avant = lire_texte(parametres());
    Parametres q = p;
    q.messagerie.indicatif = "AUTRE";
    q.notifications.vibrations = false;
    try {
        enregistrer_reglages(*etat, q);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Données personnelles verrouillées : déverrouillez Tarvik.");
    }
    EXPECT_EQ(lire_texte(parametres()), avant);
    EXPECT_EQ(parametres_courants(*etat), p);
}

TEST_F(Reglages, FolderLockedAfterLoadingRefusesTheSaveAndWritesNothing) {
    auto etat = creer_etat_parametres(dossier.chemin());
    ASSERT_TRUE(personnels_disponibles(*etat));
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), nullptr);
    Parametres p = parametres_courants(*etat);
    p.notifications.son = false;
    EXPECT_THROW(enregistrer_reglages(*etat, p), Erreur);
    EXPECT_FALSE(existe(parametres()));
    EXPECT_FALSE(existe(personnels()));
    EXPECT_TRUE(parametres_courants(*etat).notifications.son);
}

TEST_F(Reglages, AnUndecryptablePersonalFileIsNeverOverwritten) {
    // Encrypted under another key than the open one; parametres.json still
    // holds older personal values.
    const Cle32 ancienne = cle_au_hasard();
    const Octets chiffre = chiffrement::chiffrer_contenu(ancienne, octets_de(R"({"indicatif": "SECRET"})"));
    ecrire_fichier_protege(personnels(), chiffre);
    dossier.ecrire("parametres.json", ancien_fichier("ANCIEN"));
    const std::string plain_avant = lire_texte(parametres());
    const Cle32 ouverte = cle_au_hasard();
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), &ouverte);

    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_EQ(lire_fichier(personnels()), chiffre);
    EXPECT_EQ(lire_texte(parametres()), plain_avant) << "the older values are not dropped either";
    EXPECT_FALSE(personnels_disponibles(*etat));
    Parametres p = parametres_courants(*etat);
    p.messagerie.indicatif = "NOUVEAU";
    EXPECT_THROW(enregistrer_reglages(*etat, p), Erreur);
    EXPECT_EQ(lire_fichier(personnels()), chiffre);
}

TEST_F(Reglages, ADamagedPlainPersonalFileIsLeftForTheUser) {
    const std::string abime = R"({"indicatif": "A", "indicatif": "B"})";
    dossier.ecrire("parametres-personnels.json", abime);
    dossier.ecrire("parametres.json", ancien_fichier("ANCIEN"));
    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_EQ(lire_texte(personnels()), abime);
    EXPECT_TRUE(personnels_disponibles(*etat));
    EXPECT_EQ(parametres_courants(*etat).messagerie.indicatif, "ANCIEN") << "what the user had stays in view";
    EXPECT_NE(lire_texte(parametres()).find("ANCIEN"), std::string::npos);

    enregistrer_reglages(*etat, parametres_courants(*etat));  // the user's own save replaces both
    EXPECT_EQ(lire_texte_personnels(lire_texte(personnels()))->indicatif, "ANCIEN");
    EXPECT_EQ(lire_texte(parametres()).find("ANCIEN"), std::string::npos);
}

TEST_F(Reglages, AnInterruptedMoveIsRecoveredAtStart) {
    // The copy alone: it becomes parametres.json again and is moved out anew.
    dossier.ecrire("parametres.json.clair", ancien_fichier("F1"));
    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_EQ(parametres_courants(*etat).messagerie.indicatif, "F1");
    EXPECT_FALSE(existe(dossier / "parametres.json.clair"));
    EXPECT_EQ(lire_texte(parametres()).find("F1\""), std::string::npos);
    EXPECT_EQ(lire_texte_personnels(lire_texte(personnels()))->indicatif, "F1");

    // Both: the copy goes, the current file stays.
    dossier.ecrire("parametres.json.clair", ancien_fichier("VIEUX"));
    const std::string actuel = lire_texte(parametres());
    creer_etat_parametres(dossier.chemin());
    EXPECT_FALSE(existe(dossier / "parametres.json.clair"));
    EXPECT_EQ(lire_texte(parametres()), actuel);
}

TEST_F(Reglages, AWriteCutBeforeItsRenameKeepsTheOldFile) {
    Parametres ancien = Parametres::par_defaut();
    ancien.notifications.son = false;
    dossier.ecrire("parametres.json", ecrire_parametres(ancien));
    dossier.ecrire("parametres.json.provisoire", "{\n  \"messagerie\": {\n    \"ind");  // cut mid-write
    auto etat = creer_etat_parametres(dossier.chemin());
    EXPECT_EQ(parametres_courants(*etat), ancien);

    Parametres nouveau = ancien;
    nouveau.notifications.vibrations = false;
    enregistrer_reglages(*etat, nouveau);
    EXPECT_EQ(lire_fichier_parametres(parametres()), nouveau);
    EXPECT_FALSE(existe(dossier / "parametres.json.provisoire"));
}

TEST_F(Reglages, AFailedWriteLeavesTheRecordInMemory) {
    auto etat = creer_etat_parametres(dossier.chemin());
    dossier.ecrire("parametres.json/bloque", "");  // a folder stands where the file goes
    Parametres p = parametres_courants(*etat);
    p.notifications.son = false;
    EXPECT_THROW(enregistrer_reglages(*etat, p), Erreur);
    EXPECT_TRUE(parametres_courants(*etat).notifications.son);
}

TEST_F(Reglages, NonFiniteValuesAreRefusedBeforeAnyWrite) {
    auto etat = creer_etat_parametres(dossier.chemin());
    Parametres p = parametres_courants(*etat);
    p.messagerie.indicatif = "F1";
    p.transcription.seuil_db = std::numeric_limits<float>::infinity();
    EXPECT_THROW(enregistrer_reglages(*etat, p), Erreur);
    EXPECT_FALSE(existe(personnels()));
    EXPECT_FALSE(existe(parametres()));
}

// The commands, through the registry.
TEST_F(Reglages, SettingsCommands) {
    test::BancCommandes banc;
    banc.etats.enregistrer(creer_etat_parametres(dossier.chemin()));

    auto lu = banc.appeler("lire_parametres");
    ASSERT_TRUE(lu.resultat) << *lu.erreur;
    EXPECT_EQ(lire_texte_parametres(lu.resultat->dump()), Parametres::par_defaut());
    EXPECT_EQ(lu.texte.rfind("{\"messagerie\":{", 0), 0u) << "sections in the file's order: " << lu.texte;
    EXPECT_LT(lu.texte.find("\"securite\""), lu.texte.find("\"notifications\""));

    auto r = banc.appeler("enregistrer_parametres",
                          {{"valeur", {{"messagerie", {{"indicatif", "F4ABC"}}}, {"securite", {{"masquer_ecran", true}}}}}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(*r.resultat, json(nullptr));
    lu = banc.appeler("lire_parametres");
    EXPECT_EQ((*lu.resultat)["messagerie"]["indicatif"], "F4ABC") << "personal fields included";
    EXPECT_EQ((*lu.resultat)["securite"]["masquer_ecran"], true);
    EXPECT_EQ((*lu.resultat)["messagerie"]["prereglage"], "long-fast") << "left out: default";

    const std::string avant = lire_texte(parametres());
    r = banc.appeler("enregistrer_parametres", {{"valeur", {{"transcription", {{"silence_ms", -1}}}}}});
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("transcription.silence_ms"), std::string::npos) << *r.erreur;
    EXPECT_EQ(lire_texte(parametres()), avant);
    r = banc.appeler("enregistrer_parametres", json::object());
    EXPECT_TRUE(r.erreur);
}

}  // namespace
}  // namespace tarvik::app
