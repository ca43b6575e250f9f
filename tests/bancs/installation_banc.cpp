// Installing an update package of one 2 GiB file in copy mode (one read
// that hashes and writes, then a flush and a rename), beside what a user
// would do by hand with the same file in the same run: cp, sha256sum of the
// copy, sync. The files lie in TARVIK_BANC_INSTALLATION when set, else
// under the temporary folder, and are removed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/mises_a_jour/installation.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::app;

// Times the installation of a signed package holding one 2 GiB file, then cp, sha256sum and sync
// on the same file. Banc's constructor makes the package in a fixed order: the file, its hash, a
// manifest that carries the hash, then the signature over the manifest. Both benchmarks share that
// package through banc(), skip themselves unless pret is set, and remove racine before each
// iteration, so that no run finds the files of the one before.
constexpr std::uint64_t taille_fichier = 2ull << 30;
// Given to installer_paquet as the key of the publisher Essai; it has to be the public half of
// editeur-essai.pem, which signs the manifest below.
constexpr const char* cle_publique_essai = "c733c619d22b77ba2273c44affed47ecbc9cf55e5b1befd81bd6fb99b4c551c2";

bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

struct Banc {
    fs::path dossier;
    fs::path paquet;
    fs::path racine;
    // Set by the last step, the signing; a failed command leaves it false.
    bool pret = false;

    Banc() {
        const char* choisi = std::getenv("TARVIK_BANC_INSTALLATION");
        dossier = choisi ? fs::path(choisi) : fs::temp_directory_path() / ("tarvik-banc-installation-" + std::to_string(::getpid()));
        paquet = dossier / "paquet";
        racine = dossier / "racine";
        fs::create_directories(paquet / "donnees/modeles");
        const fs::path fichier = paquet / "donnees/modeles/gros.gguf";
        {
            // Pseudo-random bytes: nothing in the path may shortcut zeros.
            std::ofstream f(fichier, std::ios::binary);
            // The fixed seed gives the same bytes on each run. One block is 131,072 words of 8
            // bytes, or 1 MiB, so 2,048 blocks make the file.
            std::mt19937_64 alea(85);
            std::vector<std::uint64_t> bloc((1u << 20) / sizeof(std::uint64_t));
            for (std::uint64_t fait = 0; fait < taille_fichier; fait += 1u << 20) {
                for (auto& v : bloc) v = alea();
                f.write(reinterpret_cast<const char*>(bloc.data()), static_cast<std::streamsize>(bloc.size() * 8));
            }
        }
        const fs::path empreinte = dossier / "empreinte";
        if (!executer("sha256sum '" + fichier.string() + "' | cut -c1-64 > '" + empreinte.string() + "'")) return;
        std::string sha;
        std::ifstream(empreinte) >> sha;
        const nlohmann::ordered_json m = {
            {"format", 1}, {"nom", "Banc"}, {"version", "1"},
            {"fichiers", {{{"chemin", "donnees/modeles/gros.gguf"}, {"octets", taille_fichier}, {"sha256", sha}}}}};
        // The temporary stream closes at the end of this statement, so openssl reads the complete
        // manifest. The signature covers these exact bytes: the manifest must not be rewritten
        // after it.
        std::ofstream(paquet / std::string(nom_manifeste), std::ios::binary) << m.dump();
        pret = executer("openssl pkeyutl -sign -rawin -inkey '" TARVIK_DONNEES_TEST "/paquets/editeur-essai.pem' -in '" +
                        (paquet / std::string(nom_manifeste)).string() + "' -out '" +
                        (paquet / std::string(nom_signature)).string() + "'");
    }
    ~Banc() {
        std::error_code ignore;
        fs::remove_all(dossier, ignore);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_installer_paquet_copie(benchmark::State& etat) {
    Banc& b = banc();
    if (!b.pret) {
        etat.SkipWithError("package not made");
        return;
    }
    const EditeursDeConfiance editeurs{{"Essai", *cle_depuis_hexadecimal(cle_publique_essai)}};
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::remove_all(b.racine);
        // Flushes what the removal and the previous run left pending, outside the timing, so that
        // the next measure does not pay for it.
        executer("sync");
        etat.ResumeTiming();
        const Installation i = installer_paquet({b.racine, b.racine / "donnees"}, b.paquet, {}, editeurs,
                                                ModeInstallation::copie);
        if (i.fichiers != 1) etat.SkipWithError("nothing installed");
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille_fichier));
}
// Real time, because CPU time would leave out the waits on the disk and, in the cp benchmark, the
// work of the child processes.
BENCHMARK(BM_installer_paquet_copie)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_cp_sha256sum_sync(benchmark::State& etat) {
    Banc& b = banc();
    if (!b.pret) {
        etat.SkipWithError("package not made");
        return;
    }
    const fs::path copie = b.racine / "donnees/modeles/gros.gguf";
    const std::string commande = "cp '" + (b.paquet / "donnees/modeles/gros.gguf").string() + "' '" + copie.string() +
                                 "' && sha256sum '" + copie.string() + "' > /dev/null && sync";
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::remove_all(b.racine);
        // cp does not create missing parent folders, and racine has just been removed.
        fs::create_directories(copie.parent_path());
        executer("sync");
        etat.ResumeTiming();
        if (!executer(commande)) etat.SkipWithError("cp, sha256sum or sync failed");
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille_fichier));
}
BENCHMARK(BM_cp_sha256sum_sync)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
