// The encyclopaedia's shared state: the data folder, the archives already
// open, the archive being indexed and the indexing job's stop request.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

namespace fs = std::filesystem;

// Size and modification time of an archive file as last seen.
struct MetaArchive {
    bool lisible = false;  // false: the metadata could not be read
    std::uint64_t taille = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> modification;  // seconds, nanoseconds

    bool operator==(const MetaArchive&) const = default;
};

MetaArchive lire_meta_archive(const fs::path& chemin);

struct ArchiveEnCache {
    std::shared_ptr<const zim::ArchiveZim> archive;
    MetaArchive meta;
};

// Each lock guards only its own member; no code holds both at once.
struct EtatWikipedia {
    explicit EtatWikipedia(fs::path donnees)
        : dossier_donnees(std::move(donnees)), arret(std::make_shared<std::atomic<bool>>(false)) {}

    fs::path dossier_donnees;
    std::shared_ptr<std::atomic<bool>> arret;

    std::mutex verrou_cache;
    std::map<std::string, ArchiveEnCache> cache_archives;

    std::mutex verrou_en_cours;
    std::optional<std::string> en_cours;
};

// The installed archives' file names in byte order: entries of the data
// folder's `wikipedia` folder named "*.zim" and not beginning with ".".
std::vector<std::string> archives_wikipedia(const fs::path& dossier_donnees);

// An installed archive by file name, through the cache (reopened when the
// file's size or modification time changed).
std::shared_ptr<const zim::ArchiveZim> ouvrir_archive_wikipedia(EtatWikipedia& etat, std::string_view fichier);

// Drops the cached archives whose file name is not in `installees`.
void oublier_archives_desinstallees(EtatWikipedia& etat, const std::vector<std::string>& installees);

}  // namespace tarvik::wikipedia
