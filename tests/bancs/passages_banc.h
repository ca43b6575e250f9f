// The library benchmarks' passage texts: 60 words each, drawn from 2,000
// filler words and a few survival words, the same texts in every run.
#pragma once

#include <cstdint>
#include <string>

#include "tests/kit/vecteurs_aleatoires.h"

namespace tarvik::test {

// The next passage text; `n` counts the draws made so far.
inline std::string texte_de_banc(std::uint64_t& n) {
    static constexpr const char* mots[] = {"eau",     "potable", "citerne", "filtre",  "réserve",  "bouillir", "radio",
                                           "piles",   "lampe",   "trousse", "secours", "abri",     "froid",    "chaleur",
                                           "famille", "voisin",  "route",   "carte",   "boussole", "couverture"};
    std::string texte;
    for (int m = 0; m < 60; ++m) {
        const auto r = static_cast<std::uint64_t>((valeur_aleatoire(n++) + 0.5f) * 2100);
        texte += r < 20 ? std::string(mots[r]) : "mot" + std::to_string(r);
        texte += ' ';
    }
    return texte;
}

}  // namespace tarvik::test
