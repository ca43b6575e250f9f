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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::wikipedia;
    static const fs::path donnees = fs::temp_directory_path() / ("fuzz-index-" + std::to_string(::getpid()));
    fs::remove_all(donnees);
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
