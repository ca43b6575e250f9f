// Word match of the preparation rules.
#include "moteur/preparation/correspondance_mots.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

#include "moteur/commun/texte.h"

namespace tarvik::preparation {

namespace {

// Calls `trouve` on each word of `texte` (letters, digits and hyphens) until
// it answers true.
template <class Trouve>
bool un_des_mots(std::string_view texte, Trouve&& trouve) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t i = 0, debut_mot = -1;
    while (i < taille) {
        const std::int32_t debut = i;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        if (c == '-' || (c >= 0 && est_alphanumerique(static_cast<char32_t>(c)))) {
            if (debut_mot < 0) debut_mot = debut;
        } else if (debut_mot >= 0) {
            if (trouve(texte.substr(static_cast<std::size_t>(debut_mot), static_cast<std::size_t>(debut - debut_mot))))
                return true;
            debut_mot = -1;
        }
    }
    return debut_mot >= 0 && trouve(texte.substr(static_cast<std::size_t>(debut_mot)));
}

}  // namespace

bool correspond_aux_mots(std::string_view texte, std::initializer_list<std::string_view> motifs) {
    const auto bas = minuscules(texte);
    for (const auto motif : motifs) {
        if (motif.find(' ') != std::string_view::npos) {
            // A text without a word matches nothing, whatever the pattern.
            if (bas.find(motif) != std::string::npos && un_des_mots(bas, [](std::string_view) { return true; }))
                return true;
            continue;
        }
        // A word that is the motif, or the motif and a plural letter, holds it.
        if (bas.find(motif) == std::string::npos) continue;
        const bool trouve = un_des_mots(bas, [motif](std::string_view mot) {
            if (mot == motif) return true;
            return mot.size() == motif.size() + 1 && mot.starts_with(motif) && (mot.back() == 's' || mot.back() == 'x');
        });
        if (trouve) return true;
    }
    return false;
}

std::int64_t ressources_aux_mots(const std::vector<calculs::Ressource>& ressources, bool emplacement,
                                 std::initializer_list<std::string_view> motifs,
                                 std::map<std::string, std::int64_t, std::less<>>* memoire) {
    const auto compter = [&] {
        std::int64_t n = 0;
        for (const auto& r : ressources)
            if (r.quantite > 0 && correspond_aux_mots(emplacement ? r.emplacement : r.nom, motifs)) ++n;
        return n;
    };
    if (!memoire) return compter();
    std::string cle(emplacement ? "emplacement" : "nom");
    for (const auto m : motifs) (cle += '\x1f') += m;
    auto it = memoire->find(cle);
    if (it == memoire->end()) it = memoire->emplace(std::move(cle), compter()).first;
    return it->second;
}

}  // namespace tarvik::preparation
