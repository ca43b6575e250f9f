// The one pattern that finds a quantity in United States or imperial units
// in a text: a number or a range of numbers ("2 to 3 quarts", "1/2 cup"),
// or a word meaning "per" ("per pound", "a pound"), then a unit word in
// English or French; and the table that takes each unit word to the metric
// base of its kind. Built once, shared; converting what it finds is the
// dose checks' business.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/motifs.h"

namespace tarvik::unites {

// Litres for a volume, metres for a length, kilograms for pounds and
// ounces (an ounce is also a fluid measure); Fahrenheit has no factor.
enum class NatureMesure { volume, longueur, livre, once, fahrenheit };

struct UniteCoutumiere {
    std::string_view mot;  // lower case, as looked up
    NatureMesure nature;
    double facteur;        // one unit in the base unit of its nature
};

// The 47 words, fluid ounces first, "° f" last.
std::span<const UniteCoutumiere> table_conversions();
// The row of a lower-cased unit word, or nullptr.
const UniteCoutumiere* unite_coutumiere(std::string_view mot);
// Words that are also ordinary words ("quart", "pied", "once"...): they are
// converted only under stricter conditions.
bool est_mot_ambigu(std::string_view mot);

// The unit words in their table order.
const std::vector<std::string_view>& mots_unites();

// The pattern's text: longer unit words are tried first.
std::string source_motif_quantite_unite();

// Its groups, as indices into `Correspondance::groupes`.
const Motif& motif_quantite_unite();

enum GroupeQuantite : std::size_t { groupe_debut = 0, groupe_fin = 1, groupe_par = 2, groupe_unite = 3 };

}  // namespace tarvik::unites
