// The text subcommands of tarvik-zim: article HTML on standard input, the
// text helpers' result on standard output, raw bytes both ways.
//
//   texte            plain text of the HTML
//   corps            the body of the document
//   plier            the folded form used for matching
//   passages TITRE   the article's passages, one JSON array of
//                    {"libelle": text or null, "texte": text}, in order
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::outils {

int commande_texte(std::istream& entree, std::ostream& sortie);
int commande_corps(std::istream& entree, std::ostream& sortie);
int commande_plier(std::istream& entree, std::ostream& sortie);
int commande_passages(std::string_view titre, std::istream& entree, std::ostream& sortie);

// Runs `arguments` (the subcommand and its operands) when the subcommand is
// one of the above: the exit status (2 with a usage line on `erreurs` for
// wrong operands). Nothing for any other subcommand.
std::optional<int> commande_texte_zim(const std::vector<std::string>& arguments, std::istream& entree,
                                      std::ostream& sortie, std::ostream& erreurs);

}  // namespace tarvik::outils
