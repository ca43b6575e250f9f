// The home page's summary of the household's preparation: places, members,
// the checklist, what is expired or due soon, the priority findings of the
// review of every place, go-bags, stocks, autonomy, the running operation,
// the family and crisis plans and the equipment review. Computed afresh at
// each call; the caller holds EtatFoyer's lock and has read the map inputs
// before taking it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/operation.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/plan_familial.h"
#include "moteur/preparation/plans_crise.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::preparation {

struct EtatGeneral {
    std::uint64_t habitations = 0;
    bool adresse_principale = false;
    std::uint64_t risques_proposes = 0;  // suggested and not retained, "socle" aside
    std::uint64_t taches_faites = 0;
    std::uint64_t taches_total = 0;
    std::uint64_t perimes = 0;
    std::uint64_t peremptions_30_jours = 0;
    std::uint64_t membres = 0;  // pets included
    notifications::AutonomieFoyer autonomie;
    std::optional<foyer::OperationEnCours> operation;
    std::uint64_t prioritaires = 0;  // distinct (place or household, key) pairs
    std::uint64_t scenarios_choisis = 0;
    std::uint64_t sacs_commences = 0;
    std::uint64_t sacs_complets = 0;
    std::uint64_t sacs_a_verifier = 0;
    std::vector<std::string> categories_stock;  // sorted, no repeats
    BilanPlanFamilial plan;
    ResumePlansCrise plans_crise;
    objets::BilanEquipement equipement;  // only its figures are answered
};

// The main place decides: the first principal place, else the first place;
// it counts as located with a latitude, an address or a town.
bool adresse_principale(const std::vector<foyer::Habitation>& habitations);

// The review of each place takes the same map inputs (none: not available).
EtatGeneral calculer_etat_general(base::Connexion& connexion,
                                  const CoucheRisques& sites_risques,
                                  const std::optional<RechercheInondation>& zones_inondables,
                                  const std::optional<RechercheInondation>& zones_aleas_us,
                                  const foyer::ServicesObjetsLieu* objets = nullptr,
                                  const Horloge& horloge = horloge_systeme());

// The nineteen keys in order.
nlohmann::ordered_json etat_general_json(const EtatGeneral& etat);

}  // namespace tarvik::preparation
