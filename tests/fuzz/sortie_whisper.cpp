// Fuzz target of the cleaning of whisper-cli's output (any bytes, as the
// program prints them): decoded as UTF-8 with replacement, cut into useful
// lines, joined, and cleared of loops. What the cleaning promises is
// checked: useful lines trimmed and not empty, valid UTF-8 out, single
// spaces only, and never more words than went in.
//
// Seeds in corpus/sortie_whisper: outputs of the real program and the
// examples of the tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "moteur/commun/texte.h"
#include "moteur/parole/reconnaissance.h"
#include "tests/fuzz/fuzz.h"

namespace {

std::size_t nombre_mots(const std::string& t) {
    std::size_t n = 0;
    bool dans = false;
    for (const char c : t) {
        if (c == ' ') {
            dans = false;
        } else if (!dans) {
            dans = true;
            ++n;
        }
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik;
    const std::string sortie = utf8_avec_remplacement(fuzz::texte(data, size));
    for (const std::string& ligne : parole::lignes_utiles_whisper(sortie)) {
        if (ligne.empty() || rogner_blancs(ligne) != ligne) fuzz::defaut("a useful line is empty or untrimmed");
        if (ligne.find('\n') != std::string::npos) fuzz::defaut("a useful line holds a line feed");
    }
    const std::string joint = parole::joindre_lignes_whisper(sortie);
    const std::string filtre = parole::filtrer_repetitions(joint);
    if (!est_utf8_valide(filtre)) fuzz::defaut("the filtered text is not UTF-8");
    if (filtre != reduire_blancs(filtre)) fuzz::defaut("the filtered text keeps extra spacing");
    if (nombre_mots(filtre) > nombre_mots(reduire_blancs(joint))) fuzz::defaut("the filter added words");
    return 0;
}
