// The reflex sheet: the during- and after-event instructions of the
// territory for one scenario (with the common "socle" ones), split by
// whether the household's condition for each holds. The caller holds
// EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

struct SourceConsigne {
    std::string_view document;  // document key
    std::string_view libelle;   // document title
    std::optional<int> page;
    std::optional<std::string_view> article;
};

struct ConsigneTerritoire {
    std::string_view scenario;
    std::string_view cle;
    std::string_view phase;  // "avant", "pendant", "apres"
    std::string_view texte;
    SourceConsigne source;
    std::string_view condition;  // one of conditions_consignes
};

// The 16 condition keys, in the table's order.
std::span<const std::string_view> conditions_consignes();
// The territory's instruction table, in its order.
std::span<const ConsigneTerritoire> consignes_territoire(Territoire territoire);

struct FicheReflexes {
    std::vector<const ConsigneTerritoire*> consignes;
    std::vector<const ConsigneTerritoire*> ecartees;
};

// The instructions of phase "pendant" or "apres" whose scenario is
// `scenario` or "socle", in table order; conditions are judged for the
// place (none when the id is null or names no place), the members and the
// particular needs (setting `besoins`).
FicheReflexes consignes_scenario(base::Connexion& connexion, std::string_view scenario,
                                 std::optional<std::int64_t> habitation_id);

nlohmann::ordered_json source_consigne_json(const SourceConsigne& source);
nlohmann::ordered_json consigne_json(const ConsigneTerritoire& consigne);
nlohmann::ordered_json fiche_reflexes_json(const FicheReflexes& fiche);

}  // namespace tarvik::foyer
