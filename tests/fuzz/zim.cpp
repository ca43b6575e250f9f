// Fuzz target of the ZIM reader: any bytes as an archive file. Opening, then
// entries, redirects, metadata, the title listing and a few blobs (whole
// clusters, cached reads and partial reads, which must agree), must
// either succeed or throw an Erreur: no crash, no read outside a buffer, no
// unbounded allocation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/zim/zim.h"

namespace {

using namespace tarvik;
using namespace tarvik::zim;

// Bounds the walk so that one input stays fast whatever counts it announces.
constexpr std::uint32_t ENTREES_MAX = 64;
constexpr std::uint32_t POSITIONS_MAX = 64;
constexpr std::uint32_t BLOBS_MAX = 8;

template <class F>
void essayer(F&& f) {
    try {
        f();
    } catch (const Erreur&) {
    }
}

void parcourir(const ArchiveZim& a) {
    const std::uint32_t n = std::min(a.entete().nombre_entrees, ENTREES_MAX);
    std::uint32_t blobs = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        essayer([&] {
            const EntreeZim e = lire_entree_zim(a, i);
            const EntreeZim fin = suivre_redirections_zim(a, e);
            if (fin.genre == GenreEntree::contenu && blobs++ < BLOBS_MAX) contenu_entree_zim(a, fin);
            chercher_entree_zim(a, e.espace, e.chemin);
        });
    }
    const std::uint32_t p = std::min(a.liste_titres().positions(), POSITIONS_MAX);
    for (std::uint32_t i = 0; i < p; ++i) essayer([&] { lire_entree_zim(a, entree_par_titre(a, i)); });
    essayer([&] { metadonnee_zim(a, "Title"); });
    for (std::uint32_t c = 0; c < std::min(a.entete().nombre_clusters, BLOBS_MAX); ++c) {
        essayer([&] {
            const ClusterZim cluster = lire_cluster_zim(a, c).first;
            if (!cluster.compresse()) {
                plage_blob_direct(a, c, 0);
                return;
            }
            // A blob read through the cache, decoded only as far as it
            // ends, is the blob of the whole cluster.
            const std::string_view entier = extraire_blob(cluster.donnees->vue(), cluster.largeur, 0);
            if (lire_blob_zim(a, c, 0) != entier) __builtin_trap();
        });
        essayer([&] { lire_blob_zim(a, c, 1); });
        // The partial read gives what the whole cluster gives.
        essayer([&] {
            const auto lus = lire_blobs_zim(a, c, {1, 0});
            if (lus.size() != 2 || lus[1] != lire_blob_zim(a, c, 0)) __builtin_trap();
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("zim", MFD_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t ecrit = 0;
    while (ecrit < size) {
        const ssize_t r = ::write(fd, data + ecrit, size - ecrit);
        if (r <= 0) break;
        ecrit += static_cast<std::size_t>(r);
    }
    essayer([&] { parcourir(ouvrir_zim("/proc/self/fd/" + std::to_string(fd))); });
    ::close(fd);
    return 0;
}
