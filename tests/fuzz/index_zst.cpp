// What a pack's folder on the pack server sends before any file: the index
// of compressed copies (zst.json), and a listed path turned into an address
// (the input's text after a NUL byte), which must decode to itself and hold
// nothing but unreserved characters, "/" and escapes.
#include <string>

#include "app/packs/serveur_packs.h"
#include "tests/fuzz/fuzz.h"

namespace {

int valeur(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto [index, chemin] = fuzz::couper(fuzz::texte(donnees, taille), '\0');
    try {
        const IndexZst lu = lire_texte_index_zst({reinterpret_cast<const std::uint8_t*>(index.data()), index.size()});
        for (const auto& [nom, entree] : lu) {
            const auto utilisable = entree_zst_utilisable(lu, FichierPaquet{nom, entree.octets + 1, ""});
            if (utilisable.has_value() != (entree.octets > 0 && entree.octets + 1 > entree.octets))
                fuzz::defaut("entrée utilisable mal jugée");
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    const std::string url = chemin_en_url(chemin);
    std::string relu;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size()) fuzz::defaut("échappement tronqué");
            const int h = valeur(url[i + 1]), b = valeur(url[i + 2]);
            if (h < 0 || b < 0) fuzz::defaut("échappement invalide");
            relu += static_cast<char>(h * 16 + b);
            i += 2;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                   c == '_' || c == '~' || c == '/') {
            relu += c;
        } else {
            fuzz::defaut("caractère réservé laissé tel quel");
        }
    }
    if (relu != chemin) fuzz::defaut("adresse relue autre");
    return 0;
}
