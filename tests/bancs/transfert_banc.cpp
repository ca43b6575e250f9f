// A file served and received over loopback through the transfer protocol,
// beside a plain socat copy of the same file over loopback and the AES-256-GCM
// rate `openssl speed -evp aes-256-gcm` measures on 64 KiB blocks; and the
// file fingerprint beside sha256sum on the same file. All in one run, on one
// file of TARVIK_BANC_TRANSFERT_OCTETS bytes (1 GiB by default) written to a
// temporary folder and removed at the end.
//
// Goals: the protocol within twice socat's time, the fingerprint no slower
// than sha256sum; figures in the closing note. Run it with
//   build/bancs/tests/bancs/bancs_radio --benchmark_filter='transfert|socat|openssl|empreinte|sha256sum'
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "radio/reseau/transfert.h"
#include "tests/bancs/fichier_banc.h"
#include "tests/kit/ports.h"

namespace {

using namespace tarvik;
using namespace tarvik::radio;
using namespace tarvik::radio::reseau;
namespace fs = std::filesystem;

// The one file of the run, made on first use and removed at exit.
const fs::path& fichier() {
    static bancs::FichierBanc f("tarvik-banc-transfert-", "pack.bin", 7);
    return f.chemin;
}

// One whole-file fetch: handshake, Lire from 0, Debut, Donnees… Fin.
std::uint64_t recevoir_fichier(const AdresseSocket& adresse, std::span<const std::uint8_t> cle,
                               const IdentifiantGroupe& groupe) {
    Socket s = connecter_tcp(adresse, delai_connexion);
    preparer_session_tcp(s.fd(), delai_transfert);
    auto flux = std::make_unique<FluxSocket>(std::move(s));
    const BonjourTransfert envoye = ecrire_bonjour_transfert(groupe, octets_aleatoires(), 1);
    flux->ecrire(envoye);
    BonjourTransfert recu{};
    if (!lire_exactement(*flux, recu)) throw Erreur("pas de bonjour");
    ClesTransfert cles = deriver_cle_transfert(cle, envoye, recu);
    SessionChiffree session{std::move(cles.demandeur), std::move(cles.serveur), 0, 0, std::move(flux)};
    ecrire_bloc_chiffre(session, encoder_trame_transfert(trame::Lire{"pack", "pack.bin", 0}));
    if (!std::holds_alternative<trame::Debut>(recevoir_trame_transfert(session))) throw Erreur("Debut attendu");
    std::uint64_t recus = 0;
    for (;;) {
        const TrameTransfert t = recevoir_trame_transfert(session);
        if (const auto* d = std::get_if<trame::Donnees>(&t)) {
            recus += d->octets.size();
        } else if (std::holds_alternative<trame::Fin>(t)) {
            return recus;
        } else {
            throw Erreur("réponse inattendue : " + forme_debug(t));
        }
    }
}

// The same file kept encrypted at rest, as offered files are under the data
// folder's key: made once from the plain one, removed with its folder.
const Cle32& cle_dossier() {
    static const Cle32 cle = [] {
        Cle32 c;
        for (std::size_t i = 0; i < c.taille; ++i) c.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return c;
    }();
    return cle;
}
const fs::path& fichier_chiffre() {
    static const fs::path chemin = [] {
        const fs::path c = fichier().parent_path() / "pack.chiffre";
        const int fd = ::open(fichier().c_str(), O_RDONLY | O_CLOEXEC);
        const auto taille = fs::file_size(fichier());
        void* carte = ::mmap(nullptr, taille, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (carte == MAP_FAILED) std::abort();
        chiffrement::ecrire_fichier_chiffre_direct(
            c, cle_dossier(), std::span(static_cast<const std::uint8_t*>(carte), taille));
        ::munmap(carte, taille);
        return c;
    }();
    return chemin;
}

void transfert_protocole(benchmark::State& etat, bool chiffre) {
    const std::uint64_t taille = fs::file_size(fichier());
    auto contexte = std::make_shared<ContexteServeurTransfert>();
    Octets cle(32);
    for (std::size_t i = 0; i < cle.size(); ++i) cle[i] = static_cast<std::uint8_t>(i * 3);
    contexte->cle_groupe = OctetsSecrets(cle);
    contexte->groupe = identifiant_groupe_wifi(cle);
    auto gestionnaire = std::make_shared<bancs::GestionnaireFichierBanc>(chiffre ? fichier_chiffre() : fichier());
    if (chiffre) gestionnaire->cle = cle_dossier();
    contexte->gestionnaire = gestionnaire;
    EcouteTcp ecoute = ecouter_transferts(*AdresseSocket::lire("127.0.0.1:0"), contexte);
    for (auto _ : etat) {
        try {
            if (recevoir_fichier(ecoute.adresse(), cle, contexte->groupe) != taille) etat.SkipWithError("short file");
        } catch (const Erreur& e) {
            etat.SkipWithError(e.what());
            break;
        }
    }
    arreter_ecoute_tcp(ecoute);
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
void BM_transfert_protocole(benchmark::State& etat) { transfert_protocole(etat, false); }
BENCHMARK(BM_transfert_protocole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Served decrypted from the encrypted copy: goal, at least half socat's rate.
void BM_transfert_protocole_chiffre(benchmark::State& etat) { transfert_protocole(etat, true); }
BENCHMARK(BM_transfert_protocole_chiffre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);


// socat listening on a free loopback port and writing to /dev/null, and a
// second socat sending it the file; the time from the sender's start to
// the listener's end.
void BM_socat(benchmark::State& etat) {
    const std::uint64_t taille = fs::file_size(fichier());
    for (auto _ : etat) {
        const std::string port = std::to_string(test::port_libre());
        const pid_t ecoute = ::fork();
        if (ecoute == 0) {
            ::execlp("socat", "socat", "-u", ("TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr").c_str(),
                     "OPEN:/dev/null", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto debut = std::chrono::steady_clock::now();
        const int envoi = bancs::lancer("socat -u OPEN:'" + fichier().string() + "' TCP:127.0.0.1:" + port);
        int statut = 0;
        ::waitpid(ecoute, &statut, 0);
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
        if (envoi != 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            etat.SkipWithError("socat failed");
            break;
        }
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_socat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// openssl's AES-256-GCM rate on 64 KiB blocks, as the time it would take
// to seal the file once.
void BM_openssl_speed_aes_256_gcm(benchmark::State& etat) {
    const std::uint64_t taille = fs::file_size(fichier());
    for (auto _ : etat) {
        FILE* p = ::popen("openssl speed -evp aes-256-gcm -bytes 65536 -seconds 2 -mr 2>/dev/null", "r");
        char ligne[256];
        double octets_par_seconde = 0;
        while (p && std::fgets(ligne, sizeof ligne, p)) {
            // "+F:<n>:AES-256-GCM:<bytes per second>"
            const std::string l(ligne);
            if (l.rfind("+F:", 0) == 0) octets_par_seconde = std::atof(l.substr(l.rfind(':') + 1).c_str());
        }
        if (p) ::pclose(p);
        if (octets_par_seconde <= 0) {
            etat.SkipWithError("openssl speed gave no rate");
            break;
        }
        etat.SetIterationTime(static_cast<double>(taille) / octets_par_seconde);
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_openssl_speed_aes_256_gcm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_empreinte_fichier(benchmark::State& etat) {
    const std::uint64_t taille = fs::file_size(fichier());
    for (auto _ : etat) benchmark::DoNotOptimize(empreinte_fichier(fichier()));
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_empreinte_fichier)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_sha256sum(benchmark::State& etat) {
    const std::uint64_t taille = fs::file_size(fichier());
    const std::string commande = "sha256sum '" + fichier().string() + "' > /dev/null";
    for (auto _ : etat) {
        if (bancs::lancer(commande) != 0) {
            etat.SkipWithError("sha256sum failed");
            break;
        }
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille));
}
BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// Closing note, 1 GiB, one run on the development VM (4 cores given,
// load average about 13 from other builds; OpenSSL 3.0.19, socat 1.7.4.4):
//   protocol 889 ms, socat 680 ms: 1.31 times socat (goal: at most 2);
//   openssl speed's AES-256-GCM rate on 64 KiB blocks seals 1 GiB in
//   739 ms: sealing on the server and opening on the requester run side by
//   side, so the protocol costs 1.2 times one sealing pass;
//   empreinte_fichier 1,167 ms, sha256sum 3,428 ms: 0.34 times sha256sum
//   (goal: at most 1; OpenSSL's SHA-256 uses the CPU's SHA extensions,
//   coreutils' does not).
// Offered files kept encrypted at rest, 256 MiB, one run on the same VM
// (load average 14 to 17): served plain 420 ms (609 MB/s), served
// decrypted from the encrypted copy 334 ms (766 MB/s), socat 537 ms
// (477 MB/s): the encrypted case at 1.6 times socat's rate (goal: at least
// 0.5). The counter-mode pass over each piece costs less than the noise of
// the run.
