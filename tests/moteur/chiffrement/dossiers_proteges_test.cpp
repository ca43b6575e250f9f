#include "moteur/chiffrement/dossiers_proteges.h"

#include <gtest/gtest.h>

#include <string>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::chiffrement {
namespace {

using test::DossierTemporaire;
using test::lire_texte;

// The table lives for the whole process: each test registers folders of
// its own temporary folder only.

Cle32 cle_numero(std::uint8_t n) {
    Cle32 c;
    c.octets()[0] = n;
    c.octets()[31] = static_cast<std::uint8_t>(n + 1);
    return c;
}

std::string texte_lu(const fs::path& p, const Cle32& cle) {
    auto o = lire_fichier_protege(p, &cle);
    return o ? std::string(o->begin(), o->end()) : "(absent)";
}

TEST(DossiersProteges, UnregisteredPathsArePlainAndOpenFoldersEncrypt) {
    DossierTemporaire racine;
    const fs::path hors = racine / "ailleurs/notes.json";
    ecrire_selon_dossier(hors, octets_de("{\"x\":1}"));
    EXPECT_EQ(lire_texte(hors), "{\"x\":1}");
    EXPECT_EQ(lire_texte_protege(hors), "{\"x\":1}");
    EXPECT_EQ(cle_du_chemin(hors).etat, CleDossier::Etat::NonProtege);

    const fs::path donnees = racine / "donnees";
    const Cle32 cle = cle_numero(1);
    enregistrer_dossier_protege(donnees, &cle);
    const fs::path dedans = donnees / "radio/contacts.json";
    ecrire_selon_dossier(dedans, octets_de("[\"Brest\"]"));
    EXPECT_TRUE(fichier_est_chiffre(dedans));
    EXPECT_EQ(texte_lu(dedans, cle), "[\"Brest\"]");
    EXPECT_EQ(lire_texte_protege(dedans), "[\"Brest\"]");
    const CleDossier trouve = cle_du_chemin(dedans);
    ASSERT_EQ(trouve.etat, CleDossier::Etat::Ouverte);
    EXPECT_TRUE(*trouve.cle == cle);
    EXPECT_EQ(cle_du_chemin(donnees).etat, CleDossier::Etat::Ouverte) << "a folder lies in itself";

    // Same leading characters, another folder.
    const fs::path voisin = racine / "donnees-anciennes/contacts.json";
    ecrire_selon_dossier(voisin, octets_de("[]"));
    EXPECT_EQ(lire_texte(voisin), "[]");
    // A detour through another folder still lands in the protected one.
    const fs::path detour = racine / "ailleurs/../donnees/./radio/groupe.json";
    EXPECT_EQ(cle_du_chemin(detour).etat, CleDossier::Etat::Ouverte);
    ecrire_selon_dossier(detour, octets_de("{}"));
    EXPECT_TRUE(fichier_est_chiffre(donnees / "radio/groupe.json"));
    EXPECT_EQ(cle_du_chemin(fs::path(donnees.string() + "/")).etat, CleDossier::Etat::Ouverte);
}

TEST(DossiersProteges, ALockedFolderRefusesWritesAndReadsOnlyPlainFiles) {
    DossierTemporaire racine;
    const fs::path donnees = racine / "donnees";
    const Cle32 cle = cle_numero(2);
    enregistrer_dossier_protege(donnees, &cle);
    ecrire_selon_dossier(donnees / "parametres-personnels.json", octets_de("{\"nom\":\"A\"}"));
    const fs::path clair = racine.ecrire("donnees/ancien.json", "{\"clair\":true}");
    const Octets avant = lire_fichier(donnees / "parametres-personnels.json");

    enregistrer_dossier_protege(donnees, nullptr);
    EXPECT_EQ(cle_du_chemin(donnees / "x").etat, CleDossier::Etat::Verrouillee);
    try {
        ecrire_selon_dossier(donnees / "parametres-personnels.json", octets_de("{\"nom\":\"B\"}"));
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Données personnelles verrouillées : déverrouillez Tarvik.");
    }
    EXPECT_EQ(lire_fichier(donnees / "parametres-personnels.json"), avant);
    EXPECT_FALSE(fs::exists(donnees / "parametres-personnels.json.provisoire"));
    EXPECT_FALSE(lire_texte_protege(donnees / "parametres-personnels.json"));
    EXPECT_EQ(lire_texte_protege(clair), "{\"clair\":true}");
    EXPECT_THROW(chiffrer_si_protege(donnees, clair), Erreur);
    EXPECT_EQ(lire_texte(clair), "{\"clair\":true}");

    // Unlocking again gives the data back.
    enregistrer_dossier_protege(donnees, &cle);
    EXPECT_EQ(lire_texte_protege(donnees / "parametres-personnels.json"), "{\"nom\":\"A\"}");
}

TEST(DossiersProteges, LastRegistrationWinsAndTheDeepestFolderGivesTheKey) {
    DossierTemporaire racine;
    const fs::path donnees = racine / "donnees";
    const Cle32 ancienne = cle_numero(3), nouvelle = cle_numero(4), interieure = cle_numero(5);
    enregistrer_dossier_protege(donnees, &ancienne);
    enregistrer_dossier_protege(fs::path(donnees.string() + "/"), &nouvelle);  // the same folder, written otherwise
    ecrire_selon_dossier(donnees / "a.json", octets_de("a"));
    EXPECT_EQ(texte_lu(donnees / "a.json", nouvelle), "a");
    EXPECT_THROW(lire_fichier_protege(donnees / "a.json", &ancienne), Erreur);

    enregistrer_dossier_protege(donnees / "import-personnel", &interieure);
    ecrire_selon_dossier(donnees / "import-personnel/registre.csv", octets_de("r"));
    EXPECT_EQ(texte_lu(donnees / "import-personnel/registre.csv", interieure), "r");
    EXPECT_TRUE(*cle_du_chemin(donnees / "radio/x").cle == nouvelle);

    // Locking the outer folder leaves the inner one open.
    enregistrer_dossier_protege(donnees, nullptr);
    EXPECT_EQ(cle_du_chemin(donnees / "import-personnel/y").etat, CleDossier::Etat::Ouverte);
    EXPECT_EQ(cle_du_chemin(donnees / "y").etat, CleDossier::Etat::Verrouillee);
}

TEST(DossiersProteges, TextReadsGiveNothingForInvalidUtf8AndEncryptInPlaceFollowsTheFolder) {
    DossierTemporaire racine;
    const fs::path donnees = racine / "donnees";
    const Cle32 cle = cle_numero(6);
    enregistrer_dossier_protege(donnees, &cle);
    ecrire_selon_dossier(donnees / "binaire", Octets{'o', 'k', 0xff, 0xfe});
    EXPECT_FALSE(lire_texte_protege(donnees / "binaire"));
    EXPECT_FALSE(lire_texte_protege(donnees / "absent"));

    const fs::path enregistrement = racine.ecrire("donnees/radio/enregistrements/1.wav", "RIFF....");
    chiffrer_si_protege(donnees / "radio/enregistrements", enregistrement);
    EXPECT_TRUE(fichier_est_chiffre(enregistrement));
    EXPECT_EQ(texte_lu(enregistrement, cle), "RIFF....");

    const fs::path dehors = racine.ecrire("recus/2.wav", "RIFF....");
    chiffrer_si_protege(racine / "recus", dehors);
    EXPECT_EQ(lire_texte(dehors), "RIFF....");
}

}  // namespace
}  // namespace tarvik::chiffrement
