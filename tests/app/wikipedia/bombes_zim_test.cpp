// Hostile archives against the memory they may take: clusters that decode
// to 512 MiB of one letter (Zstandard and XZ) and a sparse file whose
// Description is 512 MiB (tests/app/wikipedia/fabrique_bombes.py), read by
// the book list, the status, the article command and the assistant's
// opening of its archives. Each is measured against the same step on a data
// root without archives: the sanitizer build's own memory is the same in both.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "moteur/assistant/moteur_assistant.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using tarvik::test::guillemets;

// What a step may take beyond the same step without the archive.
constexpr long SURCOUT_MAX_KIO = 64 * 1024;

class BombesZim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dossier_ = new tarvik::test::DossierTemporaire;
        fs::create_directories(*dossier_ / "vide/donnees/wikipedia");
        const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "app/wikipedia/fabrique_bombes.py";
        const auto r = tarvik::test::lancer(tarvik::test::programme_python() + " " + guillemets(script.string()) + " " +
                                    guillemets(dossier_->chemin().string()) + " 2>&1");
        ASSERT_EQ(r.code, 0) << r.texte;
    }
    static void TearDownTestSuite() { delete dossier_; }

    // The peak resident memory (KiB) of tarvik-commande running one command
    // on a data root, and its answer.
    static std::pair<long, std::string> pic_commande(const std::string& racine, const std::string& commande) {
        const fs::path mesure = *dossier_ / "pic";
        const auto r = tarvik::test::lancer("/usr/bin/time -o " + guillemets(mesure.string()) + " -f %M " +
                                    tarvik::test::programme_commande() + " --racine " +
                                    guillemets((*dossier_ / racine).string()) + " " + commande + " 2>/dev/null");
        // The last line (a failed command's status comes before).
        std::ifstream f(mesure);
        std::string ligne, derniere;
        while (std::getline(f, ligne))
            if (!ligne.empty()) derniere = ligne;
        return {derniere.empty() ? -1 : std::stol(derniere), r.texte};
    }

    // The growth of resident memory (KiB) of a child process running
    // `etape`, from its start to its peak.
    static long surcout_enfant(const std::function<void()>& etape) {
        int tube[2];
        if (::pipe(tube) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(tube[0]);
            // Peak set back to what the child holds now.
            std::ofstream("/proc/self/clear_refs") << "5";
            const auto lire = [](const std::string& cle) {
                std::ifstream statut("/proc/self/status");
                for (std::string l; std::getline(statut, l);)
                    if (l.starts_with(cle)) return std::stol(l.substr(cle.size()));
                return -1L;
            };
            const long depart = lire("VmRSS:");
            try {
                etape();
            } catch (...) {
            }
            const long pic = lire("VmHWM:") - depart;
            (void)!::write(tube[1], &pic, sizeof pic);
            ::_exit(0);
        }
        ::close(tube[1]);
        long pic = -1;
        if (::read(tube[0], &pic, sizeof pic) != sizeof pic) pic = -1;
        ::close(tube[0]);
        ::waitpid(pid, nullptr, 0);
        return pic;
    }

    static tarvik::test::DossierTemporaire* dossier_;
};
tarvik::test::DossierTemporaire* BombesZim::dossier_ = nullptr;

TEST_F(BombesZim, LesCommandesRepondentSansPrendreLaMemoire) {
    const std::map<std::string, std::string> commandes = {
        {"livres", "livres_wikipedia '{}'"},
        {"statut", "statut '{}'"},
        {"article", R"(article_wikipedia '{"fichier":"F","chemin":"Bombe"}')"},
        {"gros", R"(article_wikipedia '{"fichier":"F","chemin":"Gros"}')"},
    };
    std::map<std::string, long> reference;
    for (const auto& [nom, commande] : commandes) reference[nom] = pic_commande("vide", commande).first;
    for (const std::string archive : {"bombe_zstd", "bombe_xz", "creuse"}) {
        for (auto [nom, commande] : commandes) {
            if (const auto p = commande.find("\"F\""); p != std::string::npos)
                commande.replace(p, 3, "\"" + archive + ".zim\"");
            const auto [kio, reponse] = pic_commande(archive, commande);
            ASSERT_GT(kio, 0) << archive << " " << nom;
            EXPECT_LT(kio - reference[nom], SURCOUT_MAX_KIO) << archive << " " << nom << ": " << kio << " KiB";
            if (nom == "gros" && archive != "creuse") {
                EXPECT_EQ(reponse, "« C/Gros » : contenu de 536870904 octets, plus que 8388608\n") << archive;
            }
        }
    }
}

TEST_F(BombesZim, LAssistantOuvreSesArchivesSansPrendreLaMemoire) {
    const long reference = surcout_enfant([] { (void)assistant::ouvrir_wikipedias_assistant(*dossier_ / "vide/donnees"); });
    for (const std::string archive : {"bombe_zstd", "bombe_xz", "creuse"}) {
        const long kio =
            surcout_enfant([&] { (void)assistant::ouvrir_wikipedias_assistant(*dossier_ / (archive + "/donnees")); });
        ASSERT_GE(kio, 0) << archive;
        EXPECT_LT(kio - reference, SURCOUT_MAX_KIO) << archive << ": " << kio << " KiB";
    }
}

}  // namespace
}  // namespace tarvik::app
