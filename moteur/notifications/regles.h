// What the engine's rules share during one computation: the facts read at
// its start and the list under construction. Internal to the engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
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
        if (!faits_) faits_ = faits_foyer_memorises(connexion, nullptr, false, *reglages.horloge);
        return *faits_;
    }
    const AutonomieFoyer& autonomie() { return faits().autonomie; }
    std::shared_ptr<const FaitsFoyer> faits_ = nullptr;

    // Runs a rule that reads only the kept facts, the tables they come from,
    // today and the settings named in `reglages_lus`: its items are worked
    // out once per kept facts and the board's states applied afresh.
    template <class Regle>
    void garder(std::string_view regle, const std::string& reglages_lus, Regle&& calcul) {
        const auto generation = faits().generation;
        if (generation == 0) return calcul();
        auto& garde = items_gardes(regle);
        const auto cle = std::to_string(generation) + ":" + std::to_string(aujourdhui) + ":" + reglages_lus;
        if (garde.cle == cle) {
            for (auto a : garde.items) ajouter(std::move(a));
            return;
        }
        const auto debut = alertes.size();
        calcul();
        garde.cle = cle;
        garde.items.assign(alertes.begin() + static_cast<std::ptrdiff_t>(debut), alertes.end());
        for (auto& a : garde.items) {
            a.acquittee = false;
            a.reportee_jusquau.reset();
        }
    }
    struct ItemsGardes {
        std::string cle;
        std::vector<Alerte> items;
    };
    ItemsGardes& items_gardes(std::string_view regle);
};

// The eleven preparation rules, in their order.
void evaluer_regles_preparation(ContexteRegles& contexte);
// The four operation rules, in their order.
void evaluer_regles_operations(ContexteRegles& contexte);
// One item per active reminder that is due and whose mode is switched on.
void evaluer_rappels(ContexteRegles& contexte, const std::vector<RappelNotification>& rappels);

}  // namespace tarvik::notifications
