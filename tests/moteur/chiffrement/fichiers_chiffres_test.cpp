#include "moteur/chiffrement/fichiers_chiffres.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::chiffrement {
namespace {

using test::DossierTemporaire;
using test::lire_texte;

Cle32 cle_numero(std::uint8_t n) {
    Cle32 c;
    for (std::size_t i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(n * 31 + i);
    return c;
}

std::string texte_de(const Octets& o) { return std::string(o.begin(), o.end()); }

using tarvik::test::message_de;

TEST(FormatChiffre, LayoutIsHeaderNonceCiphertextTag) {
    const Cle32 cle = cle_numero(1);
    const Octets vide = chiffrer_contenu(cle, {});
    ASSERT_EQ(vide.size(), 45u);
    EXPECT_EQ(std::string(vide.begin(), vide.begin() + 17), "TARVIK-CHIFFRE-1\n");
    EXPECT_TRUE(dechiffrer_contenu(cle, vide).empty());

    const auto clair = octets_de("{\"code\":\"1234\"}");
    const Octets a = chiffrer_contenu(cle, clair), b = chiffrer_contenu(cle, clair);
    EXPECT_EQ(a.size(), clair.size() + 45);
    EXPECT_NE(a, b) << "each write needs a new nonce";
    EXPECT_NE(Octets(a.begin() + 17, a.begin() + 29), Octets(b.begin() + 17, b.begin() + 29));
    EXPECT_EQ(texte_de(dechiffrer_contenu(cle, a)), "{\"code\":\"1234\"}");
    EXPECT_EQ(texte_de(dechiffrer_contenu(cle, b)), "{\"code\":\"1234\"}");
}

// Every damaged or foreign input gets its sentence; a read never changes the file.
TEST(FormatChiffre, BadInputGetsItsSentenceAndTheFileStaysAsItWas) {
    const Cle32 cle = cle_numero(2);
    const Octets bon = chiffrer_contenu(cle, octets_de("contenu secret"));  // 14 + 45 bytes
    auto modifie = [&](std::size_t position) {
        Octets o = bon;
        o[position] ^= 0x01;
        return o;
    };
    auto tronque = [&](std::size_t taille) { return Octets(bon.begin(), bon.begin() + taille); };
    const std::string non_chiffre = "fichier non chiffré";
    const std::string tronque_ = "fichier chiffré tronqué";
    const std::string illisible = "Fichier illisible avec cette clé, ou endommagé.";
    struct Cas {
        const char* nom;
        Octets contenu;
        std::string attendu;
    };
    const Cas cas[] = {
        {"16 bytes", tronque(16), non_chiffre},
        {"header byte changed", modifie(3), non_chiffre},
        {"line feed changed", modifie(16), non_chiffre},
        {"header without line feed", Octets(octets_de("TARVIK-CHIFFRE-1 pas de saut de ligne, texte clair").begin(),
                                            octets_de("TARVIK-CHIFFRE-1 pas de saut de ligne, texte clair").end()),
         non_chiffre},
        {"header only", tronque(17), tronque_},
        {"nonce cut", tronque(28), tronque_},
        {"30 bytes", tronque(30), illisible},
        {"tag cut short", tronque(44), illisible},
        {"last byte missing", tronque(bon.size() - 1), illisible},
        {"nonce byte flipped", modifie(20), illisible},
        {"ciphertext byte flipped", modifie(29 + 5), illisible},
        {"tag byte flipped", modifie(bon.size() - 1), illisible},
    };
    DossierTemporaire dossier;
    for (const auto& c : cas) {
        EXPECT_EQ(message_de([&] { dechiffrer_contenu(cle, c.contenu); }), c.attendu) << c.nom;
        const fs::path p = dossier / "etat.json";
        ecrire_fichier_atomique(p, c.contenu);
        if (c.attendu == non_chiffre) {
            // Not in the format: a plain file, passed through as it is.
            EXPECT_EQ(lire_fichier_protege(p, &cle), c.contenu) << c.nom;
        } else {
            EXPECT_EQ(message_de([&] { lire_fichier_protege(p, &cle); }), p.string() + ": " + c.attendu) << c.nom;
        }
        EXPECT_EQ(lire_fichier(p), c.contenu) << c.nom;
    }
    const Cle32 autre = cle_numero(3);
    EXPECT_EQ(message_de([&] { dechiffrer_contenu(autre, bon); }), illisible);
}

constexpr const char* script_python = R"(import os, sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
mode, maitre, source, cible = sys.argv[1], bytes.fromhex(sys.argv[2]), sys.argv[3], sys.argv[4]
cle = AESGCM(HKDF(hashes.SHA256(), 32, b"tarvik", b"tarvik-fichiers-v1").derive(maitre))
entete = b"TARVIK-CHIFFRE-1\n"
donnees = open(source, "rb").read()
if mode == "dechiffrer":
    assert donnees[:17] == entete and len(donnees) == os.path.getsize(source)
    sortie = cle.decrypt(donnees[17:29], donnees[29:], entete)
else:
    nonce = os.urandom(12)
    sortie = entete + nonce + cle.encrypt(nonce, donnees, entete)
open(cible, "wb").write(sortie)
)";

// python3-cryptography, with the constants written out on its side, reads
// what we write and writes what we read.
TEST(FormatChiffre, PythonCryptographyReadsOursAndWeReadItsFiles) {
    test::exiger_python_cryptography();
    DossierTemporaire dossier;
    const fs::path script = dossier.ecrire("format.py", script_python);
    const Cle32 maitre = cle_numero(4);
    const std::string hex_maitre = hex_majuscules(maitre.octets());
    std::string clair = "Réserve d'eau : 48 L\n";
    clair += std::string(1000, '\0') + "fin";
    auto python = [&](const char* mode, const fs::path& source, const fs::path& cible) {
        return test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " + mode +
                            " " + hex_maitre + " " + test::guillemets(source.string()) + " " +
                            test::guillemets(cible.string()) + " 2>&1");
    };

    const fs::path nos = dossier / "parametres-personnels.json";
    ecrire_fichier_protege(nos, octets_de(clair), &maitre);
    auto r = python("dechiffrer", nos, dossier / "lu-par-python");
    ASSERT_EQ(r.code, 0) << r.texte;
    EXPECT_EQ(lire_texte(dossier / "lu-par-python"), clair);

    const fs::path source = dossier.ecrire("clair.txt", clair);
    r = python("chiffrer", source, dossier / "ecrit-par-python");
    ASSERT_EQ(r.code, 0) << r.texte;
    EXPECT_TRUE(fichier_est_chiffre(dossier / "ecrit-par-python"));
    auto lu = lire_fichier_protege(dossier / "ecrit-par-python", &maitre);
    ASSERT_TRUE(lu);
    EXPECT_EQ(texte_de(*lu), clair);
    const Cle32 autre = cle_numero(5);
    EXPECT_THROW(lire_fichier_protege(dossier / "ecrit-par-python", &autre), Erreur);
}

TEST(LireFichierProtege, MissingPlainAndKeylessCases) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(6);
    EXPECT_FALSE(lire_fichier_protege(dossier / "absent.json", &cle));
    EXPECT_FALSE(lire_fichier_protege(dossier / "absent.json", nullptr));

    const fs::path clair = dossier.ecrire("clair.json", "{}");
    EXPECT_EQ(texte_de(*lire_fichier_protege(clair, &cle)), "{}");

    const fs::path chiffre = dossier / "chiffre.json";
    ecrire_fichier_protege(chiffre, octets_de("{\"a\":1}"), &cle);
    EXPECT_EQ(message_de([&] { lire_fichier_protege(chiffre, nullptr); }),
              chiffre.string() + " est chiffré et la clé n'est pas ouverte.");
    EXPECT_EQ(message_de([&] { tarvik::lire_fichier_protege(chiffre); }),
              chiffre.string() + " est chiffré et la clé n'est pas ouverte.");

    fs::create_directories(dossier / "un-dossier");
    EXPECT_EQ(message_de([&] { lire_fichier_protege(dossier / "un-dossier", &cle); })
                  .rfind("lecture de " + (dossier / "un-dossier").string(), 0),
              0u);
}

TEST(EcrireFichierProtege, KeyedWriteIsAtomic0600AndAFailureKeepsTheOldFile) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(7);
    const fs::path p = dossier / "radio/sous/contacts.json";
    ecrire_fichier_protege(p, octets_de("[1]"), &cle);
    struct stat info {};
    ASSERT_EQ(::stat(p.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(chemin_suffixe(p, "provisoire")));
    EXPECT_TRUE(fichier_est_chiffre(p));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), "[1]");

    // A folder squatting the temporary name makes the write fail midway.
    fs::create_directories(chemin_suffixe(p, "provisoire") / "x");
    const Octets avant = lire_fichier(p);
    EXPECT_THROW(ecrire_fichier_protege(p, octets_de("[2]"), &cle), Erreur);
    EXPECT_EQ(lire_fichier(p), avant);
    EXPECT_EQ(chemin_suffixe(p, "provisoire"), fs::path(p.string() + ".provisoire"));
}

TEST(FichierEstChiffre, OnlyFilesHoldingNothingInClearAnswerTrue) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(8);
    ecrire_fichier_protege(dossier / "c", octets_de("x"), &cle);
    dossier.ecrire("clair", "bonjour tout le monde");
    dossier.ecrire("vide", "");
    dossier.ecrire("sans-saut", "TARVIK-CHIFFRE-1 suite");
    EXPECT_TRUE(fichier_est_chiffre(dossier / "absent"));
    EXPECT_TRUE(fichier_est_chiffre(dossier / "c"));
    EXPECT_FALSE(fichier_est_chiffre(dossier / "clair"));
    EXPECT_FALSE(fichier_est_chiffre(dossier / "vide"));
    EXPECT_FALSE(fichier_est_chiffre(dossier / "sans-saut"));

    // A socket exists but cannot be opened, even by root.
    const fs::path prise = dossier / "prise";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    const std::string nom = prise.string();
    ASSERT_LT(nom.size(), sizeof adresse.sun_path);
    std::copy(nom.begin(), nom.end(), adresse.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    EXPECT_FALSE(fichier_est_chiffre(prise));
    ::close(fd);
}

TEST(ChiffrerFichierEnPlace, EncryptsPlainFilesOnceAndLeavesTheRestAlone) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(9);
    const fs::path p = dossier.ecrire("radio/messages.jsonl", "{\"texte\":\"au point de ralliement\"}\n");
    EXPECT_TRUE(chiffrer_fichier_en_place(p, cle));
    EXPECT_TRUE(fichier_est_chiffre(p));
    EXPECT_FALSE(fs::exists(chemin_suffixe(p, "chiffrement")));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), "{\"texte\":\"au point de ralliement\"}\n");

    const Octets chiffre = lire_fichier(p);
    EXPECT_FALSE(chiffrer_fichier_en_place(p, cle));
    EXPECT_EQ(lire_fichier(p), chiffre);
    EXPECT_FALSE(chiffrer_fichier_en_place(dossier / "absent.jsonl", cle));
    EXPECT_FALSE(fs::exists(dossier / "absent.jsonl"));
}

// The states an interrupted run can leave behind, each finished or undone.
TEST(ChiffrerFichierEnPlace, RecoversFromEveryInterruptedState) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(10);
    const fs::path p = dossier / "transcriptions.jsonl";
    const fs::path cote = chemin_suffixe(p, "chiffrement");
    const std::string clair = "ligne 1\nligne 2\n";

    // Stopped after the side file was flushed, before the plain file was zeroed.
    dossier.ecrire("transcriptions.jsonl", clair);
    ecrire_fichier_atomique(cote, chiffrer_contenu(cle, octets_de(clair)));
    EXPECT_TRUE(chiffrer_fichier_en_place(p, cle));
    EXPECT_FALSE(fs::exists(cote));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), clair);

    // Stopped after zeroing the plain file.
    dossier.ecrire("transcriptions.jsonl", std::string(clair.size(), '\0'));
    ecrire_fichier_atomique(cote, chiffrer_contenu(cle, octets_de(clair)));
    EXPECT_TRUE(chiffrer_fichier_en_place(p, cle));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), clair);

    // Stopped after the rename's target vanished: the side file is the file.
    fs::remove(p);
    ecrire_fichier_atomique(cote, chiffrer_contenu(cle, octets_de(clair)));
    EXPECT_TRUE(chiffrer_fichier_en_place(p, cle));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), clair);

    // A complete side file beside an already encrypted file is only dropped.
    const Octets deja = lire_fichier(p);
    ecrire_fichier_atomique(cote, chiffrer_contenu(cle, octets_de("autre")));
    EXPECT_FALSE(chiffrer_fichier_en_place(p, cle));
    EXPECT_FALSE(fs::exists(cote));
    EXPECT_EQ(lire_fichier(p), deja);

    // Stopped while writing the side file: it is cut, so it goes and the plain file is encrypted.
    dossier.ecrire("transcriptions.jsonl", clair);
    Octets coupe = chiffrer_contenu(cle, octets_de(clair));
    coupe.resize(coupe.size() - 5);
    ecrire_fichier_atomique(cote, coupe);
    EXPECT_TRUE(chiffrer_fichier_en_place(p, cle));
    EXPECT_FALSE(fs::exists(cote));
    EXPECT_EQ(texte_de(*lire_fichier_protege(p, &cle)), clair);
}

TEST(ChiffrerFichierEnPlace, AFailedSideFileLeavesThePlainFileWhole) {
    DossierTemporaire dossier;
    const Cle32 cle = cle_numero(11);
    const fs::path p = dossier.ecrire("objets.jsonl", "lampe frontale\n");
    // A folder with content squats the side file's name: it can be neither read nor created.
    fs::create_directories(chemin_suffixe(p, "chiffrement") / "occupe");
    EXPECT_THROW(chiffrer_fichier_en_place(p, cle), Erreur);
    EXPECT_EQ(lire_texte(p), "lampe frontale\n");
}

}  // namespace
}  // namespace tarvik::chiffrement
