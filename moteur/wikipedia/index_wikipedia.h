// Per-archive full-text index: one plain SQLite file per archive with the
// list of its HTML articles and a contentless FTS5 index of their titles and
// text, built cluster by cluster by a resumable background job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

// Above this an archive is searchable by title only.
inline constexpr std::uint64_t TAILLE_MAX_INDEXABLE = 3'000'000'000;

struct IndexAbsent {
    bool operator==(const IndexAbsent&) const = default;
};
struct IndexPartiel {
    std::uint64_t fait = 0;
    std::uint64_t total = 0;
    bool operator==(const IndexPartiel&) const = default;
};
struct IndexComplet {
    std::uint64_t articles = 0;
    std::uint64_t octets = 0;
    double secondes = 0.0;
    bool operator==(const IndexComplet&) const = default;
};
using EtatIndex = std::variant<IndexAbsent, IndexPartiel, IndexComplet>;

struct ArticleAIndexer {
    std::uint32_t index = 0;
    std::string chemin;
    std::string titre;
    std::uint32_t cluster = 0;
    std::uint32_t blob = 0;
};

fs::path chemin_index_wikipedia(const fs::path& dossier_index, const fs::path& archive);
std::string identite_archive(const zim::ArchiveZim& archive);

std::optional<std::string> lire_etat_index(base::Connexion& connexion, std::string_view cle);
std::uint64_t lire_nombre_etat(base::Connexion& connexion, std::string_view cle);
void ecrire_etat_index(base::Connexion& connexion, std::string_view cle, std::string_view valeur);

// Never fails: every failure reads as absent.
EtatIndex ouvrir_index_wikipedia(const fs::path& index, const zim::ArchiveZim& archive);

std::vector<ArticleAIndexer> articles_a_indexer(const zim::ArchiveZim& archive);
std::string texte_sans_annexes(std::string_view texte);

// The bytes of one blob of a cluster read with lire_cluster_zim; nothing for
// a blob over zim::TAILLE_MAX_ARTICLE, so that its article is indexed by its
// title alone rather than failing the whole index.
std::string lire_blob_article(const zim::ClusterZim& cluster, std::uint32_t numero, const zim::ArchiveZim& archive,
                              std::uint32_t blob);

struct EvenementIndexation {
    std::string fichier;
    std::uint64_t fait = 0;
    std::uint64_t total = 0;
    bool termine = false;
    std::optional<std::string> erreur;
};

struct SortiesIndexation {
    // Receives each progress event; must not throw (failures are its own).
    std::function<void(const EvenementIndexation&)> signaler;
    // The program log, for what does not fail the job.
    std::function<void(const std::string&)> noter;
    // Free bytes of the file system holding a path (tests replace it).
    std::function<std::optional<std::uint64_t>(const fs::path&)> octets_libres;
    // Seconds of work between two commits.
    double intervalle_points = 2.0;
};

// The indexing job for one installed archive. Returns the index state it
// ended with; throws the job's error.
EtatIndex indexer_archive(EtatWikipedia& etat, const SortiesIndexation& sorties, const std::string& fichier);

}  // namespace tarvik::wikipedia
