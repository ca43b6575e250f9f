// The crisis logbook: dated notes of the household, each tied at creation
// to the crisis operation running then, listed through one folded filter.
// The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"

namespace tarvik::carnet {

struct EvenementCarnet {
    std::string scenario;
    std::string titre;
    std::string debut;
};

struct EntreeCarnet {
    std::optional<std::int64_t> id;
    std::optional<std::string> le;
    std::string categorie;
    std::string texte;
    std::optional<double> lat;
    std::optional<double> lon;
    std::string auteur;
    std::optional<EvenementCarnet> evenement;
};

struct FiltreCarnet {
    std::optional<std::string> categorie;
    std::string recherche;
    std::optional<std::string> evenement;
};

// The six codes, in the order the interface shows them.
inline constexpr std::string_view categories_carnet[] = {"evenement", "decision", "sante",
                                                         "ressources", "radio", "meteo"};

// Readers of the interface's records: a wrong type or a missing key is refused.
FiltreCarnet lire_filtre_carnet(const nlohmann::json& valeur);
EntreeCarnet lire_entree_carnet(const nlohmann::json& valeur);

nlohmann::ordered_json entree_en_json(const EntreeCarnet& entree);
nlohmann::ordered_json evenement_en_json(const EvenementCarnet& evenement);

// Lower case, then the logbook's own letters folded (ì, ò, å, ø, ý are not).
std::string plier_carnet(std::string_view texte);
bool passe_filtre(const EntreeCarnet& entree, const FiltreCarnet& filtre);

// The entries passing the filter, newest first (`le`, then `id`, descending),
// incidents titled in the household's territory.
std::vector<EntreeCarnet> carnet_recent(base::Connexion& connexion, const FiltreCarnet& filtre);

// Each incident once, the newest entry's copy, greatest start first.
std::vector<EvenementCarnet> evenements_carnet(base::Connexion& connexion);

// Checks, then creates or updates; answers the entry's number. An update of
// a number no entry has is refused and writes nothing.
std::int64_t enregistrer_entree_carnet(base::Connexion& connexion, const EntreeCarnet& entree);
void supprimer_entree_carnet(base::Connexion& connexion, std::int64_t id);

}  // namespace tarvik::carnet
