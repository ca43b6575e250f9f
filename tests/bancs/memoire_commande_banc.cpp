// Peak resident memory of 200 full-text queries on trente_mille_index.zim
// (scripts/archives-zim-banc; indexed once by our job into the folder
// beside it, shared with recherche_wikipedia_banc.cpp), measured two ways,
// each in a process of its own that does nothing else:
//   commande  the command chercher_texte_wikipedia posted 200 times to a
//             native core (Noyau) as the web view posts it, each answered
//             from the blocking pool, one after the other;
//   fonction  chercher_texte_zim called 200 times in the main thread.
// Neither process touches the allocator's settings first: what the command
// path sets up is part of what it is measured with.
//
//   bancs_memoire_commande            both, then their ratio (status 1 past 1.5)
//   bancs_memoire_commande commande   one of them: its VmHWM in MB
//
// Closing note: see the end of this file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/noyau/noyau.h"
#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/recherche_texte.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/zim/zim.h"
#include "tests/outils/attente.h"

namespace {

namespace fs = std::filesystem;
namespace tz = tarvik::zim;
namespace tw = tarvik::wikipedia;
using namespace tarvik::app;

const std::string NOM = "trente_mille_index.zim";
constexpr unsigned GRAINE = 65;
constexpr int REQUETES = 200;

fs::path dossier() {
    const char* d = std::getenv("TARVIK_ZIM_BANC");
    return fs::path(d ? d : TARVIK_ZIM_BANC_DEFAUT);
}
fs::path archive() { return dossier() / NOM; }
fs::path donnees() { return dossier() / "donnees-recherche"; }

// The archive installed in the data folder and indexed, once.
void preparer() {
    const fs::path installee = donnees() / "wikipedia" / NOM;
    if (!fs::exists(installee)) {
        fs::create_directories(installee.parent_path());
        fs::create_hard_link(archive(), installee);
    }
    tw::EtatWikipedia etat(donnees());
    const auto a = tw::ouvrir_archive_wikipedia(etat, NOM);
    const fs::path index = tw::chemin_index_wikipedia(donnees() / "index", a->chemin());
    if (std::holds_alternative<tw::IndexComplet>(tw::ouvrir_index_wikipedia(index, *a))) return;
    tw::SortiesIndexation sorties;
    sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
    tw::indexer_archive(etat, sorties, NOM);
}

// One or two words of 20 titles (one seed), as recherche_wikipedia_banc asks.
std::vector<std::string> requetes() {
    const tz::ArchiveZim a = tz::ouvrir_zim(archive());
    std::mt19937 hasard(GRAINE);
    std::uniform_int_distribution<std::uint32_t> tirage(0, a.liste_titres().positions() - 1);
    std::vector<std::string> v;
    while (v.size() < 20) {
        const auto mots = tw::mots_requete(tz::lire_entree_zim(a, tz::entree_par_titre(a, tirage(hasard))).titre);
        v.push_back(v.size() % 2 || mots.size() < 2 ? mots.front() : mots[0] + " " + mots[1]);
    }
    return v;
}

double pic_resident_mo() {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with("VmHWM:")) return std::stod(ligne.substr(6)) / 1024.0;
    return 0;
}

// The 200 queries one way; the number of results, or -1 on a failure.
long par_la_commande(const std::vector<std::string>& qs) {
    const std::string cle = nouvelle_cle_invocation();
    Noyau noyau(nullptr, cle);
    noyau.etats().enregistrer(std::make_shared<tw::EtatWikipedia>(donnees()));
    long resultats = 0;
    for (int i = 0; i < REQUETES; ++i) {
        auto attente = std::make_shared<outils::Attente>();
        const nlohmann::json arguments{{"fichier", NOM}, {"texte", qs[i % qs.size()]}};
        noyau.poster({cle, "interface://app/index.html", "main",
                      Appel{"chercher_texte_wikipedia", Corps::depuis_json(arguments.dump()), {}, "main",
                            Reponse(attente)}});
        attente->attendre();
        if (attente->erreur) {
            std::fprintf(stderr, "chercher_texte_wikipedia : %s\n", attente->erreur->c_str());
            return -1;
        }
        const auto texte = texte_json(*attente->resultat);
        resultats += static_cast<long>(nlohmann::json::parse(texte ? *texte : "[]").size());
    }
    return resultats;
}

long par_la_fonction(const std::vector<std::string>& qs) {
    tw::EtatWikipedia etat(donnees());
    long resultats = 0;
    for (int i = 0; i < REQUETES; ++i) resultats += static_cast<long>(tw::chercher_texte_zim(etat, NOM, qs[i % qs.size()]).size());
    return resultats;
}

// Runs this program on one way in a child process; its peak, or a negative number.
double mesurer_a_part(const char* facon) {
    int tube[2];
    if (::pipe(tube) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(tube[1], STDOUT_FILENO);
        ::close(tube[0]);
        ::execl("/proc/self/exe", "bancs_memoire_commande", facon, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(tube[1]);
    std::string sortie;
    char tampon[256];
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) sortie.append(tampon, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return -1;
    std::printf("%s", sortie.c_str());
    return std::stod(sortie.substr(sortie.rfind(' ') + 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (!fs::exists(archive())) {
        std::fprintf(stderr, "missing %s: run scripts/archives-zim-banc\n", archive().c_str());
        return 2;
    }
    if (argc == 2) {
        const std::string facon = argv[1];
        if (facon != "commande" && facon != "fonction") return 2;
        const auto qs = requetes();
        const long n = facon == "commande" ? par_la_commande(qs) : par_la_fonction(qs);
        if (n < 0) return 1;
        std::printf("%-8s %d queries, %ld results, peak MB %.1f\n", facon.c_str(), REQUETES, n, pic_resident_mo());
        return 0;
    }
    preparer();
    const double fonction = mesurer_a_part("fonction");
    const double commande = mesurer_a_part("commande");
    if (fonction <= 0 || commande <= 0) return 1;
    const double rapport = commande / fonction;
    std::printf("ratio %.2f (at most 1.5)\n", rapport);
    return rapport <= 1.5 ? 0 : 1;
}

// Closing note, 2026-12-28, bancs preset, shared 15-core machine (load
// 12-15), taskset -c 6-9 (a pool of 15 threads all the same), three runs
// each: before the pool bounded the allocator itself (only the program's
//   start-up did): fonction 77.6-80.8 MB, commande 124.3-125.8 MB, ratio
//   1.56-1.60; after: fonction 79.3-80.1 MB, commande 91.2-94.2 MB, ratio
//   1.15-1.18. With the program's settings in both processes
//   (GLIBC_TUNABLES): fonction 85.0 MB, commande 91.4 MB (1.08).
