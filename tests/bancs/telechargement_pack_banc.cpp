// Downloading and installing a signed pack of four 256 MiB files (one of
// them also offered as a Zstandard copy) from nginx on the loopback, beside
// what a user would do by hand with the same files in the same run, doing
// the same work: four curl at once, the first file fetched as its Zstandard
// copy and expanded by zstd -d as it arrives, each file then checked by
// sha256sum in its own job. The
// files lie in TARVIK_BANC_TELECHARGEMENT when set, else under the
// temporary folder, and are removed at the end. Run it under
// flock /tmp/tarvik-ports.lock.
//
// Closing note, 2026-12-28, bancs preset, shared 15-core machine (load
// 12-15), taskset -c 6-9, two runs: telecharger_pack 2.14-2.45 s, the
// by-hand side 2.23-2.46 s (ratio 0.87-1.10); with its four sums one after
// the other once all was fetched, the by-hand side took 5.4 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/packs/telechargement_pack.h"
#include "tests/app/packs/serveurs_essai.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::app;

constexpr std::uint64_t taille_fichier = 256ull << 20;
constexpr int nombre_fichiers = 4;
constexpr const char* cle_publique_essai = "c733c619d22b77ba2273c44affed47ecbc9cf55e5b1befd81bd6fb99b4c551c2";

bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

std::string nom_fichier(int i) { return "donnees/banc/fichier " + std::to_string(i) + ".bin"; }

struct Banc {
    fs::path dossier;
    fs::path pack;
    fs::path racine;
    std::unique_ptr<tarvik::test::ServeurNginx> nginx;
    bool pret = false;

    Banc() {
        const char* choisi = std::getenv("TARVIK_BANC_TELECHARGEMENT");
        dossier = choisi ? fs::path(choisi) : fs::temp_directory_path() / ("tarvik-banc-pack-" + std::to_string(::getpid()));
        pack = dossier / "www/banc";
        racine = dossier / "racine";
        fs::create_directories(pack / "donnees/banc");
        nlohmann::ordered_json fichiers = nlohmann::ordered_json::array();
        std::mt19937_64 alea(88);
        for (int i = 0; i < nombre_fichiers; ++i) {
            const fs::path f = pack / nom_fichier(i);
            {
                // Pseudo-random bytes, but for the first file: words drawn at
                // random, which a Zstandard copy shrinks.
                std::ofstream sortie(f, std::ios::binary);
                std::vector<std::uint64_t> bloc((1u << 20) / sizeof(std::uint64_t));
                static const char* mots[] = {"eau ", "radio ", "carte ", "abri ", "pile ", "sac ", "nord ", "pompe "};
                for (std::uint64_t fait = 0; fait < taille_fichier; fait += 1u << 20) {
                    for (auto& v : bloc) v = alea();
                    if (i == 0) {
                        std::string texte;
                        for (std::size_t k = 0; texte.size() < (1u << 20); ++k) texte += mots[bloc[k % bloc.size()] % 8];
                        sortie.write(texte.data(), 1 << 20);
                    } else {
                        sortie.write(reinterpret_cast<const char*>(bloc.data()), static_cast<std::streamsize>(bloc.size() * 8));
                    }
                }
            }
            const fs::path empreinte = dossier / "empreinte";
            if (!executer("sha256sum '" + f.string() + "' | cut -c1-64 > '" + empreinte.string() + "'")) return;
            std::string sha;
            std::ifstream(empreinte) >> sha;
            fichiers.push_back({{"chemin", nom_fichier(i)}, {"octets", taille_fichier}, {"sha256", sha}});
        }
        const fs::path zst = pack / (nom_fichier(0) + ".zst");
        if (!executer("zstd -q -3 -T0 -o '" + zst.string() + "' '" + (pack / nom_fichier(0)).string() + "'")) return;
        std::ofstream(pack / "zst.json") << nlohmann::json{{nom_fichier(0), {{"octets", fs::file_size(zst)}, {"sha256", ""}}}}.dump();
        const nlohmann::ordered_json m = {{"format", 1}, {"nom", "Banc"}, {"version", "1"}, {"fichiers", fichiers}};
        std::ofstream(pack / std::string(nom_manifeste), std::ios::binary) << m.dump();
        if (!executer("openssl pkeyutl -sign -rawin -inkey '" TARVIK_DONNEES_TEST "/paquets/editeur-essai.pem' -in '" +
                      (pack / std::string(nom_manifeste)).string() + "' -out '" +
                      (pack / std::string(nom_signature)).string() + "'"))
            return;
        nginx = std::make_unique<tarvik::test::ServeurNginx>(dossier / "www", dossier / "nginx");
        pret = true;
    }
    ~Banc() {
        nginx.reset();
        std::error_code ignore;
        fs::remove_all(dossier, ignore);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_telecharger_pack(benchmark::State& etat) {
    Banc& b = banc();
    if (!b.pret) {
        etat.SkipWithError("pack not made");
        return;
    }
    const EditeursDeConfiance editeurs{{"Essai", *cle_depuis_hexadecimal(cle_publique_essai)}};
    Pack p;
    p.id = "banc";
    p.nom = "Banc";
    Catalogue c;
    c.adresse = b.nginx->adresse();
    c.packs = {p};
    EtatPacks packs(Chemins{b.racine, b.racine / "donnees"}, c);
    ServicesTelechargement services;
    services.editeurs = &editeurs;
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::remove_all(b.racine);
        fs::create_directories(b.racine / "donnees");
        executer("sync");
        etat.ResumeTiming();
        const Installation i = telecharger_pack(packs, "banc", "", "fr", services);
        if (i.fichiers != nombre_fichiers) etat.SkipWithError("not everything installed");
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille_fichier * nombre_fichiers));
}
BENCHMARK(BM_telecharger_pack)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_curl_zstd_sha256sum(benchmark::State& etat) {
    Banc& b = banc();
    if (!b.pret) {
        etat.SkipWithError("pack not made");
        return;
    }
    const fs::path copies = b.racine / "curl";
    // One background job a file, fetching then summing it; each job's
    // status waited for in turn (the script in double quotes for sh, its
    // variables kept for bash).
    std::string jobs, attentes = "true";
    for (int i = 0; i < nombre_fichiers; ++i) {
        const std::string copie = "'" + (copies / ("f" + std::to_string(i))).string() + "'";
        const std::string url = "'" + b.nginx->adresse() + "/banc/" + chemin_en_url(nom_fichier(i)) + (i == 0 ? ".zst'" : "'");
        const std::string recu = i == 0 ? "curl -sf " + url + " | zstd -d -q -o " + copie : "curl -sf -o " + copie + " " + url;
        jobs += "{ " + recu + " && sha256sum " + copie + " > /dev/null; } & p" + std::to_string(i) + "=\\$!; ";
        attentes += " && wait \\$p" + std::to_string(i);
    }
    const std::string commande = "bash -c \"set -o pipefail; " + jobs + attentes + "\"";
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::remove_all(b.racine);
        fs::create_directories(copies);
        executer("sync");
        etat.ResumeTiming();
        if (!executer(commande)) etat.SkipWithError("curl, zstd or sha256sum failed");
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * taille_fichier * nombre_fichiers));
}
BENCHMARK(BM_curl_zstd_sha256sum)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
