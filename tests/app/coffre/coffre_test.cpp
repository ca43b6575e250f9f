#include "app/coffre/coffre.h"

#include <argon2.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include "app/plateforme/trousseau_memoire.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using test::DossierTemporaire;

using tarvik::test::message_de;

Cle32 cle_de_test(std::uint8_t graine) {
    Cle32 c;
    for (int i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(graine + i);
    return c;
}

std::string b64(std::span<const std::uint8_t> octets) {
    std::string s(sodium_base64_ENCODED_LEN(octets.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(s.data(), s.size(), octets.data(), octets.size(), sodium_base64_VARIANT_ORIGINAL);
    s.pop_back();
    return s;
}

std::vector<std::uint8_t> deb64(const std::string& s) {
    std::vector<std::uint8_t> o(s.size());
    std::size_t n = 0;
    sodium_base642bin(o.data(), o.size(), s.data(), s.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
    o.resize(n);
    return o;
}

class CoffreTest : public ::testing::Test {
protected:
    DossierTemporaire dossier;
    std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    Coffre coffre{dossier.chemin(), dossier / "foyer/foyer.sqlite", trousseau};

    Coffre redemarrer() const { return Coffre(dossier.chemin(), dossier / "foyer/foyer.sqlite", trousseau); }
};

TEST_F(CoffreTest, CodeSealingOpensOnlyWithItsCodeAndAnyAlteredByteIsRefused) {
    const Cle32 cle = cle_de_test(1);
    const Scelle s = sceller_cle(coffre, "0123456789abcdef", cle, std::string("  grand-mère 1942 "));
    EXPECT_EQ(s.protection, ModeProtection::code);
    ASSERT_TRUE(s.sel && s.enveloppe);
    EXPECT_EQ(s.sel->size(), 24u);
    EXPECT_TRUE(s.sel->ends_with("=="));
    EXPECT_EQ(s.enveloppe->size(), 80u);
    EXPECT_EQ(s.memoire_kib, 19456u);
    EXPECT_EQ(s.passes, 2u);
    // The code is trimmed of white space at both ends.
    EXPECT_TRUE(ouvrir_cle(coffre, "x", s, std::string("grand-mère 1942")) == cle);
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", s, std::string("grand-mere 1942")); }),
              "Ce code n'ouvre pas la clé du stockage.");

    const Scelle autre = sceller_cle(coffre, "x", cle, std::string("grand-mère 1942"));
    EXPECT_NE(autre.sel, s.sel);
    EXPECT_NE(autre.enveloppe, s.enveloppe);

    const auto enveloppe = deb64(*s.enveloppe);
    for (std::size_t i : {0u, 11u, 12u, 30u, 43u, 44u, 59u}) {
        auto abimee = enveloppe;
        abimee[i] ^= 0x01;
        Scelle t = s;
        t.enveloppe = b64(abimee);
        EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", t, std::string("grand-mère 1942")); }),
                  "Ce code n'ouvre pas la clé du stockage.")
            << "byte " << i;
    }
}

TEST_F(CoffreTest, OpeningFailuresFollowTheOrderOfTheChecks) {
    const std::optional<std::string> code = std::string("code de test");
    Scelle sans_enveloppe{ModeProtection::code, std::nullopt, 19456, 2, std::nullopt};
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", sans_enveloppe, std::nullopt); }), "Code de verrouillage nécessaire.");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", sans_enveloppe, code); }), "coffre incomplet : enveloppe absente");

    const std::string env80 = b64(std::vector<std::uint8_t>(60, 7));
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::keystore, {}, 0, 0, env80}, std::nullopt); }),
              "Clé scellée par la clé matérielle d'un téléphone (60 octets), illisible ici.");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, {}, 19456, 2, env80}, code); }),
              "coffre incomplet : sel absent");

    const std::string sel = b64(std::vector<std::uint8_t>(16, 3));
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 4, 2, env80}, code); }),
              "Argon2 : Memory cost is too small");
    // A crafted file asking for more than the machine can give is refused before hashing.
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 1u << 31, 2, env80}, code); }),
              "Argon2 : coût trop élevé pour cet appareil (2147483648 KiB, 2 passes)");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 19456, 1000000, env80}, code); }),
              "Argon2 : coût trop élevé pour cet appareil (19456 KiB, 1000000 passes)");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 1u << 20, 2, env80}, code); }),
              "Argon2 : coût trop élevé pour cet appareil (1048576 KiB, 2 passes)");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 19456, 16, env80}, code); }),
              "Argon2 : coût trop élevé pour cet appareil (19456 KiB, 16 passes)");
    // Empty texts decode to nothing, then meet the refusal of a salt or envelope of the wrong size.
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, "", 19456, 2, env80}, code); }),
              "Argon2 : Salt is too short");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 19456, 2, ""}, code); }),
              "Ce code n'ouvre pas la clé du stockage.");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::keystore, {}, 0, 0, ""}, std::nullopt); }),
              "Clé scellée par la clé matérielle d'un téléphone (0 octets), illisible ici.");
    EXPECT_EQ(message_de([&] {
                  ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, sel, 19456, 2, b64(std::vector<std::uint8_t>(20, 1))}, code);
              }),
              "Ce code n'ouvre pas la clé du stockage.");
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::code, "pas du base64!", 19456, 2, env80}, code); }),
              "sel: base64 invalide");

    EXPECT_TRUE(message_de([&] { ouvrir_cle(coffre, "absent", Scelle{}, std::nullopt); })
                    .starts_with("Clé absente du trousseau de ce système :"));
    trousseau->refuser(true);
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "absent", Scelle{}, std::nullopt); }),
              "Trousseau du système: accès au trousseau refusé");
    trousseau->refuser(false);
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, std::nullopt); }),
              "coffre.cle absent: No such file or directory");
    dossier.ecrire("coffre.cle", std::string(16, 'k'));
    EXPECT_EQ(message_de([&] { ouvrir_cle(coffre, "x", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, std::nullopt); }),
              "clé de 32 octets attendue");
}

TEST_F(CoffreTest, HigherCostsWrittenInTheFileAreUsedToOpen) {
    // Seal by hand with 65536 KiB and 3 passes, as another build might have.
    const Cle32 cle = cle_de_test(9);
    std::vector<std::uint8_t> sel(16, 5), hache(32);
    ASSERT_EQ(argon2id_hash_raw(3, 65536, 1, "secret du foyer", 15, sel.data(), 16, hache.data(), 32), ARGON2_OK);
    std::vector<std::uint8_t> env(60, 0);
    for (int i = 0; i < 12; ++i) env[i] = static_cast<std::uint8_t>(i);
    std::copy(cle.data(), cle.data() + 32, env.begin() + 12);
    chiffrement::sceller_aes_gcm(Cle32(std::span<const std::uint8_t, 32>(hache.data(), 32)),
                                 std::span<const std::uint8_t, 12>(env.data(), 12),
                                 octets_de("tarvik-coffre-code-v1"), std::span(env).subspan(12, 32),
                                 std::span<std::uint8_t, 16>(env.data() + 44, 16));
    const Scelle s{ModeProtection::code, b64(sel), 65536, 3, b64(env)};
    EXPECT_TRUE(ouvrir_cle(coffre, "x", s, std::string("secret du foyer")) == cle);
}

TEST_F(CoffreTest, VaultFileReadsStrictlyAndWritesInItsOwnOrder) {
    dossier.ecrire("coffre.json", R"({"version": 1, "identifiant": "00aa", "inconnue": 3, "precedent": null,
        "scelle": {"protection": "trousseau"}})");
    auto e = lire_coffre(dossier.chemin());
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->precedent);
    EXPECT_EQ(texte_coffre(*e),
              "{\n  \"version\": 1,\n  \"identifiant\": \"00aa\",\n  \"scelle\": {\n    \"protection\": \"trousseau\",\n"
              "    \"memoire_kib\": 0,\n    \"passes\": 0\n  }\n}");

    struct Cas {
        const char* texte;
        const char* message;
    };
    const Cas cas[] = {
        {R"({"version": 1, "scelle": {"protection": "trousseau"}})", "coffre.json illisible: clé « identifiant » absente"},
        {R"({"version": 1, "identifiant": "a", "scelle": {"protection": "empreinte"}})", "coffre.json illisible: protection inconnue : empreinte"},
        // A name read from the file is quoted on one line.
        {R"({"version": 1, "identifiant": "a", "scelle": {"protection": "code\nx"}})",
         "coffre.json illisible: protection inconnue : code\uFFFDx"},
        {R"({"version": 1, "version": 2, "identifiant": "a", "scelle": {"protection": "trousseau"}})",
         "coffre.json illisible: JSON invalide : clé « version » en double"},
        {R"({"version": -1, "identifiant": "a", "scelle": {"protection": "trousseau"}})", "coffre.json illisible: « version » : entier de 32 bits attendu"},
        {R"({"version": 1, "identifiant": "a", "scelle": {"protection": "code", "passes": "2"}})", "coffre.json illisible: « passes » : entier de 32 bits attendu"},
        {"", "coffre.json illisible: JSON invalide"},
    };
    for (const Cas& c : cas) {
        dossier.ecrire("coffre.json", c.texte);
        const std::string m = message_de([&] { lire_coffre(dossier.chemin()); });
        EXPECT_EQ(m.substr(0, std::string(c.message).size()), c.message) << c.texte;
    }
    std::filesystem::remove(dossier / "coffre.json");
    EXPECT_FALSE(lire_coffre(dossier.chemin()));
}

TEST_F(CoffreTest, FirstStartWithoutCodeCreatesAKeychainVaultThatARestartOpens) {
    ouvrir_coffre_au_demarrage(coffre, false);
    auto cle = coffre.copie_cle();
    ASSERT_TRUE(cle) << coffre.erreur.value_or("");
    EXPECT_FALSE(coffre.erreur);
    const auto e = lire_coffre(dossier.chemin());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->version, 1u);
    EXPECT_EQ(e->identifiant.size(), 16u);
    EXPECT_EQ(e->identifiant.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(e->scelle.protection, ModeProtection::trousseau);
    EXPECT_EQ(trousseau->taille(), 1u);
    EXPECT_EQ(test::lire_texte(dossier / "coffre.json").back(), '}') << "no final newline";

    Coffre apres = redemarrer();
    ouvrir_coffre_au_demarrage(apres, false);
    ASSERT_TRUE(apres.copie_cle());
    EXPECT_TRUE(*apres.copie_cle() == *cle);

    // The keychain lost the item: no key, and the reason is kept.
    trousseau->supprimer("Tarvik", "coffre-" + e->identifiant);
    Coffre sans_item = redemarrer();
    ouvrir_coffre_au_demarrage(sans_item, false);
    EXPECT_FALSE(sans_item.copie_cle());
    EXPECT_TRUE(sans_item.erreur.value_or("").starts_with("Clé absente du trousseau de ce système :"));
}

TEST_F(CoffreTest, StartWithALockCodeWaitsForTheFirstUnlock) {
    ouvrir_coffre_au_demarrage(coffre, true);
    EXPECT_FALSE(coffre.copie_cle());
    EXPECT_FALSE(std::filesystem::exists(dossier / "coffre.json"));
    EXPECT_EQ(message_de([&] { chiffrement::ecrire_selon_dossier(dossier / "parametres-personnels.json", octets_de("{}")); }),
              "Données personnelles verrouillées : déverrouillez Tarvik.");

    completer_au_deverrouillage(coffre, "code du foyer");
    ASSERT_TRUE(coffre.copie_cle()) << coffre.erreur.value_or("");
    EXPECT_EQ(lire_coffre(dossier.chemin())->scelle.protection, ModeProtection::code);
    EXPECT_EQ(trousseau->taille(), 0u);

    Coffre apres = redemarrer();
    ouvrir_coffre_au_demarrage(apres, true);
    EXPECT_FALSE(apres.copie_cle());
    EXPECT_EQ(apres.protection, ModeProtection::code);
    EXPECT_FALSE(apres.erreur);
    completer_au_deverrouillage(apres, "mauvais code");
    EXPECT_FALSE(apres.copie_cle());
    EXPECT_EQ(apres.erreur, "Ce code n'ouvre pas la clé du stockage.");
    completer_au_deverrouillage(apres, "code du foyer");
    EXPECT_TRUE(apres.copie_cle() && *apres.copie_cle() == *coffre.copie_cle());
}

TEST_F(CoffreTest, FirstUnlockMovesKeychainAndKeyFileVaultsUnderTheCode) {
    ouvrir_coffre_au_demarrage(coffre, false);
    const Cle32 cle = *coffre.copie_cle();
    Coffre deverrouille = redemarrer();
    completer_au_deverrouillage(deverrouille, "nouveau code");
    ASSERT_TRUE(deverrouille.copie_cle());
    const auto e = lire_coffre(dossier.chemin());
    EXPECT_EQ(e->scelle.protection, ModeProtection::code);
    EXPECT_FALSE(e->precedent);
    EXPECT_EQ(trousseau->taille(), 0u) << "the keychain item goes once the code protects the key";
    EXPECT_TRUE(*deverrouille.copie_cle() == cle);

    // A vault that an older build left under a key file.
    DossierTemporaire autre;
    const Cle32 cle_fichier = cle_de_test(40);
    autre.ecrire("coffre.cle", std::string(reinterpret_cast<const char*>(cle_fichier.data()), 32));
    ecrire_coffre(autre.chemin(), Enregistre{1, "00112233445566ff", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, {}, {}});
    Coffre fichier(autre.chemin(), autre / "foyer/foyer.sqlite", trousseau);
    completer_au_deverrouillage(fichier, "code long du foyer");
    ASSERT_TRUE(fichier.copie_cle());
    EXPECT_TRUE(*fichier.copie_cle() == cle_fichier);
    EXPECT_FALSE(std::filesystem::exists(autre / "coffre.cle"));
    EXPECT_EQ(lire_coffre(autre.chemin())->scelle.protection, ModeProtection::code);
}

TEST_F(CoffreTest, AnInterruptedCodeChangeOpensWithEitherCodeAndEndsWithOne) {
    const Cle32 cle = cle_de_test(77);
    const Scelle ancien = sceller_cle(coffre, "abcd", cle, std::string("ancien code"));
    const Scelle nouveau = sceller_cle(coffre, "abcd", cle, std::string("nouveau code"));
    for (const char* code : {"ancien code", "nouveau code"}) {
        ecrire_coffre(dossier.chemin(), Enregistre{1, "abcd", nouveau, ancien, {}});
        Coffre c = redemarrer();
        completer_au_deverrouillage(c, code);
        ASSERT_TRUE(c.copie_cle()) << code;
        EXPECT_TRUE(*c.copie_cle() == cle);
        const auto e = lire_coffre(dossier.chemin());
        EXPECT_FALSE(e->precedent) << code;
        EXPECT_TRUE(ouvrir_cle(c, "abcd", e->scelle, std::string(code)) == cle) << "sealed under the code used";
    }
    // Both fail: the error of the current sealing.
    ecrire_coffre(dossier.chemin(), Enregistre{1, "abcd", nouveau, Scelle{}, {}});
    EXPECT_EQ(message_de([&] { ouvrir_enregistre(coffre, *lire_coffre(dossier.chemin()), std::nullopt); }),
              "Code de verrouillage nécessaire.");
    // The former keychain protection is a fallback without any code.
    trousseau->enregistrer("Tarvik", "coffre-abcd", cle.octets());
    EXPECT_TRUE(ouvrir_enregistre(coffre, *lire_coffre(dossier.chemin()), std::nullopt) == cle);
}

TEST_F(CoffreTest, InstallingTheKeyEncryptsThePersonalRadioFiles) {
    dossier.ecrire("radio/messages.jsonl", "{\"texte\":\"RDV au gymnase\"}\n");
    dossier.ecrire("radio/foyer.json", "{\"cle\":\"secret du groupe\"}");
    const Cle32 autre_cle = cle_de_test(3);
    const Octets deja = chiffrement::chiffrer_contenu(autre_cle, octets_de("déjà chiffré"));
    const auto chemin_deja = dossier / "radio/contacts.json";
    ecrire_fichier_protege(chemin_deja, deja);

    installer_cle(coffre, cle_de_test(4), ModeProtection::trousseau);
    EXPECT_TRUE(chiffrement::fichier_est_chiffre(dossier / "radio/messages.jsonl"));
    EXPECT_TRUE(chiffrement::fichier_est_chiffre(dossier / "radio/foyer.json"));
    EXPECT_EQ(lire_fichier(chemin_deja), deja) << "an encrypted file is left as it is";
    EXPECT_EQ(chiffrement::lire_texte_protege(dossier / "radio/messages.jsonl"), "{\"texte\":\"RDV au gymnase\"}\n");
    EXPECT_FALSE(coffre.avertissement_radio);
}

// A file received after the key is installed lands in a folder outside the
// data folder; it must be encrypted like the ones the protection pass found.
TEST_F(CoffreTest, TheReceivedFilesFolderFollowsTheKeyOfTheDataFolder) {
    DossierTemporaire racine;
    const fs::path recus = racine / "recus";
    coffre.dossiers_annexes = {recus};
    EXPECT_EQ(chiffrement::cle_du_chemin(recus / "plan.gpx").etat, chiffrement::CleDossier::Etat::NonProtege);

    installer_cle(coffre, cle_de_test(5), ModeProtection::trousseau);
    const auto ouverte = chiffrement::cle_du_chemin(recus / "plan.gpx");
    ASSERT_EQ(ouverte.etat, chiffrement::CleDossier::Etat::Ouverte);
    EXPECT_TRUE(*ouverte.cle == cle_de_test(5));

    decharger_cle(coffre, std::nullopt);
    EXPECT_EQ(chiffrement::cle_du_chemin(recus / "plan.gpx").etat, chiffrement::CleDossier::Etat::Verrouillee);
}

TEST_F(CoffreTest, CreationIsRefusedWhenEncryptedDataExistOrTheKeychainRefuses) {
    dossier.ecrire("import-personnel/index.sqlite", "x");
    ouvrir_coffre_au_demarrage(coffre, false);
    EXPECT_FALSE(coffre.copie_cle());
    EXPECT_EQ(coffre.erreur, "Données chiffrées sans leur clé (coffre.json absent) : elles ne peuvent pas être ouvertes. "
                             "L'effacement d'urgence permet de repartir de zéro.");
    EXPECT_FALSE(std::filesystem::exists(dossier / "coffre.json"));

    DossierTemporaire vide;
    Coffre c(vide.chemin(), vide / "foyer/foyer.sqlite", trousseau);
    trousseau->refuser(true);
    ouvrir_coffre_au_demarrage(c, false);
    trousseau->refuser(false);
    EXPECT_FALSE(c.copie_cle());
    EXPECT_EQ(c.erreur, "Trousseau du système: accès au trousseau refusé");
    EXPECT_FALSE(std::filesystem::exists(vide / "coffre.json"));
}

}  // namespace
}  // namespace tarvik::app
