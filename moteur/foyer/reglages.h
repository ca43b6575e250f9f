// Household settings (table `reglages`), the territory they choose, day
// texts read as day numbers, and the statement runner that overwrites
// deleted personal content in the file. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

struct ChiffresDate {
    std::int64_t annee, mois, jour;
};
// The year, month and day of a text shaped "AAAA?MM?JJ" (any byte between
// them, anything after), or none when one of them is not digits.
std::optional<ChiffresDate> chiffres_de_date(std::string_view texte);

// Runs `sql` (one parameter, ?1 = id) with secure deletion on (it stays on:
// the household connection keeps it on for every statement).
void executer_avec_secure_delete(base::Connexion& connexion, std::string_view sql, std::int64_t id);

// A photo table's picture (`lecture`: one parameter, ?1 = the owner's id),
// or no bytes. Photos also arrive from linked devices, unchecked: only a
// picture of an accepted format goes to the web view.
std::vector<std::uint8_t> lire_photo(base::Connexion& connexion, std::string_view lecture, std::int64_t id);
// Replaces a photo in one transaction under secure deletion: `suppression`
// (?1 the id), then `insertion` (?1 the id, ?2 the bytes). A failed insert
// keeps the old photo.
void remplacer_photo(base::Connexion& connexion, std::string_view suppression, std::string_view insertion,
                     std::int64_t id, std::span<const std::uint8_t> image);

// Runs `travail` with secure deletion on, and leaves it on. Deleting a cell
// overwrites only that cell: the copies an insert or an update leaves in a
// page's free space when it moves cells around are overwritten only if
// secure deletion was on then too, so it is never switched off.
template <class F>
void sous_secure_delete(base::Connexion& connexion, F&& travail) {
    connexion.executer("PRAGMA secure_delete = ON;");
    travail();
}

}  // namespace tarvik::foyer
