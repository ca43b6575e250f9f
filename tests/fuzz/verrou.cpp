// verrou.json as the start-up reads it, and its code hash as a code
// attempt checks it; a whole record, written again, reads back the same.
#include "app/verrou/verrou.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const LectureVerrou lu = lire_verrou(fuzz::ecrire("verrou.json", fuzz::octets(donnees, taille)));
    if (lu.endommage) return 0;
    // A code checked against the stored hash, when it asks little of Argon2:
    // a hash at the costs we write takes a good part of a second here.
    const auto& phc = lu.enregistrement.code;
    if (phc && (phc->find("$m=8,") != std::string::npos || phc->find("$m=9,") != std::string::npos))
        (void)verifier_code(" 1234 ", phc);
    const std::string texte = texte_verrou(lu.enregistrement);
    const LectureVerrou relu = lire_verrou(fuzz::ecrire("verrou.json", octets_de(texte)));
    if (relu.endommage || texte_verrou(relu.enregistrement) != texte) fuzz::defaut("verrou relu autre");
    return 0;
}
