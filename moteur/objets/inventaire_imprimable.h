// The insurance inventory as a page to print: a flat OpenDocument
// spreadsheet (.fods) that LibreOffice Calc opens as it is, with no import
// dialog, laid out on A4 landscape and fitted to one page width: the
// title, the household, the date, the currency and the total value, then
// the rows, then the objects left out and why. The texts are the
// interface's; a cell that reads as a number in the file's convention is
// written as a number, an ISO date as a date, so that Calc shows them in
// its locale. Pure: the caller writes the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvik::objets {

struct InventaireImprimable {
    std::string titre;
    std::vector<std::pair<std::string, std::string>> entete;  // label, value
    std::vector<std::vector<std::string>> lignes;            // the first row names the columns
    std::string titre_ecartes;
    std::vector<std::vector<std::string>> ecartes;  // what was left out, and why
    char decimale = ',';                            // the numbers' decimal mark in `lignes`
    std::string langue = "fr";                      // ISO 639 and 3166 codes of the document
    std::string pays = "FR";
};

std::string inventaire_imprimable_fods(const InventaireImprimable& inventaire);

}  // namespace tarvik::objets
