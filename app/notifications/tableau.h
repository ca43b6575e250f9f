// The notification board that `etat_notifications` answers: the engine's
// household items and the items only the application can see (backup age,
// radio link, messages, SOS, module and group batteries, map dangers,
// silent contacts), each with the user's stored state for its fingerprint,
// sorted, with the reminders, the quiet-hours flag and the permission.
// Computed on demand; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commandes/etats.h"
#include "moteur/commun/horloge.h"
#include "moteur/notifications/alertes.h"

namespace tarvik::app {

struct TableauNotifications {
    std::vector<notifications::Alerte> alertes;
    std::vector<notifications::RappelNotification> rappels;
    bool operation_active = false;
    std::optional<std::string> operation_titre;
    nlohmann::ordered_json reglages;  // the settings section as stored, not clamped
    std::string permission;           // "accordee" or "indisponible"
    bool dans_heures_calmes = false;
};

nlohmann::ordered_json tableau_en_json(const TableauNotifications& tableau);

// Reads EtatParametres, EtatFoyer and Chemins (required) and EtatRadio and
// EtatNotificationsSysteme (when registered: without a station there is no
// radio item). The locks are taken one after the other, never together.
// An engine failure or an unreadable backup setting fails the whole board.
TableauNotifications evaluer_alertes_app(const Etats& etats, const Horloge& horloge = horloge_systeme());

// Whole days since the backup date `date` (its first ten bytes, YYYY-MM-DD),
// never below 0; nothing when the date cannot be read.
std::optional<std::int64_t> age_sauvegarde_jours(std::string_view date, std::int64_t maintenant_ms);

}  // namespace tarvik::app
