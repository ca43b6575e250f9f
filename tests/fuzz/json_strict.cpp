// The strict JSON reader of command arguments and of our own files: any
// bytes give a value or an Erreur, and a value read back from its own text
// is the same value.
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string_view t = fuzz::texte(donnees, taille);
    try {
        const nlohmann::json v = lire_json_strict(t);
        if (lire_json_strict(v.dump()) != v) fuzz::defaut("la valeur relue de son texte diffère");
    } catch (const Erreur& e) {
        // One short line: the reader quotes a few cleaned-up bytes at most.
        fuzz::verifier_refus(e, 300);
    }
    try {
        const nlohmann::ordered_json v = lire_json_strict_ordonne(t);
        if (lire_json_strict_ordonne(v.dump()) != v) fuzz::defaut("la valeur ordonnée relue diffère");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e, 300);
    }
    try {
        // With one map whose later keys override the earlier ones.
        const nlohmann::json v = lire_json_strict_sauf(t, "serveurs");
        if (lire_json_strict_sauf(v.dump(), "serveurs") != v) fuzz::defaut("la valeur relue (serveurs) diffère");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e, 300);
    }
    return 0;
}
