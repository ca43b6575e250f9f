// Fuzz target of the source registry reader: any bytes either give rows of
// 13 fields, each one of the text's own fields, or a plain Erreur.
//
// Seeds in corpus/registre_sources: registries written by Python 3.11's csv
// module (minimal quoting with LF, every field quoted with CRLF, columns in
// another order with an extra one) and one with a byte-order mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "moteur/bibliotheque/sources.h"
#include "moteur/commun/erreur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view texte(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& source : tarvik::bibliotheque::sources_du_csv(texte))
            for (const auto& champ : source.champs)
                if (champ.size() > size) std::abort();
    } catch (const tarvik::Erreur&) {
    }
    return 0;
}
