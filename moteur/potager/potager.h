// The French kitchen-garden planner: the INRAE Pépinière-Mesclun
// market-garden base compiled in, its week ranges turned into months, the
// monthly calendar of sowing, planting out and harvest, and the growing-area
// estimate. No I/O: the commands hand in what they read of the household.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/calculs/hypotheses.h"
#include "moteur/foyer/membres.h"

namespace tarvik::potager {

using calculs::DefinitionHypothese;
using calculs::HypotheseCalcul;
using calculs::SourceHypothese;

struct Rendement {
    double min = 0;
    double max = 0;
    std::string unite;
    std::string ligne;
};

using Semaines = std::array<std::uint32_t, 2>;

struct Cycle {
    bool abri = false;
    std::string implantation;  // "semis", "plantation" or "non précisée"
    Semaines semaines_implantation{};
    Semaines semaines_recolte{};
    std::string ligne;
};

struct Legume {
    std::string nom;
    std::optional<std::string> famille;  // none where the public copy does not give it
    std::optional<Rendement> rendement;
    std::vector<Cycle> cycles;
    std::optional<std::uint32_t> section;  // none where the public copy does not give it
};

struct BasePotager {
    std::string extrait_le;
    std::string version;
    std::vector<Legume> legumes;
};

// The text of the base; an Erreur says what does not read.
BasePotager lire_texte_base_potager(std::string_view texte);
// The embedded base, parsed once; a text that does not read stops the program.
const BasePotager& lire_base_potager();

// The months (bit m-1 for month m) that the range touches.
std::uint16_t mois_de_la_plage(std::uint32_t premiere, std::uint32_t derniere);
// "semaines 44 à 18 de l'année suivante (Octobre à Mai)".
std::string texte_semaines(std::uint32_t premiere, std::uint32_t derniere);

enum class Operation { semer, planter, recolter };

struct EntreeCalendrier {
    std::string legume;
    std::optional<std::string> famille;
    bool abri = false;
    std::vector<std::string> periodes;
    SourceHypothese source;
};

// `mois` is 1 to 12; the caller refuses any other month.
std::vector<EntreeCalendrier> entrees_calendrier(const BasePotager& base, unsigned mois, std::optional<bool> abri,
                                                 Operation operation);

HypotheseCalcul hypothese_potager(const DefinitionHypothese& definition);
double mediane(std::vector<double> valeurs);

namespace definitions {
extern const DefinitionHypothese semaines_en_mois;
extern const DefinitionHypothese portions_fruits_legumes;
extern const DefinitionHypothese portion_fruits_legumes;
extern const DefinitionHypothese personnes_potager;
extern const DefinitionHypothese rendement_retenu;
}  // namespace definitions

// The answers of the commands catalogue_potager, calendrier_potager and
// surface_potager; errors are French sentences. The catalogue's
// "message_surface" says, before any estimate, that the base has no yields.
nlohmann::ordered_json catalogue_potager(const BasePotager& base);
nlohmann::ordered_json calendrier_potager(const BasePotager& base, std::string_view zone, std::uint64_t mois,
                                          std::optional<bool> abri);
nlohmann::ordered_json surface_potager(const BasePotager& base, const std::vector<foyer::Membre>& membres,
                                       double part);

}  // namespace tarvik::potager
