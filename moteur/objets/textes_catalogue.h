// Catalogue texts read out of the interface's dictionary modules, whose
// sources are compiled into the program: the label tables of the kinds in
// each text language, and the map from a stock product's label to its kind
// and format. The modules are never run: one named section is cut out of a
// source and its `key: "label"` lines are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvik::objets {

using Section = std::unordered_map<std::string, std::string>;

// The `key: "label"` entries of the section opened by the line
// `<nom>: {`, up to the next line that begins with "}"; empty when absent.
Section extraire_section(std::string_view source, std::string_view nom);

// The text of the double-quoted literal that `texte` begins with (a
// backslash takes the next character literally), or none.
std::optional<std::string> lire_chaine_js(std::string_view texte);

// In this order: the values 0, 1 and 2 of the catalogue label lookups.
enum class LangueTextes { francais, anglais_americain, anglais_britannique };

struct TextesCatalogue {
    Section libelles;  // kind key -> label
    Section usages;    // room usage key -> label
    Section natures;   // structure nature key -> label
};

// Built on first use, once per process, shared without locks afterwards.
const TextesCatalogue& textes_catalogue(LangueTextes langue);

struct GenreFormat {
    std::string genre;
    std::string format;  // empty when the label names the kind alone
    bool operator==(const GenreFormat&) const = default;
};

// The food or water kind and format whose interface label normalises
// (`normaliser_texte`) to the same words as `nom`.
std::optional<GenreFormat> genre_article_stock(std::string_view nom);

}  // namespace tarvik::objets
