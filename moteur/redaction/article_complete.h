// The completion of a dictated stock item from the model's JSON answer: only
// the fields the rule-based reading left empty are filled, and every value
// is checked against the sentence (lengths, categories, numbers said, a real
// date whose year was said).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/saisie_vocale/article_dicte.h"

namespace tarvik::redaction {

struct ArticleComplete {
    saisie_vocale::ArticleDicte article;
    std::vector<std::string> completes;  // fields the model filled, in field order
    std::vector<std::string> ecartes;    // fields whose model value was refused
};

// A string, trimmed, neither empty nor "null" in any case, cut to `max` characters.
std::optional<std::string> texte_json(const nlohmann::json& valeur, std::size_t max);
// A number, or a string read as a decimal number with "," for ".".
std::optional<double> nombre_json(const nlohmann::json& valeur);
// 2, 150, 1.5, 0.75: whole values without a point, others in their shortest form.
std::string ecrire_nombre(double valeur);

// Reads the object from the answer's first "{" to its last "}" (none:
// "réponse du modèle sans fiche JSON"; bad JSON: the parser's message) and
// fills the item's empty fields from it.
ArticleComplete completer_article(saisie_vocale::ArticleDicte article, std::string_view reponse, std::string_view phrase);

nlohmann::ordered_json article_complete_en_json(const ArticleComplete& complete);

}  // namespace tarvik::redaction
