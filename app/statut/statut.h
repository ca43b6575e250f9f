// The installation status: where the data lives and which optional parts
// (assistant, base maps, routing, relief, dictation) are ready to use.
// Reads the file system and the shared states, changes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assistant/etat_assistant.h"
#include "app/chemins/chemins.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "app/parole/dictee.h"

namespace tarvik::app {

// Names of the "*.pmtiles" entries of `dossier` (files or folders, links
// followed, "._" resource forks left out), in directory order.
std::vector<std::string> fonds_de_carte(const fs::path& dossier);

// Whether `dossier` holds a "*.zim" archive (not hidden) in `langue`.
bool wikipedia_presente(const fs::path& dossier, const std::string& langue);

// The whole answer, keys in their fixed order.
nlohmann::ordered_json statut_installation(const Chemins& chemins, foyer::EtatFoyer& foyer,
                                           EtatAssistant& assistant, const carte::EtatItineraires& itineraires,
                                           const carte::Relief& relief, const EtatDictee& dictee);

}  // namespace tarvik::app
