// The request path of the `relief` scheme, as the web view passes it:
// whatever its bytes, one answer, either the PNG with its two headers or
// the bare 404 (one header, no body).
#include <cstring>

#include "moteur/carte/images_relief.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace fs = std::filesystem;
    // Two small cells under /10/527/360, so that valid paths make images.
    static carte::Relief relief([] {
        const fs::path dossier = fuzz::dossier_prive() / "relief";
        for (const char* nom : {"N46/N46E005.hgt", "N47/N47E005.hgt"}) {
            fs::create_directories((dossier / nom).parent_path());
            const std::uint8_t tuile[18] = {0, 10, 1, 0, 2, 0, 0, 20, 0x80, 0, 3, 0, 0, 30, 0xFF, 0xF6, 0, 40};
            fuzz::ecrire(std::string("relief/") + nom, tuile);
        }
        return dossier;
    }());
    const auto reponse = carte::tuile_relief_png(fuzz::texte(donnees, taille), relief);
    const std::pair<std::string, std::string> origine{"Access-Control-Allow-Origin", "*"};
    if (reponse.statut == 200) {
        static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
        if (reponse.entetes != decltype(reponse.entetes){origine, {"Content-Type", "image/png"}})
            fuzz::defaut("image sans ses deux en-têtes");
        if (reponse.corps.size() < 8 || std::memcmp(reponse.corps.data(), signature, 8) != 0)
            fuzz::defaut("image qui n'est pas un PNG");
        if (!carte::lire_chemin_tuile_relief(fuzz::texte(donnees, taille))) fuzz::defaut("image pour un chemin refusé");
    } else if (reponse.statut != 404 || reponse.entetes != decltype(reponse.entetes){origine} || !reponse.corps.empty()) {
        fuzz::defaut("refus autre que le 404 nu");
    }
    return 0;
}
