// The installed archives described: for the encyclopaedia page
// (`livres_zim`) and for the assistant (`wikipedias_disponibles`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/wikipedia/index_wikipedia.h"

namespace tarvik::wikipedia {

nlohmann::ordered_json etat_index_json(const EtatIndex& etat);

// One object per archive that could be described, in the order given.
nlohmann::ordered_json livres_zim(EtatWikipedia& etat, const std::vector<std::string>& fichiers,
                                  const std::optional<std::string>& en_cours);

// The whole listing: copies `en_cours`, lists and prunes the cache, describes.
nlohmann::ordered_json livres_wikipedia(EtatWikipedia& etat);

struct WikipediaDisponible {
    std::shared_ptr<const zim::ArchiveZim> archive;
    std::string fichier;
    std::string date;  // seven characters, or "date inconnue"
    std::string langue;  // "en" or "fr"
    std::optional<fs::path> index;  // when complete
    std::uint16_t numero = 0;
};

std::vector<WikipediaDisponible> wikipedias_disponibles(const std::vector<fs::path>& archives,
                                                        const fs::path& dossier_index);

}  // namespace tarvik::wikipedia
