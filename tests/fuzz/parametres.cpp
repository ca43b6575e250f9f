// The settings files as the program reads them: parametres.json from disk
// and the personal settings' text. A record that reads, written again,
// reads back to the same text.
#include "app/parametres/parametres.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const std::string_view t = fuzz::texte(donnees, taille);
    if (const auto p = lire_fichier_parametres(fuzz::ecrire("parametres.json", fuzz::octets(donnees, taille)))) {
        const std::string texte = ecrire_parametres(*p);
        const auto relu = lire_texte_parametres(texte);
        if (!relu || ecrire_parametres(*relu) != texte) fuzz::defaut("réglages relus autres");
    }
    if (const auto p = lire_texte_personnels(t)) {
        const std::string texte = ecrire_parametres_personnels(*p);
        const auto relu = lire_texte_personnels(texte);
        if (!relu || ecrire_parametres_personnels(*relu) != texte) fuzz::defaut("réglages personnels relus autres");
    }
    return 0;
}
