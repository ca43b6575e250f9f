// Household settings (table `reglages`), the territory they choose, day
// texts read as day numbers, and the statement runner that overwrites
// deleted personal content in the file. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"

namespace tarvik::foyer {

std::optional<std::string> lire_reglage(base::Connexion& connexion, std::string_view cle);
// No value deletes the key: a missing key and a deleted key are one state.
void ecrire_reglage(base::Connexion& connexion, std::string_view cle, std::optional<std::string_view> valeur);
void effacer_reglage(base::Connexion& connexion, std::string_view cle);

enum class Territoire { france, etats_unis, royaume_uni };

// "fr", "us" or "uk", trimmed and lower-cased first; anything else is none.
std::optional<Territoire> territoire_depuis_texte(std::string_view texte);
// The setting `territoire`; France when it is missing or unknown.
Territoire territoire_du_foyer(base::Connexion& connexion);

// Days since 1970-01-01 of the text's first ten characters (YYYY-MM-DD,
// signed pieces, day 1-31 counting on past the month's end), or none.
std::optional<std::int64_t> lire_date_iso(std::string_view texte);

// Runs `sql` (one parameter, ?1 = id) with secure deletion on, and switches
// it off afterwards whatever the statement gave.
void executer_avec_secure_delete(base::Connexion& connexion, std::string_view sql, std::int64_t id);

}  // namespace tarvik::foyer
