// A law file: the TOML text read strictly and checked as a United Kingdom
// file and as a United States one, each into a set of its own.
#include <cstdint>

#include "moteur/juridiction/lois.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::juridiction;
    const std::string_view t = fuzz::texte(donnees, taille);
    // A refusal lists every problem of the file: long, but one line of text.
    LoisJuridictions uk;
    if (const auto e = ajouter_juridiction_uk(uk, "EAW", t)) fuzz::verifier_refus(*e, SIZE_MAX);
    else if (uk.size() != 1) fuzz::defaut("fichier accepté sans juridiction");
    LoisJuridictions us;
    if (const auto e = ajouter_juridiction_us(us, "CA", t)) fuzz::verifier_refus(*e, SIZE_MAX);
    else if (us.size() != 1) fuzz::defaut("fichier accepté sans juridiction");
    for (const auto* lois : {&uk, &us})
        for (const auto& [code, j] : *lois) (void)juridiction_du_theme(*lois, code, "armes");
    return 0;
}
