// The household described aloud ("nous sommes deux adultes avec trois
// enfants et un chat"): adults, children, babies and animals counted by word
// lists, and the plural words named without a number. Nothing is stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::saisie_vocale {

struct FoyerDicte {
    std::uint32_t adultes = 0;
    std::uint32_t enfants = 0;
    std::uint32_t bebes = 0;
    std::uint32_t animaux = 0;
    std::vector<std::string> a_preciser;  // as dictated, in sentence order
};

// Never fails: an unrelated sentence gives four zeros.
FoyerDicte interpreter_foyer_dicte(std::string_view texte);

nlohmann::ordered_json foyer_dicte_en_json(const FoyerDicte& foyer);

}  // namespace tarvik::saisie_vocale
