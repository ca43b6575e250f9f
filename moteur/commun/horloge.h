// The wall clock, behind an interface so that tests can set the time.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

class Horloge {
public:
    virtual ~Horloge() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t maintenant_ms() const = 0;
};

// The UTC calendar date of the clock, AAAA-MM-JJ; a clock set before 1970
// counts as 1970-01-01.
std::string date_du_jour_utc(const Horloge& horloge);

// Days in a month of the proleptic Gregorian calendar, `mois` from 1 to 12.
std::int64_t jours_du_mois(std::int64_t annee, std::int64_t mois);

// The system's real-time clock.
const Horloge& horloge_systeme();

}  // namespace tarvik
