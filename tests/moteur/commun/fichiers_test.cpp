#include "moteur/commun/fichiers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik {
namespace {

using test::DossierTemporaire;
using test::lire_texte;

mode_t mode_de(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(EcrireFichierAtomique, PersonalFilesAre0600EvenOverALeftoverTemporary) {
    DossierTemporaire dossier;
    const fs::path cible = dossier / "sous/dossier/verrou.json";
    // A temporary left by an earlier run, with a wide mode.
    fs::create_directories(cible.parent_path());
    dossier.ecrire("sous/dossier/verrou.json.provisoire", "ancien");
    ::chmod(chemin_provisoire(cible).c_str(), 0644);

    ecrire_fichier_protege(cible, octets_de("{\"erreurs\":0}"));
    EXPECT_EQ(lire_texte(cible), "{\"erreurs\":0}");
    EXPECT_EQ(mode_de(cible), 0600u);
    EXPECT_FALSE(fs::exists(chemin_provisoire(cible)));

    ecrire_fichier_atomique(dossier / "appareil.json", octets_de("{}"), ModeFichier::par_defaut);
    const mode_t masque = ::umask(0);
    ::umask(masque);
    EXPECT_EQ(mode_de(dossier / "appareil.json"), 0666u & ~masque);
}

// Whoever opened a leftover temporary while it was readable, or linked it
// elsewhere, must not get the next content through it.
TEST(EcrireFichierAtomique, ALeftoverTemporaryIsNeverWrittenInto) {
    DossierTemporaire dossier;
    const fs::path cible = dossier / "parametres.json";
    const fs::path reste = dossier.ecrire("parametres.json.provisoire", "ancien");
    ::chmod(reste.c_str(), 0644);
    fs::create_hard_link(reste, dossier / "autre-lien");
    const int lecteur = ::open(reste.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lecteur, 0);

    ecrire_fichier_protege(cible, octets_de("{\"secret\":1}"));
    char lu[32] = {};
    const ssize_t n = ::pread(lecteur, lu, sizeof lu, 0);
    ::close(lecteur);
    EXPECT_EQ(std::string(lu, n > 0 ? static_cast<std::size_t>(n) : 0), "ancien");
    EXPECT_EQ(lire_texte(dossier / "autre-lien"), "ancien");
    EXPECT_EQ(lire_texte(cible), "{\"secret\":1}");
    EXPECT_EQ(mode_de(cible), 0600u);
}

// mkstemp's 0600 holds whatever the umask: nobody else may read an export being written.
TEST(DeposerFichierNouveau, TheTemporaryIsTheUsersAloneWhileItIsWritten) {
    DossierTemporaire dossier;
    const mode_t ancien = ::umask(0);
    std::vector<mode_t> modes;
    const fs::path chemin = deposer_fichier_nouveau(
        dossier.chemin(),
        [&](unsigned rang) {
            // Asked again once the bytes are in the temporary, before it takes the name.
            for (const auto& e : fs::directory_iterator(dossier.chemin()))
                if (e.path().filename().string().starts_with("inventaire.csv.provisoire-")) modes.push_back(mode_de(e.path()));
            return "inventaire" + (rang > 1 ? "-" + std::to_string(rang) : std::string()) + ".csv";
        },
        octets_de("Riz;4;kg\n"));
    ::umask(ancien);
    ASSERT_FALSE(modes.empty());
    for (const mode_t m : modes) EXPECT_EQ(m, 0600u);
    EXPECT_EQ(mode_de(chemin), 0600u);
}

TEST(EcrireFichierAtomique, FailureNamesThePathAndLeavesNoTemporary) {
    DossierTemporaire dossier;
    const fs::path obstacle = dossier.ecrire("fichier", "x");
    try {
        ecrire_fichier_protege(obstacle / "dessous.json", octets_de("{}"));
        FAIL() << "writing under a regular file must fail";
    } catch (const Erreur& e) {
        EXPECT_NE(std::string(e.what()).find(obstacle.string()), std::string::npos) << e.what();
    }
    // A rename onto a folder fails after the temporary was written: it must go.
    fs::create_directories(dossier / "est-un-dossier/plein");
    EXPECT_THROW(ecrire_fichier_protege(dossier / "est-un-dossier", octets_de("{}")), Erreur);
    EXPECT_FALSE(fs::exists(dossier / "est-un-dossier.provisoire"));
    EXPECT_TRUE(fs::is_directory(dossier / "est-un-dossier/plein"));
}

// A writer killed at any moment leaves the old file or the new one, whole.
TEST(EcrireFichierAtomique, KilledWriterNeverLeavesAHalfFile) {
    DossierTemporaire dossier;
    const fs::path cible = dossier / "coffre.json";
    const std::string ancien(4 << 20, 'A');
    const std::string nouveau(4 << 20, 'B');
    ecrire_fichier_protege(cible, octets_de(ancien));

    for (int essai = 0; essai < 6; ++essai) {
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            for (;;) {
                ecrire_fichier_protege(cible, octets_de(nouveau));
                ecrire_fichier_protege(cible, octets_de(ancien));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + essai * 7));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        const std::string lu = lire_texte(cible);
        EXPECT_TRUE(lu == ancien || lu == nouveau) << "size " << lu.size() << " after kill " << essai;
    }
}

TEST(LireFichier, MissingFileIsNothingOrAnErrorNamingThePath) {
    DossierTemporaire dossier;
    EXPECT_FALSE(lire_fichier_si_present(dossier / "absent.json"));
    try {
        lire_fichier(dossier / "absent.json");
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()).rfind("lecture de ", 0), 0u) << e.what();
    }
    dossier.ecrire("present", std::string("a\0b", 3));
    EXPECT_EQ(lire_fichier(dossier / "present"), (Octets{'a', 0, 'b'}));
}

// A FIFO or a device where a file is expected is damage: read at once as
// a refusal, neither waited on for ever nor read without end.
TEST(LireFichier, OnlyRegularFilesWithinTheCapAreRead) {
    DossierTemporaire dossier;
    test::creer_fifo(dossier / "fifo.json");
    fs::create_symlink("/dev/zero", dossier / "zero.json");
    fs::create_directory(dossier / "dossier.json");
    dossier.ecrire("juste.json", std::string(16, 'a'));
    dossier.ecrire("gros.json", std::string(17, 'a'));
    struct Cas {
        const char* nom;
        std::uint64_t taille_max;
        const char* refus;  // part of the error, or null when the file is read
    };
    const Cas cas[] = {
        {"fifo.json", taille_illimitee, "lecture de "},
        {"fifo.json", taille_max_reglages, "ce n'est pas un fichier ordinaire"},
        {"zero.json", taille_illimitee, "ce n'est pas un fichier ordinaire"},
        {"zero.json", taille_max_reglages, "ce n'est pas un fichier ordinaire"},
        {"dossier.json", taille_max_reglages, "lecture de "},
        {"juste.json", 16, nullptr},
        {"gros.json", 16, "fichier de plus de 16 octets"},
        {"gros.json", taille_illimitee, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " within " + std::to_string(c.taille_max));
        // 0: refused as expected, 1: read whole, 2: another refusal.
        const auto statut = test::dans_un_enfant(
            [&] {
                try {
                    const auto lu = lire_fichier_si_present(dossier / c.nom, c.taille_max);
                    return lu && lu->size() == fs::file_size(dossier / c.nom) ? 1 : 3;
                } catch (const Erreur& e) {
                    const std::string texte = e.what();
                    return texte.rfind("lecture de " + (dossier / c.nom).string() + ": ", 0) == 0 &&
                                   texte.find(c.refus ? c.refus : "") != std::string::npos
                               ? 0
                               : 2;
                }
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(statut) << "the read never ended";
        EXPECT_EQ(*statut, c.refus ? 0 : 1);
    }
}

TEST(LireFichier, TheCheckSeesTheOpenedFileAndCanRefuseIt) {
    DossierTemporaire dossier;
    dossier.ecrire("vrai.json", "{\"a\": 1}");
    fs::create_symlink(dossier / "vrai.json", dossier / "lien.json");
    off_t taille = -1;
    const auto noter = [&](const struct stat& info) { taille = info.st_size; };
    const Octets lu = lire_fichier_controle(dossier / "lien.json", noter);
    EXPECT_EQ(std::string(lu.begin(), lu.end()), "{\"a\": 1}");
    EXPECT_EQ(taille, 8) << "the link's target, not the link";
    try {
        lire_fichier_controle(dossier / "lien.json", [](const struct stat&) { throw Erreur("refusé"); });
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "refusé");
    }
    try {
        lire_fichier_controle(dossier / "absent.json", noter, "lecture du profil");
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()).rfind("lecture du profil: ", 0), 0u) << e.what();
    }
}

TEST(EffacerFichierSur, ZeroesTheBytesBeforeUnlinking) {
    DossierTemporaire dossier;
    const std::string contenu(200 * 1024 + 17, 'S');  // several 64 KiB blocks and a tail
    const fs::path p = dossier.ecrire("papiers/passeport.jpg", contenu);
    const int fd = ::open(p.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    effacer_fichier_sur(p);
    EXPECT_FALSE(fs::exists(p));
    std::string relu(contenu.size(), 'x');
    ASSERT_EQ(::pread(fd, relu.data(), relu.size(), 0), static_cast<ssize_t>(relu.size()));
    ::close(fd);
    EXPECT_EQ(relu, std::string(contenu.size(), '\0'));
}

TEST(EffacerFichierSur, LinksLargeFilesAndMissingPaths) {
    DossierTemporaire dossier;
    const fs::path cible = dossier.ecrire("cible.txt", "garde-moi");
    fs::create_symlink(cible, dossier / "lien");
    effacer_fichier_sur(dossier / "lien");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dossier / "lien")));
    EXPECT_EQ(lire_texte(cible), "garde-moi");

    // Above 64 MiB the file is removed without the overwrite (a sparse file keeps this cheap).
    const fs::path gros = dossier / "gros.bin";
    const int fd = ::open(gros.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "Z", 1, 0), 1);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(taille_max_effacement_sur + 1)), 0);
    effacer_fichier_sur(gros);
    char premier = 0;
    ASSERT_EQ(::pread(fd, &premier, 1, 0), 1);
    ::close(fd);
    EXPECT_EQ(premier, 'Z');
    EXPECT_FALSE(fs::exists(gros));

    EXPECT_NO_THROW(effacer_fichier_sur(dossier / "jamais-cree"));
}

TEST(EffacerFichierSur, AFolderIsRefusedAndKept) {
    DossierTemporaire dossier;
    fs::create_directories(dossier / "vide");
    try {
        effacer_fichier_sur(dossier / "vide");
        FAIL() << "a folder must not be taken away";
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()).rfind("suppression de " + (dossier / "vide").string(), 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(dossier / "vide"));
    EXPECT_NO_THROW(supprimer_fichier(dossier / "absent"));
}

TEST(EcraserDeZeros, ZeroesInPlaceAndReportsFailures) {
    DossierTemporaire dossier;
    const fs::path p = dossier.ecrire("f", std::string(70000, 'k'));
    ecraser_de_zeros(p);
    EXPECT_EQ(lire_texte(p), std::string(70000, '\0'));
    EXPECT_THROW(ecraser_de_zeros(dossier / "absent"), Erreur);
}

TEST(LireFichierProtege, WithoutAKeyAnEncryptedFileIsRefusedNotHandedOut) {
    DossierTemporaire dossier;
    const fs::path chiffre = dossier.ecrire("c.json", std::string(entete_fichier_chiffre) + std::string(40, 'x'));
    try {
        lire_fichier_protege(chiffre);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()), chiffre.string() + " est chiffré et la clé n'est pas ouverte.");
    }
    // The header without its line feed is plain text.
    const fs::path clair = dossier.ecrire("p.txt", "TARVIK-CHIFFRE-1 et la suite du texte");
    EXPECT_EQ(lire_fichier_protege(clair).size(), 37u);
}

TEST(OctetsLibres, MissingPathsAskTheirNearestExistingFolder) {
    DossierTemporaire dossier;
    struct statvfs info {};
    ASSERT_EQ(::statvfs(dossier.chemin().c_str(), &info), 0);
    const double attendu = static_cast<double>(info.f_bavail) * info.f_frsize;

    auto ici = octets_libres(dossier.chemin());
    auto plus_bas = octets_libres(dossier / "pas/encore/cree/pack.zst");
    ASSERT_TRUE(ici && plus_bas);
    // Other processes write meanwhile; the volume is the same.
    EXPECT_NEAR(static_cast<double>(*ici), attendu, 64.0 * 1024 * 1024);
    EXPECT_NEAR(static_cast<double>(*plus_bas), attendu, 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace tarvik
