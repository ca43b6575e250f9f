// Views of the household's composition that several modules share: a
// member's age band, the special needs declared, who carries whose bag and
// the scenarios some place prepares for. Readers only; the caller holds
// EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/membres.h"

namespace tarvik::foyer {

// "bebe", "petit-enfant", "enfant", "adolescent", "adulte" or "animal".
std::string tranche_du_membre(const Membre& membre, std::int64_t annee_courante);

// The keys of `liste`, in its order, that equal one of the comma-separated
// items of `texte` exactly (no trimming, no case folding).
std::vector<std::string> cles_presentes(std::initializer_list<std::string_view> liste, std::string_view texte);

// The need keys of the setting `besoins`, in the fixed order "aines",
// "mobilite-reduite", "sante-electrique", "sans-voiture".
std::vector<std::string> lire_besoins_particuliers(base::Connexion& connexion);

// (member id, the id of the member who carries its bag), in database order.
std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> lire_porte_par(base::Connexion& connexion);

// Each scenario key retained by at least one place, once.
std::vector<std::string> lire_scenarios_foyer(base::Connexion& connexion);

}  // namespace tarvik::foyer
