// Fuzz target of dictation interpretation: any bytes go through
// decouper_jetons, lire_quantite at every token and interpreter_foyer_dicte,
// and what each promises of its output is checked.
//
// Seeds in corpus/foyer_dicte: sentences of the dictation tests and number
// spellings made by python3-num2words (Debian 0.5.10).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "moteur/saisie_vocale/foyer_dicte.h"
#include "moteur/saisie_vocale/jetons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik::saisie_vocale;
    const std::string_view phrase(reinterpret_cast<const char*>(data), size);
    const auto jetons = decouper_jetons(phrase);
    std::size_t avant = 0;
    for (std::size_t i = 0; i < jetons.size(); ++i) {
        const Jeton& j = jetons[i];
        if (j.debut < avant || j.fin <= j.debut || j.fin > size) std::abort();
        avant = j.fin;
        if (const auto q = lire_quantite(jetons, i); q && (q->jetons == 0 || i + q->jetons > jetons.size()))
            std::abort();
        (void)singulier(j.texte);
        (void)nombre_du_mot(j.texte);
    }
    const FoyerDicte foyer = interpreter_foyer_dicte(phrase);
    for (const auto& mot : foyer.a_preciser)
        if (mot.empty() || phrase.find(mot) == std::string_view::npos) std::abort();
    (void)foyer_dicte_en_json(foyer).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
