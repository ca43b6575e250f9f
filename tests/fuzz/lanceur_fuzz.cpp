// The libFuzzer program of the test build: every target is linked in, and
// the name it is started under picks one (fuzz_<target>, a link to this
// program; or TARVIK_CIBLE_FUZZ=<target>).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cibles.h"
#include "moteur/zim/zim.h"

namespace {

const CibleFuzz* cible = nullptr;

std::string_view nom_demande(const char* programme) {
    if (const char* n = std::getenv("TARVIK_CIBLE_FUZZ"); n && *n) return n;
    std::string_view nom = programme;
    if (const auto barre = nom.rfind('/'); barre != std::string_view::npos) nom.remove_prefix(barre + 1);
    if (nom.starts_with("fuzz_")) nom.remove_prefix(5);
    return nom;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string_view nom = nom_demande(*argc > 0 ? (*argv)[0] : "");
    for (const CibleFuzz& c : cibles_fuzz())
        if (c.nom == nom) cible = &c;
    if (!cible) {
        std::fprintf(stderr, "fuzz : cible « %.*s » inconnue (fuzz_<cible> ou TARVIK_CIBLE_FUZZ)\n",
                     static_cast<int>(nom.size()), nom.data());
        std::exit(2);
    }
    // Each run has 256 MB: a ZIM cluster may decode to 8 MiB here.
    tarvik::zim::fixer_taille_max_cluster(8u << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    return cible->entree(donnees, taille);
}
