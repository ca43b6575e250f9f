// A file received from another terminal over loopback the whole way
// (served by the transfer server, received by the download thread, its
// SHA-256 checked, placed among the received files), beside socat copying
// the same file over TCP on loopback into a file and sha256sum checking it.
// Same run, one file of TARVIK_BANC_TRANSFERT_OCTETS bytes (1 GiB by
// default) written under the temporary folder and removed at the end.
//
// Goal: at least half socat's rate. Run it with
//   build/bancs/tests/bancs/bancs_app --benchmark_filter='reception|socat_sha256sum'
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/partage/telechargement.h"
#include "radio/reseau/transfert.h"
#include "tests/bancs/fichier_banc.h"
#include "tests/kit/ports.h"

namespace {

using namespace tarvik;
using namespace tarvik::app;
using namespace tarvik::radio::reseau;
namespace fs = std::filesystem;

struct FichierBanc : bancs::FichierBanc {
    std::string sha256;
    FichierBanc() : bancs::FichierBanc("tarvik-banc-reception-", "offert.bin", 11), sha256(empreinte_fichier(chemin)) {}
};

FichierBanc& fichier() {
    static FichierBanc f;
    return f;
}

void BM_reception_transfert(benchmark::State& etat) {
    const FichierBanc& f = fichier();
    const std::uint64_t taille = fs::file_size(f.chemin);
    Octets cle(32);
    for (std::size_t i = 0; i < cle.size(); ++i) cle[i] = static_cast<std::uint8_t>(i * 5 + 1);
    auto contexte = std::make_shared<ContexteServeurTransfert>();
    contexte->cle_groupe = OctetsSecrets(cle);
    contexte->groupe = identifiant_groupe_wifi(cle);
    contexte->noeud = 77;
    contexte->gestionnaire = std::make_shared<bancs::GestionnaireFichierBanc>(f.chemin);
    EcouteTcp ecoute = ecouter_transferts(*AdresseSocket::lire("127.0.0.1:0"), contexte);

    const fs::path racine = f.dossier / "racine";
    fs::create_directories(racine / "donnees");
    auto partage = charger_etat_partage(Chemins{racine, racine / "donnees"});
    for (auto _ : etat) {
        radio::Transfert t;
        t.id = "0000004d-banc";
        t.source = 77;
        t.genre = "fichier";
        t.offre = "banc";
        t.nom = "recu.bin";
        t.octets = taille;
        t.sha256 = f.sha256;
        t.etat = "en-cours";
        {
            std::lock_guard v(partage->verrou);
            partage->transferts = {t};
            partage->transfert_en_cours = t.id;
        }
        TacheTelechargement tache;
        tache.id = t.id;
        tache.terminaux.push_back({"BANC", ecoute.adresse(), 77});
        tache.cle_groupe = OctetsSecrets(cle);
        tache.noeud = 5;
        tache.arret = std::make_shared<std::atomic<bool>>(false);
        tache.etat = partage;
        telecharger_transfert(std::move(tache));
        const radio::Transfert fin = trouver_transfert(*partage, t.id);
        if (fin.etat != "termine") {
            etat.SkipWithError(fin.erreur.value_or("not finished").c_str());
            break;
        }
        etat.PauseTiming();
        fs::remove(*fin.chemin);
        etat.ResumeTiming();
    }
    arreter_ecoute_tcp(ecoute);
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_reception_transfert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);


// socat listening on a free loopback port and writing a file, a second
// socat sending it the offered file, then sha256sum on what arrived: from
// the sender's start to the digest's end.
void BM_socat_sha256sum(benchmark::State& etat) {
    const FichierBanc& f = fichier();
    const std::uint64_t taille = fs::file_size(f.chemin);
    const fs::path recu = f.dossier / "socat.bin";
    for (auto _ : etat) {
        const std::string port = std::to_string(test::port_libre());
        const pid_t ecoute = ::fork();
        if (ecoute == 0) {
            ::execlp("socat", "socat", "-u", ("TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr").c_str(),
                     ("CREATE:" + recu.string()).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto debut = std::chrono::steady_clock::now();
        const int envoi = bancs::lancer("socat -u OPEN:'" + f.chemin.string() + "' TCP:127.0.0.1:" + port);
        int statut = 0;
        ::waitpid(ecoute, &statut, 0);
        FILE* p = ::popen(("sha256sum '" + recu.string() + "'").c_str(), "r");
        char somme[65] = {};
        const bool lu = p && std::fread(somme, 1, 64, p) == 64;
        if (p) ::pclose(p);
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
        std::error_code ec;
        fs::remove(recu, ec);
        if (envoi != 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0 || !lu || f.sha256 != somme) {
            etat.SkipWithError("socat or sha256sum failed");
            break;
        }
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_socat_sha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

// Closing note, 1 GiB, bancs preset, shared 15-core machine (load about 8),
// taskset -c 3-5, two runs in a row: reception 4,165 and 3,673 ms (one
// fsync of the whole file and the SHA-256 pass included), socat then
// sha256sum 6,379 and 6,372 ms (socat does not flush to the disk, coreutils'
// SHA-256 does not use the CPU's SHA extensions): 1.53 and 1.73 times socat's
// rate (goal: at least 0.5).
