// Fuzz target of the library's stored vectors: the first bytes are the
// question, the rest stored vectors of varying length (NaN, infinities and
// short vectors included, as a damaged or foreign index may hold). The
// ranking must give at most k distinct ids, each one of the stored ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <vector>

#include "moteur/bibliotheque/recherche.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace bib = tarvik::bibliotheque;
    if (size < 2) return 0;
    const std::size_t k = data[0] % 50;
    const std::size_t longueur = 4 * (data[1] % 17);
    std::span<const std::uint8_t> reste(data + 2, size - 2);
    const auto question = bib::decoder_vecteur(reste.first(std::min(longueur, reste.size())));
    reste = reste.subspan(std::min(longueur, reste.size()));
    std::vector<bib::VecteurStocke> vecteurs;
    // Each stored vector: one length byte, then that many floats' bytes.
    while (!reste.empty()) {
        const std::size_t n = std::min<std::size_t>(4 * (reste[0] % 17), reste.size() - 1);
        vecteurs.emplace_back(static_cast<std::int64_t>(vecteurs.size()) * 7 - 3,
                              bib::decoder_vecteur(reste.subspan(1, n)));
        reste = reste.subspan(1 + n);
    }
    const auto ids = bib::plus_proches_vecteurs(vecteurs, question, k);
    if (ids.size() != std::min(k, vecteurs.size())) std::abort();
    std::set<std::int64_t> vus;
    for (const auto id : ids)
        if ((id + 3) % 7 != 0 || (id + 3) / 7 >= static_cast<std::int64_t>(vecteurs.size()) || !vus.insert(id).second)
            std::abort();
    return 0;
}
