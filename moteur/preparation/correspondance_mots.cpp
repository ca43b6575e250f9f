// Word match of the preparation rules.
#include "moteur/preparation/correspondance_mots.h"

#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "moteur/commun/texte.h"

namespace tarvik::preparation {

namespace {

std::vector<std::string> mots(const std::string& texte) {
    std::vector<std::string> liste;
    std::string courant;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t i = 0;
    while (i < taille) {
        const std::int32_t debut = i;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        if (c == '-' || (c >= 0 && est_alphanumerique(static_cast<char32_t>(c)))) {
            courant.append(texte, static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut));
        } else if (!courant.empty()) {
            liste.push_back(std::move(courant));
            courant.clear();
        }
    }
    if (!courant.empty()) liste.push_back(std::move(courant));
    return liste;
}

}  // namespace

bool correspond_aux_mots(std::string_view texte, std::initializer_list<std::string_view> motifs) {
    const auto bas = minuscules(texte);
    const auto liste = mots(bas);
    if (liste.empty()) return false;
    for (const auto motif : motifs) {
        if (motif.find(' ') != std::string_view::npos) {
            if (bas.find(motif) != std::string::npos) return true;
            continue;
        }
        for (const auto& mot : liste) {
            if (mot == motif) return true;
            if (mot.size() == motif.size() + 1 && mot.compare(0, motif.size(), motif) == 0 &&
                (mot.back() == 's' || mot.back() == 'x'))
                return true;
        }
    }
    return false;
}

}  // namespace tarvik::preparation
