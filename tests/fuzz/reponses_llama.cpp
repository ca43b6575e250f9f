// Fuzz target of the language-model servers' answers: the first byte picks
// the reader (a streamed completion cut into pieces of the second byte's
// size, an embeddings answer, a rerank answer, a tokenize answer), the
// second byte sizes it, the rest is the body (a first byte of 4 picks the
// slots answer). Answers are errors or well-formed results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "moteur/assistant/client_llama.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace a = tarvik::assistant;
    if (size < 2) return 0;
    const std::string_view corps(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t n = data[1];
    try {
        if (data[0] == 4) {
            // The smallest slot context: one of the positive sizes listed.
            const auto contexte = a::lire_contexte_emplacements(corps);
            if (contexte && *contexte == 0) tarvik::fuzz::defaut("malformed result");
            return 0;
        }
        switch (data[0] % 4) {
        case 0: {
            std::string dernier;
            a::LecteurFlux lecteur([&](const std::string& visible) { dernier = visible; });
            const std::size_t pas = n + 1;
            for (std::size_t i = 0; i < corps.size(); i += pas)
                if (!lecteur.recevoir(corps.substr(i, pas))) break;
            lecteur.terminer();
            // The result is the last visible text given, trimmed.
            if (lecteur.resultat().size() > dernier.size()) tarvik::fuzz::defaut("malformed result");
            break;
        }
        case 1: {
            const auto vecteurs = a::lire_vecteurs(corps, n % 16);
            if (vecteurs.size() != n % 16) tarvik::fuzz::defaut("malformed result");
            for (const auto& v : vecteurs) {
                float s = 0;
                for (float x : v) s += x * x;
                if (std::isfinite(s) && s > 0 && std::fabs(s - 1.0f) > 1e-3f && s > 1e-30f) tarvik::fuzz::defaut("malformed result");
            }
            break;
        }
        case 2:
            if (a::lire_scores(corps, n % 16).size() != n % 16) tarvik::fuzz::defaut("malformed result");
            break;
        default:
            // A count is an array's length: never more than the body's bytes.
            if (a::lire_nombre_jetons(corps) > corps.size()) tarvik::fuzz::defaut("malformed result");
        }
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
    }
    return 0;
}
