// One clock for both sides of a test: the C++ clock the engine reads for
// today, and SQL's 'now' on every connection opened while it lives (a VFS
// wrapping the default one answers the set time instead of the system's).
// Open the connections after building it: a connection keeps the VFS it
// was opened with.
#pragma once

#include <cstdint>
#include <string_view>

#include "moteur/commun/horloge.h"

namespace tarvik::test {

class HorlogeSql final : public Horloge {
public:
    explicit HorlogeSql(std::int64_t ms);
    // "YYYY-MM-DD HH:MM:SS", UTC.
    explicit HorlogeSql(std::string_view utc);
    ~HorlogeSql() override;
    HorlogeSql(const HorlogeSql&) = delete;
    HorlogeSql& operator=(const HorlogeSql&) = delete;

    std::int64_t maintenant_ms() const override;
    void regler_ms(std::int64_t ms);
    void avancer_ms(std::int64_t delta);
    void avancer_minutes(std::int64_t minutes) { avancer_ms(minutes * 60'000); }
};

// Milliseconds since 1970 of a UTC "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD").
std::int64_t ms_utc(std::string_view texte);

}  // namespace tarvik::test
