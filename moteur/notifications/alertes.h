// The notification engine: on demand, the household's keyed notification
// items in the preparation and operation modes, each with a fingerprint of
// the facts it states and the user's acknowledgement or snooze for that
// fingerprint. It reads the household database only and keeps nothing
// between calls; the caller holds EtatFoyer's lock for the whole run.
// Items carry a code and values, never text: the interface writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/notifications/enregistrements.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/notifications/magasin.h"
#include "moteur/objets/recommandation.h"

namespace tarvik::notifications {

struct Alerte {
    std::string cle;
    std::string empreinte;
    ModeNotification mode = ModeNotification::preparation;
    PrioriteNotification priorite = PrioriteNotification::info;
    std::string categorie;
    std::string code;
    nlohmann::ordered_json valeurs = nlohmann::ordered_json::object();
    std::optional<std::string> page;
    std::optional<std::string> onglet;
    std::optional<std::int64_t> rappel_id;
    std::optional<std::string> echeance;
    bool acquittee = false;
    std::optional<std::string> reportee_jusquau;
};

// The thirteen keys in their fixed order.
nlohmann::ordered_json alerte_en_json(const Alerte& alerte);
nlohmann::ordered_json alertes_en_json(const std::vector<Alerte>& alertes);

// The findings of one place's preparation review, from the household's
// facts the engine already read; those on the objects' expiry dates, which
// the priority count leaves out, may be missing.
using RevuePreparation =
    std::function<std::vector<objets::Recommandation>(base::Connexion&, std::int64_t, const FaitsFoyer&)>;

struct ReglagesMoteurNotifications {
    std::int64_t seuil_peremption_jours = 30;  // held to 1..365 by the engine
    std::int64_t seuil_papiers_jours = 60;     // held to 1..365
    double autonomie_critique_jours = 3;
    std::uint32_t point_situation_min = 120;   // 0: no status-update item
    bool preparation = true;
    bool operations = true;
    bool sacs_et_energie = true;
    bool cave = true;
    // Runs the preparation review of a place for the priority-findings
    // rule; empty, that rule raises nothing.
    RevuePreparation revue_preparation;
    // Today for the rules that count whole days; SQL's 'now' serves the rest.
    const Horloge* horloge = &horloge_systeme();
};

struct ResultatNotifications {
    std::vector<Alerte> alertes;
    std::map<std::string, EtatNotification> etats;
    std::vector<RappelNotification> rappels;
    std::optional<std::string> operation_titre;
    bool operation_active = false;
    bool foyer_renseigne = false;
};

// The whole computation; a failed query ends it with that error and no list.
ResultatNotifications calculer_notifications(base::Connexion& connexion, const ReglagesMoteurNotifications& reglages);

// An item whose code is its key, without reminder or due date.
Alerte nouvelle_alerte(std::string cle, std::string empreinte, ModeNotification mode, PrioriteNotification priorite,
                       std::string categorie, nlohmann::ordered_json valeurs, std::string page,
                       std::optional<std::string> onglet);

// Appends `alerte` with the state stored for its key, which applies only
// while its fingerprint is the item's own.
void ajouter_alerte(const std::map<std::string, EtatNotification>& etats, std::vector<Alerte>& alertes,
                    Alerte alerte);

// Stable: by priority (critique first), by mode text ("operations" before
// "preparation"), then by key bytes.
void trier_alertes(std::vector<Alerte>& alertes);

// Fingerprint pieces: exactly one decimal, half away from zero ("2.0");
// the same rounding as a number for `valeurs` (null when not finite).
std::string un_decimal(double valeur);
nlohmann::ordered_json arrondi_un_decimal(double valeur);
// Names joined with "|", all of them or only the first `combien`.
std::string joindre(const std::vector<std::string>& noms, std::size_t combien = SIZE_MAX);
// The first three names, as a JSON list.
nlohmann::ordered_json exemples(const std::vector<std::string>& noms);

}  // namespace tarvik::notifications
