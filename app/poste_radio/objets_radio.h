// The shared map objects of the radio station as one list: points, zones
// and routes with the contributions other stations added to them, the most
// recently active first. The tactical map and the notification board read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/poste_radio/etat_radio.h"

namespace tarvik::app {

struct ContributionVue {
    std::string id, cible, genre;
    std::optional<std::string> etat, gravite;
    std::string texte;
    std::uint32_t de = 0;
    std::uint64_t le_ms = 0;
    bool en_attente = false;
};

struct ObjetRadioVue {
    std::string id;
    std::string forme;  // "point", "zone" or "trajet"
    std::string categorie, nom, note;
    std::vector<std::array<double, 2>> coordonnees;  // latitude, longitude in degrees
    std::uint32_t de = 0;
    std::uint64_t le_ms = 0;
    bool en_attente = false;
    std::vector<std::string> profils;
    std::optional<std::uint64_t> signale_le_ms;
    bool confirme = false;
    std::optional<nlohmann::ordered_json> infos;
    std::vector<ContributionVue> contributions;  // oldest first
    std::uint64_t derniere_activite_ms = 0;
};

// Under the station lock, released before it returns.
std::vector<ObjetRadioVue> lister_objets_radio(EtatRadio& etat);

nlohmann::ordered_json objet_radio_en_json(const ObjetRadioVue& objet);
nlohmann::ordered_json objets_radio_en_json(const std::vector<ObjetRadioVue>& objets);

}  // namespace tarvik::app
