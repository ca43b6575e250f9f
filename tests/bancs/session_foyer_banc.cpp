// One household-session frame written and read back over memory, beside
// python3-cryptography's AESGCM sealing and opening the same number of bytes
// under the same key, in the same run (Python's start is not timed).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "radio/reseau/session_foyer.h"

namespace {

using namespace tarvik;
using namespace tarvik::radio;
using namespace tarvik::radio::reseau;

Cle32 cle_banc() {
    Cle32 cle;
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(i * 7);
    return cle;
}

void BM_trame_foyer(benchmark::State& etat) {
    const Cle32 cle = cle_banc();
    const TrameFoyer trame{GenreTrameFoyer::lot, Octets(static_cast<std::size_t>(etat.range(0)) - 1, 0x5A), {}};
    for (auto _ : etat) {
        SessionChiffree ecrivain{cle, cle, 0, 0, std::make_unique<FluxMemoire>()};
        ecrire_trame_foyer(ecrivain, trame);
        SessionChiffree lecteur{cle, cle, 0, 0,
                                std::make_unique<FluxMemoire>(std::move(static_cast<FluxMemoire&>(*ecrivain.flux).sortie))};
        benchmark::DoNotOptimize(lire_trame_foyer(lecteur));
    }
    etat.SetBytesProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_trame_foyer)->Arg(64 << 10)->Arg(1 << 20)->Arg(static_cast<int>(clair_max_trame_foyer))->Unit(benchmark::kMillisecond);

// The same plaintext size sealed and opened by python3-cryptography; each
// iteration's time is the one Python measured around its two calls.
void BM_python_aesgcm(benchmark::State& etat) {
    const std::string script =
        "import sys, time\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "n = int(sys.argv[1]); a = AESGCM(bytes(i * 7 % 256 for i in range(32))); clair = b'Z' * n\n"
        "for ligne in sys.stdin:\n"
        "    nonce = bytes(11) + b'\\x01'; debut = time.perf_counter()\n"
        "    a.decrypt(nonce, a.encrypt(nonce, clair, n.to_bytes(4, 'big')), n.to_bytes(4, 'big'))\n"
        "    print(time.perf_counter() - debut, flush=True)\n";
    const std::string commande = TARVIK_PYTHON " -c \"$TARVIK_BANC_SCRIPT\" " + std::to_string(etat.range(0));
    ::setenv("TARVIK_BANC_SCRIPT", script.c_str(), 1);
    // One Python for the whole run, fed a line per iteration.
    int vers_python[2], depuis_python[2];
    if (::pipe(vers_python) != 0 || ::pipe(depuis_python) != 0) {
        etat.SkipWithError("pipe");
        return;
    }
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::dup2(vers_python[0], 0);
        ::dup2(depuis_python[1], 1);
        ::close(vers_python[1]);
        ::close(depuis_python[0]);
        ::execl("/bin/sh", "sh", "-c", commande.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(vers_python[0]);
    ::close(depuis_python[1]);
    FILE* reponses = ::fdopen(depuis_python[0], "r");
    for (auto _ : etat) {
        double secondes = 0;
        if (::write(vers_python[1], "\n", 1) != 1 || std::fscanf(reponses, "%lf", &secondes) != 1) {
            etat.SkipWithError("python3-cryptography did not answer");
            break;
        }
        etat.SetIterationTime(secondes);
    }
    ::close(vers_python[1]);
    std::fclose(reponses);
    ::waitpid(enfant, nullptr, 0);
    etat.SetBytesProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_python_aesgcm)->Arg(64 << 10)->Arg(1 << 20)->Arg(static_cast<int>(clair_max_trame_foyer))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
