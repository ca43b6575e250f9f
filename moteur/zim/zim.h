// The ZIM archive reader of the offline encyclopaedia (openZIM, major
// versions 5 and 6). Opening reads the header, the MIME list and the cluster
// pointers and locates the title-ordered listing; entries, metadata and blobs
// are read on demand with positional reads. An open archive is shared by
// threads: nothing in it changes after opening except its cluster cache,
// which has its own lock. Failures are thrown as tarvik::Erreur.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::zim {

namespace fs = std::filesystem;

// A decompressed cluster never grows beyond this (512 MiB unless lowered; and
// no stored cluster or in-place blob may be longer): a hostile file cannot
// exhaust memory. The fuzz program lowers it, so that its runs stay within
// their memory limit.
std::uint64_t taille_max_cluster();
void fixer_taille_max_cluster(std::uint64_t octets);

// The cluster cache keeps as many clusters as fit in this many decompressed
// bytes (each counting at least 4 KiB); a larger cluster is decoded for its
// read and not kept.
inline constexpr std::uint64_t BUDGET_CACHE_CLUSTERS = 128ull << 20;

// Entries longer than these are refused before they are read whole: a
// metadata value, and an article body that is cleaned, indexed or quoted.
inline constexpr std::uint64_t TAILLE_MAX_METADONNEE = 16ull << 10;
inline constexpr std::uint64_t TAILLE_MAX_ARTICLE = 8ull << 20;

struct EnteteZim {
    std::uint16_t version_majeure = 0;
    std::uint16_t version_mineure = 0;
    std::array<std::uint8_t, 16> uuid{};
    std::uint32_t nombre_entrees = 0;
    std::uint32_t nombre_clusters = 0;
    std::uint64_t position_chemins = 0;
    std::optional<std::uint64_t> position_titres;
    std::uint64_t position_clusters = 0;
    std::uint64_t position_mimes = 0;
    std::optional<std::uint32_t> page_principale;
    std::uint64_t position_somme = 0;
};

// Where the title-ordered listing is. A listing blob holds `nombre` 4-byte
// entry indexes from `position`; the header title list is the slice
// [premier, fin) of the list at `position`.
struct ListeTitres {
    enum class Forme : std::uint8_t { aucune, blob, entete };
    Forme forme = Forme::aucune;
    std::uint64_t position = 0;
    std::uint32_t nombre = 0;
    std::uint32_t premier = 0;
    std::uint32_t fin = 0;
    bool v0 = false;  // a blob from "listing/titleOrdered/v0" (its content slice) rather than v1

    std::uint32_t positions() const;
};

enum class GenreEntree : std::uint8_t { contenu, redirection, autre };

struct EntreeZim {
    std::uint32_t index = 0;
    char espace = 0;
    std::string chemin;
    std::string titre;  // the path when the stored title is empty
    GenreEntree genre = GenreEntree::autre;
    std::uint16_t type_mime = 0;
    std::uint32_t cluster = 0;  // content only
    std::uint32_t blob = 0;     // content only
    std::uint32_t cible = 0;    // redirect only
};

// Decompressed cluster bytes (from malloc, so that the decoder grows them
// with realloc, never zero-filled: a cluster is decoded on most article reads).
class OctetsCluster {
public:
    struct Liberer {
        void operator()(char* p) const;
    };
    OctetsCluster(std::unique_ptr<char, Liberer> octets, std::size_t taille)
        : octets_(std::move(octets)), taille_(taille) {}
    std::string_view vue() const { return {octets_.get(), taille_}; }

private:
    std::unique_ptr<char, Liberer> octets_;
    std::size_t taille_;
};

// A cluster as read: decompressed data (shared, so that it outlives its
// eviction from the cache) or, when stored uncompressed, the file position
// of its data.
struct ClusterZim {
    std::shared_ptr<const OctetsCluster> donnees;
    std::uint64_t position = 0;
    unsigned largeur = 4;  // offset width: 4 or 8 bytes

    bool compresse() const { return donnees != nullptr; }
};

class ArchiveZim {
public:
    ArchiveZim(ArchiveZim&&) noexcept;
    ArchiveZim& operator=(ArchiveZim&&) noexcept;
    ArchiveZim(const ArchiveZim&) = delete;
    ArchiveZim& operator=(const ArchiveZim&) = delete;
    ~ArchiveZim();

    const fs::path& chemin() const { return chemin_; }
    std::uint64_t taille() const { return taille_; }
    const EnteteZim& entete() const { return entete_; }
    const std::vector<std::string>& types_mime() const { return types_mime_; }
    const std::vector<std::uint64_t>& pointeurs_clusters() const { return pointeurs_clusters_; }
    // Every position at which a cluster may end, sorted, without duplicates.
    const std::vector<std::uint64_t>& bornes() const { return bornes_; }
    char espace_contenu() const { return espace_contenu_; }
    const ListeTitres& liste_titres() const { return liste_titres_; }

    // Positional reads: up to `n` bytes (fewer at the end of the file), or
    // exactly `n` bytes ("fin de fichier inattendue à l'octet {}" otherwise).
    std::string lire_jusqua(std::uint64_t position, std::size_t n) const;
    std::string lire_exactement(std::uint64_t position, std::size_t n) const;

    struct Cache;

private:
    friend ArchiveZim ouvrir_zim(const fs::path& chemin);
    friend struct AccesCache;
    ArchiveZim(int fd, std::uint64_t taille, fs::path chemin);

    int fd_ = -1;
    std::uint64_t taille_ = 0;
    fs::path chemin_;
    EnteteZim entete_;
    std::vector<std::string> types_mime_;
    std::vector<std::uint64_t> pointeurs_clusters_;
    std::vector<std::uint64_t> bornes_;
    char espace_contenu_ = 'C';
    ListeTitres liste_titres_;
    std::unique_ptr<Cache> cache_;
};

ArchiveZim ouvrir_zim(const fs::path& chemin);

// The trimmed value of metadata entry `cle` (namespace M); nothing when
// absent. A value of more than TAILLE_MAX_METADONNEE bytes is refused.
std::optional<std::string> metadonnee_zim(const ArchiveZim& archive, std::string_view cle);

// The index of the entry with exactly that namespace and path (bytes).
std::optional<std::uint32_t> chercher_entree_zim(const ArchiveZim& archive, char espace, std::string_view chemin);

EntreeZim lire_entree_zim(const ArchiveZim& archive, std::uint32_t index);

// The first entry of the redirect chain from `entree` that is not a redirect.
EntreeZim suivre_redirections_zim(const ArchiveZim& archive, const EntreeZim& entree);

// An owned copy of a blob, through the cluster cache, where a Zstandard
// cluster is decoded only as far as the blobs read from it so far (a fault
// further in fails the reads that reach it). A blob longer than
// `max_octets` is refused ("contenu de {} octets, plus que {}") before it is
// copied or, in an uncompressed cluster, read.
std::string lire_blob_zim(const ArchiveZim& archive, std::uint32_t cluster, std::uint32_t blob,
                          std::uint64_t max_octets = taille_max_cluster());

// Blobs of one cluster, in the order asked, decompressing it from its start
// only as far as the furthest of them ends; neither uses nor fills the
// cache. For a few blobs of a cluster that is not read whole.
std::vector<std::string> lire_blobs_zim(const ArchiveZim& archive, std::uint32_t cluster,
                                        const std::vector<std::uint32_t>& blobs);

// The blob of a content entry; any other kind is refused, and so is a blob
// longer than `max_octets` ("« {chemin} » : contenu de {} octets, plus que {}").
std::string contenu_entree_zim(const ArchiveZim& archive, const EntreeZim& entree,
                               std::uint64_t max_octets = taille_max_cluster());

// The refusal of a blob of `octets` bytes where at most `max_octets` are
// read, naming the entry when `nom` is given.
void verifier_taille_blob(std::uint64_t octets, std::uint64_t max_octets, std::string_view nom = {});

// The bytes the cluster cache counts against its budget.
std::uint64_t octets_cache_zim(const ArchiveZim& archive);

// Reads (and decompresses) one cluster, without the cache.
ClusterZim decompresser_cluster(const ArchiveZim& archive, std::uint32_t cluster);

// The bytes of blob `blob` inside decompressed cluster data.
std::string_view extraire_blob(std::string_view donnees, unsigned largeur, std::uint32_t blob);

// File range [debut, fin) of a blob of an uncompressed cluster.
std::pair<std::uint64_t, std::uint64_t> plage_blob_direct(const ArchiveZim& archive, std::uint32_t cluster,
                                                          std::uint32_t blob);

// One cluster read once for a caller that takes many blobs from it; neither
// uses nor fills the cache.
std::pair<ClusterZim, std::uint32_t> lire_cluster_zim(const ArchiveZim& archive, std::uint32_t cluster);

// The entry index at a position of the title-ordered listing.
std::uint32_t entree_par_titre(const ArchiveZim& archive, std::uint32_t position);

}  // namespace tarvik::zim
