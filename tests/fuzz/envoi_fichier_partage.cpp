// A file upload to share as the interface sends it: the raw body (header
// length, header JSON, the file's bytes) read as partager_fichier reads it.
#include "app/partage/envoi_fichier.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const Octets corps(donnees, donnees + taille);
    try {
        const EnvoiFichier envoi = lire_envoi_fichier(corps);
        // The file is what follows the header, to the body's end.
        if (envoi.octets.data() + envoi.octets.size() != corps.data() + corps.size() || envoi.octets.size() + 4 > taille)
            fuzz::defaut("fichier découpé de travers");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
