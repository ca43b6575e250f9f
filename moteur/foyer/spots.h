// Radio-map spots: the subscriptions (`spot_abonnements`) and the user's own
// contributions (`spot_contributions`) attached to a spot key, "local:<id>"
// for a map element of this device or "radio:<n>" for a radio map object.
// These operations keep the rows on the right key when an element is shared
// or unshared, link an element to its radio object, drop a spot's data, and
// read the rows for the lists. Both tables stay on this device (not synced).
// The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"

namespace tarvik::foyer {

struct AbonnementSpot {
    std::string cle_spot;
    std::string nom;
    std::string categorie;
    std::int64_t abonne_le_ms = 0;
    std::int64_t vu_le_ms = 0;  // only grows
};

struct ContributionSpot {
    std::optional<std::int64_t> id;
    std::string cle_spot;
    std::string auteur;
    std::string genre = "observation";
    std::optional<std::string> etat;
    std::optional<std::string> gravite;
    std::string texte;
    std::int64_t le_ms = 0;
};

std::string cle_spot_locale(std::int64_t element_id);
std::string cle_spot_radio(std::string_view objet_radio);

// Moves the subscription and the contributions of `ancienne` to `nouvelle`,
// in one transaction: a failure leaves both keys as they were. A followed
// target keeps its own `abonne_le_ms`, takes the moved name and category
// and keeps the later `vu_le_ms`. Equal keys: nothing runs.
void changer_cle_spot(base::Connexion& connexion, std::string_view ancienne, std::string_view nouvelle);

// Sets (or, with none, clears to NULL) the element's `objet_radio`. An id
// that names no element changes nothing and is no error.
void lier_objet_radio_element_carte(base::Connexion& connexion, std::int64_t element_id,
                                    std::optional<std::string_view> objet_radio);

// Deletes the key's subscription, then its contributions, in one
// transaction. A key without rows is no error.
void effacer_abonnement_spot(base::Connexion& connexion, std::string_view cle_spot);

// Row readers over the two list statements: each call steps once and gives
// the row, or none after the last one.
std::optional<AbonnementSpot> abonnements_spots_sql(base::Requete& requete);
std::optional<ContributionSpot> spots_locaux(base::Requete& requete);

// Newest subscription first; oldest contribution first (then by id).
std::vector<AbonnementSpot> lire_abonnements_spots(base::Connexion& connexion);
std::vector<ContributionSpot> lire_contributions_spots(base::Connexion& connexion);

nlohmann::ordered_json abonnement_spot_json(const AbonnementSpot& abonnement);
nlohmann::ordered_json contribution_spot_json(const ContributionSpot& contribution);

}  // namespace tarvik::foyer
