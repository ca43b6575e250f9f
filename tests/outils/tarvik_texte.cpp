// tarvik-texte: the text subcommands of tarvik-zim on their own, for the
// shell and the tests. Never installed.
//
//   tarvik-texte texte|corps|plier < page.html
//   tarvik-texte passages TITRE < article.html
#include <iostream>
#include <string>
#include <vector>

#include "tests/outils/zim_texte.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (auto statut = tarvik::outils::commande_texte_zim(arguments, std::cin, std::cout, std::cerr)) return *statut;
    std::cerr << "usage : tarvik-texte texte|corps|plier|passages TITRE < page.html\n";
    return 2;
}
