// Day helpers of the object engine: today's day number, the strict reading
// of a date typed by the household, and month arithmetic that clamps the day
// to the target month. Pure apart from the clock; they never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moteur/commun/horloge.h"

namespace tarvik::objets {

// Whole days since 1970-01-01 UTC; 0 for a clock set before 1970.
std::int64_t jours_depuis_epoque(const Horloge& horloge = horloge_systeme());

// The day number of `texte` when it is exactly YYYY-MM-DD and a real
// calendar day ("2025-02-30", "2024-1-05" and "2024-01-05T10:00" have none).
// For what the household types; a date read back from the database goes
// through `foyer::lire_date_iso`, since a restore or a sync stores it unchecked.
std::optional<std::int64_t> lire_date_reelle(std::string_view texte);

// The real day `date`, `mois` months later, its day cut to the target
// month's length (2024-01-31 + 1 gives 2024-02-29). None for a date that is
// not a real day, a negative count, or a year past 9999.
std::optional<std::string> ajouter_mois(std::string_view date, std::int64_t mois);

// Twelve months later, clamped the same way, for any text with a day number
// whose year, month and day are digits: stored dates that roll over
// ("2025-02-30") still get a date.
std::optional<std::string> date_un_an_apres(std::string_view date);

// The shortest decimal text that reads back as the same number (0, -2,
// 1000000.5, 1e+20); NaN and the infinities as NaN, inf and -inf.
std::string nombre_decimal_court(double valeur);

}  // namespace tarvik::objets
