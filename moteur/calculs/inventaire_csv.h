// The stock inventory as a spreadsheet file: UTF-8 with a byte-order mark,
// ";" between fields, LF after every record, French short numbers; weapons
// and ammunition are left out; a category is written as its French label,
// as a person reads it. Pure: the caller loads the articles and
// writes the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/objets/articles_stock.h"

namespace tarvik::calculs {

// The rows of the file, the column labels first; an empty stock is refused
// ("Aucun article en stock à exporter.").
std::vector<std::vector<std::string>> lignes_inventaire(const std::vector<objets::ArticleStock>& articles);

// The whole file's text; an empty stock is refused ("Aucun article en
// stock à exporter."), a stock of weapons only gives the header alone.
std::string inventaire_csv(const std::vector<objets::ArticleStock>& articles);

// The French label of a stock category; a key the list does not know is
// written as it is.
std::string_view libelle_categorie_stock(std::string_view categorie);

// "inventaire-stocks-YYYY-MM-DD.csv" for the day (days since 1970-01-01),
// with "-2", "-3"... before the extension from `rang` 2 on.
std::string nom_inventaire_csv(std::int64_t jour, unsigned rang = 1);

}  // namespace tarvik::calculs
