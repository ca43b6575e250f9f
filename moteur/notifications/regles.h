// What the engine's rules share during one computation: the facts read at
// its start and the list under construction. Internal to the engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/operation.h"
#include "moteur/notifications/alertes.h"
#include "moteur/notifications/faits_foyer.h"

namespace tarvik::notifications {

struct ContexteRegles {
    base::Connexion& connexion;
    const ReglagesMoteurNotifications& reglages;
    const std::map<std::string, EtatNotification>& etats;
    std::vector<Alerte>& alertes;
    const std::vector<foyer::Membre>& membres;
    const std::vector<foyer::Habitation>& habitations;
    const std::optional<foyer::OperationEnCours>& operation;
    std::int64_t aujourdhui = 0;  // days since 1970-01-01

    void ajouter(Alerte alerte) { ajouter_alerte(etats, alertes, std::move(alerte)); }
    // Read at the first rule that needs them, then shared by every rule and
    // every place's review.
    const FaitsFoyer& faits() {
        if (!faits_) faits_ = lire_faits_foyer(connexion, habitations, membres, *reglages.horloge);
        return *faits_;
    }
    const AutonomieFoyer& autonomie() { return faits().autonomie; }
    std::optional<FaitsFoyer> faits_ = std::nullopt;
};

// The eleven preparation rules, in their order.
void evaluer_regles_preparation(ContexteRegles& contexte);
// The four operation rules, in their order.
void evaluer_regles_operations(ContexteRegles& contexte);
// One item per active reminder that is due and whose mode is switched on.
void evaluer_rappels(ContexteRegles& contexte, const std::vector<RappelNotification>& rappels);

}  // namespace tarvik::notifications
