// Fuzz target of the indexing job: any bytes, installed as an archive, go
// through the whole job (listing, clusters, blobs, text, SQLite writes) and
// the state read; the job may refuse the file but must leave a readable
// state and an empty running-job slot.
//
// Seeds in corpus/index_wikipedia: small archives written by libzim's own
// writer (python3-libzim, tests/moteur/wikipedia/ecrire_index_libzim.py).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/wikipedia/index_wikipedia.h"

namespace fs = std::filesystem;

// A folder in memory when the system has one: a run writes an index there,
// and thousands of runs a second must not wear a disk or wait on it.
fs::path dossier_de_travail() {
    std::error_code ec;
    const fs::path memoire = "/dev/shm";
    const fs::path base = fs::is_directory(memoire, ec) ? memoire : fs::temp_directory_path();
    return base / ("fuzz-index-" + std::to_string(::getpid()));
}

// Removes the run's folder however the run ends.
struct Nettoyage {
    const fs::path& dossier;
    ~Nettoyage() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::wikipedia;
    static const fs::path donnees = dossier_de_travail();
    fs::remove_all(donnees);
    const Nettoyage nettoyage{donnees};
    fs::create_directories(donnees / "wikipedia");
    std::ofstream(donnees / "wikipedia/a.zim", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    EtatWikipedia etat(donnees);
    SortiesIndexation sorties;
    sorties.intervalle_points = 0.0;
    sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
    try {
        indexer_archive(etat, sorties, "a.zim");
    } catch (const tarvik::Erreur&) {
    }
    if (etat.en_cours) std::abort();
    try {
        const auto archive = ouvrir_archive_wikipedia(etat, "a.zim");
        ouvrir_index_wikipedia(chemin_index_wikipedia(donnees / "index", archive->chemin()), *archive);
    } catch (const tarvik::Erreur&) {
    }
    return 0;
}
