// Line-by-line clean-up of a generated reactions answer.
#include "moteur/preparation/reactions_texte.h"

#include "moteur/assistant/motifs_partages.h"

namespace tarvik::preparation {

std::string sans_marques_emphase(std::string_view texte) {
    // Marks are stripped one character at a time from each end, so "**Note_1**" gives "Note_1" and
    // a text of nothing but marks gives an empty string.
    const auto marque = [](char c) { return c == '*' || c == '_'; };
    while (!texte.empty() && marque(texte.front())) texte.remove_prefix(1);
    while (!texte.empty() && marque(texte.back())) texte.remove_suffix(1);
    return std::string(texte);
}

std::optional<std::string_view> LignesReponse::suivante() {
    if (fini_) return std::nullopt;
    const auto fin = reste_.find('\n');
    const auto ligne = reste_.substr(0, fin);
    // The flag, not an empty remainder, marks the end: "a\n" gives "a" and then "", and an empty
    // text gives one empty line.
    if (fin == std::string_view::npos) fini_ = true;
    else reste_.remove_prefix(fin + 1);
    return ligne;
}

std::optional<std::string> renumeroter_etape(const Motif& etape, int& compteur, foyer::Territoire territoire,
                                             LignesReponse& lignes) {
    // A dropped line leads straight to the next one. The counter belongs to the caller, so
    // numbering can run on between calls.
    while (const auto ligne = lignes.suivante())
        if (auto sortie = assistant::ligne_reaction(*ligne, territoire, etape, compteur)) return sortie;
    return std::nullopt;
}

}  // namespace tarvik::preparation
