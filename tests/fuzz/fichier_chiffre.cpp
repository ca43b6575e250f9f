// The encrypted-file reader under a fixed key: the bytes as a file's
// content, then as a file on disk read by the protected-file reader; and
// the input sealed then opened again, which must give it back.
#include <algorithm>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace ch = tarvik::chiffrement;
    static const Cle32 cle = fuzz::cle_fixe();
    const auto entree = fuzz::octets(donnees, taille);
    try {
        (void)ch::dechiffrer_contenu(cle, entree);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    try {
        const auto chemin = fuzz::ecrire("fichier", entree);
        (void)ch::lire_fichier_protege(chemin, &cle, 1 << 20);
        (void)ch::lire_fichier_protege(chemin, nullptr, 1 << 20);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    const Octets scelle = ch::chiffrer_contenu(cle, entree);
    const Octets relu = ch::dechiffrer_contenu(cle, scelle);
    if (!std::equal(relu.begin(), relu.end(), entree.begin(), entree.end())) fuzz::defaut("contenu scellé relu autre");
    return 0;
}
