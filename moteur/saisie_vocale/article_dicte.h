// One stock item dictated aloud ("trois boîtes de thon dans le placard, à
// consommer avant le 12 mai 2026") read by word lists and fixed rules into
// the item's fields. Nothing is stored; any field may stay empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::saisie_vocale {

struct ArticleDicte {
    std::optional<std::string> categorie;
    std::optional<std::string> nom;
    std::optional<double> quantite;
    std::optional<std::string> unite;
    std::optional<double> litres_par_unite;
    std::optional<std::string> emplacement;
    std::optional<std::string> peremption;  // YYYY-MM-DD
};

// Never fails; `aujourdhui` ("YYYY-MM-DD") only serves relative dates and an
// unreadable one disables them.
ArticleDicte analyser_article_dicte(std::string_view texte, const std::vector<std::string>& emplacements,
                                    std::string_view aujourdhui);

// Seven keys in order, absent or non-finite values written null.
nlohmann::ordered_json article_dicte_en_json(const ArticleDicte& article);

}  // namespace tarvik::saisie_vocale
