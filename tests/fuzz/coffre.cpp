// coffre.json as the start-up and the lock commands read it; a record that
// reads, written again, reads back the same.
#include "app/coffre/coffre.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    std::optional<Enregistre> lu;
    try {
        fuzz::ecrire("coffre.json", fuzz::octets(donnees, taille));
        lu = lire_coffre(fuzz::dossier_prive());
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    if (!lu) fuzz::defaut("coffre.json présent lu comme absent");
    const std::string texte = texte_coffre(*lu);
    fuzz::ecrire("coffre.json", octets_de(texte));
    const auto relu = lire_coffre(fuzz::dossier_prive());
    if (!relu || texte_coffre(*relu) != texte) fuzz::defaut("coffre relu autre");
    return 0;
}
