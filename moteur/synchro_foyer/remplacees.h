// Local versions that a received row replaced: the merge keeps the sync
// rule (the greater stamp wins on every device), and the losing side keeps
// its own version of a row it had edited since its last session with that
// peer, to show and to put back as a new edit. Device-local, never synced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/synchro_foyer/lignes.h"

namespace tarvik::synchro_foyer {

// The local row about to be replaced by `recue` from device `pair`, when
// this device made it after its last completed session with `pair` and the
// received stamp is greater; none otherwise.
std::optional<LigneSynchro> version_a_garder(base::Connexion& connexion, const LigneSynchro& recue,
                                             std::int64_t pair);
// Records `locale`, replaced by `recue` (deleted or not) from `pair`.
void garder_version_remplacee(base::Connexion& connexion, const LigneSynchro& locale, const LigneSynchro& recue,
                              std::int64_t pair);

// End of a completed session with `pair`: this device's edits up to now are known there.
void noter_session_terminee(base::Connexion& connexion, std::int64_t pair);
// The peer's name, for the kept versions that do not have it yet.
void nommer_pair_remplacant(base::Connexion& connexion, std::int64_t pair, const std::string& nom);

struct VersionRemplacee {
    std::int64_t id = 0;
    std::string tab;
    std::string sujet;                  // the row's name, "" when it has none
    std::string avant;                  // the local values that differ, ", "-joined
    std::optional<std::string> apres;   // the winning values; none for a deletion
    std::int64_t de = 0;                // the winning device's number
    std::optional<std::string> de_nom;  // its name, once a session told it
    std::int64_t le_ms = 0;
};
// The kept versions not yet put back or dismissed, newest first.
std::vector<VersionRemplacee> versions_remplacees(base::Connexion& connexion);
nlohmann::ordered_json version_remplacee_en_json(const VersionRemplacee& v);

// Writes the kept version back as a new edit of this device (its stamp
// above everything received), in a transaction with the journal on.
void retablir_version_remplacee(base::Connexion& connexion, std::int64_t id);
// Drops the kept version from the list.
void ecarter_version_remplacee(base::Connexion& connexion, std::int64_t id);

}  // namespace tarvik::synchro_foyer
