// The insurance inventory file: rows the interface assembled, written as
// CSV (UTF-8 with a byte order mark) into the exports folder, named after a
// cleaned stem and the UTC date. The file lists serial numbers, prices and
// where valuables are kept, so it is private (0600) and written atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/horloge.h"
#include "moteur/objets/inventaire_imprimable.h"

namespace tarvik::objets {

// The first 80 characters of `nom`, each one neither a letter nor a digit
// made "-", without "-" at either end.
std::string souche_fichier(std::string_view nom);

// Refuses a separator other than "," or ";" before writing anything;
// answers the written file's path. With `imprimable`, its page to print
// (the same rows, see inventaire_imprimable.h) is written beside it under
// the same name ending in ".fods".
std::filesystem::path exporter_inventaire_assurance(const std::filesystem::path& exports, std::string_view nom,
                                                    const std::vector<std::vector<std::string>>& lignes,
                                                    std::string_view separateur,
                                                    const Horloge& horloge = horloge_systeme(),
                                                    const InventaireImprimable* imprimable = nullptr);

}  // namespace tarvik::objets
