/*
 * Checks how the station's position is chosen among GPS, device, module, fixed position and main
 * home, and how device and module reports are admitted into the store that feeds this choice. Time
 * comes from a clock the tests set and advance by hand, which makes age limits testable to the
 * millisecond. For device reports, a first fix is stored, the clock moves, and a second report is
 * either kept or refused; the stored date tells which of the two remains. JSON output is compared
 * as text, so key order and null fields count. Great-circle distances are compared with the
 * external geod program.
 */
#include "app/carte/position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

#include <cstdio>
#include <string>

namespace tarvik::app {
namespace {

// Dates and ages are in milliseconds since 1970, so seconde and minute are multiples of one
// millisecond.
constexpr std::int64_t maintenant_essai = 1'700'000'000'000, seconde = 1000, minute = 60 * seconde;

// The rows fix the order: a GPS fix up to 30 000 ms old, then a module fix preferred to a device
// fix of 10 min, then the device, the fixed position and last the main home. A source past its own
// limit is passed over, even when it is the only one measured.
TEST(PositionDuPoste, FreshestSourceByItsOwnLimit) {
    // Builds a fix from its age: no age gives no fix, and a negative age gives a date in the
    // future. An age of -10 min is stored as maintenant_essai + 600 000.
    auto fix = [](std::optional<std::int64_t> age, SourcePosition source) -> std::optional<PositionRelevee> {
        if (!age) return std::nullopt;
        return PositionRelevee{.latitude = 1, .longitude = 2, .le_ms = maintenant_essai - *age, .source = source};
    };
    using S = SourcePosition;
    const std::optional<std::int64_t> rien;
    // A fixed position needs both coordinates; with one of them missing it must be ignored rather
    // than completed with a zero.
    const PositionFixe fixe{45.0, 5.0}, sans_longitude{45.0, std::nullopt}, sans_latitude{std::nullopt, 5.0};
    // The pair is the main home, latitude first. Its values differ from those of the fixed
    // position, so the output shows which one was used.
    const PositionFixe fixe_et_lieu{45.0, 5.0, std::pair{43.3, 5.4}}, lieu_seul{{}, {}, std::pair{43.3, 5.4}};
    const struct {
        const char* nom;
        std::optional<std::int64_t> gps, appareil, module;
        PositionFixe fixe;
        std::optional<S> attendu;
    } cas[] = {
        {"gps 30 000 ms is still chosen", 30'000, 5 * seconde, rien, fixe, S::gps},
        {"gps 30 001 ms: device under 2 min", 30'001, 5 * seconde, rien, fixe, S::appareil},
        {"gps 30 001 ms, device 2 min exactly", 30'001, 2 * minute, rien, fixe, S::appareil},
        {"module 20 min beats device 10 min", rien, 10 * minute, 20 * minute, fixe, S::module},
        {"module 31 min: device 10 min", rien, 10 * minute, 31 * minute, fixe, S::appareil},
        {"no module: device 10 min", rien, 10 * minute, rien, fixe, S::appareil},
        {"device 16 min never: fixed position", rien, 16 * minute, rien, fixe, S::manuelle},
        {"device 16 min, no fixed position", rien, 16 * minute, 31 * minute, PositionFixe{}, std::nullopt},
        {"old gps is not chosen over the module", 31 * seconde, rien, 29 * minute, fixe, S::module},
        {"latitude without longitude", rien, rien, rien, sans_longitude, std::nullopt},
        {"longitude without latitude", rien, rien, rien, sans_latitude, std::nullopt},
        {"nothing at all", rien, rien, rien, PositionFixe{}, std::nullopt},
        {"gps fix dated in the future counts as fresh", -10 * minute, rien, rien, fixe, S::gps},
        {"the main home comes after the fixed position", rien, rien, rien, fixe_et_lieu, S::manuelle},
        {"the main home when nothing else is known", rien, 16 * minute, 31 * minute, lieu_seul, S::lieu},
        {"a gps fix 31 s old gives way to the main home", 31 * seconde, rien, rien, lieu_seul, S::lieu},
        {"a device fix beats the main home", rien, 10 * minute, rien, lieu_seul, S::appareil},
        {"a fresh gps fix beats the main home", 10 * seconde, rien, rien, lieu_seul, S::gps},
    };
    // The clock stands still for the whole table; with a real one, the 30 000 ms row could slip
    // past its limit while the test runs.
    const tarvik::test::HorlogeFixe horloge(maintenant_essai);
    for (const auto& c : cas) {
        PositionsConnues positions(horloge);
        positions.gps_point = fix(c.gps, S::gps);
        positions.appareil_point = fix(c.appareil, S::appareil);
        positions.module_point = fix(c.module, S::module);
        const auto p = position_du_poste(positions, c.fixe);
        ASSERT_EQ(p.has_value(), c.attendu.has_value()) << c.nom;
        // Rows that expect no position end here, since the assertion above has already compared
        // presence.
        if (!p) continue;
        EXPECT_EQ(p->source, *c.attendu) << c.nom;
        // A home or fixed position was not measured at a given moment: its date is 0 and its
        // measured fields are null.
        if (*c.attendu == S::lieu) {
            EXPECT_EQ(position_json(*p).dump(),
                      R"({"latitude":43.3,"longitude":5.4,"altitude_m":null,"le_ms":0,"source":"lieu",)"
                      R"("satellites":null,"precision_m":null,"vitesse_ms":null,"cap_deg":null})")
                << c.nom;
        } else if (*c.attendu == S::manuelle) {
            EXPECT_EQ(position_json(*p).dump(),
                      R"({"latitude":45.0,"longitude":5.0,"altitude_m":null,"le_ms":0,"source":"manuelle",)"
                      R"("satellites":null,"precision_m":null,"vitesse_ms":null,"cap_deg":null})")
                << c.nom;
        } else {
            // The date must be that of the chosen source's own fix, passed through unchanged, even
            // when it lies in the future.
            const auto age = *c.attendu == S::gps ? c.gps : *c.attendu == S::module ? c.module : c.appareil;
            EXPECT_EQ(p->le_ms, maintenant_essai - *age) << c.nom;
        }
    }
}

TEST(PositionDuPoste, FixSerialisesItsNineKeysInOrder) {
    const PositionRelevee p{.latitude = 48.5,
                            .longitude = -2.25,
                            .altitude = 12.5,
                            .le_ms = 42,
                            .source = SourcePosition::gps,
                            .satellites = 7,
                            .precision = std::nullopt,
                            .vitesse = 1.5,
                            .cap = 90};
    // The comparison is on text, so it holds the key order and requires an absent precision to
    // appear as null instead of being omitted. Whole-number doubles keep their decimal, as in
    // 90.0.
    EXPECT_EQ(position_json(p).dump(),
              R"({"latitude":48.5,"longitude":-2.25,"altitude_m":12.5,"le_ms":42,"source":"gps","satellites":7,)"
              R"("precision_m":null,"vitesse_ms":1.5,"cap_deg":90.0})");
    // An empty optional serialises as a bare null, not as an object filled with nulls.
    EXPECT_EQ(position_json(std::optional<PositionRelevee>()).dump(), "null");
}

// From Paris, a point `metres` to the north.
FixAppareil au_nord(double metres, std::optional<double> precision) {
    // The factor is degrees per metre along a meridian on a sphere of radius 6371008.8 m, that is
    // 180 / (pi * 6371008.8). So 1000 m adds about 0.008993 degrees of latitude; the longitude
    // stays put, which keeps the distance equal to metres.
    return FixAppareil{.latitude = 48.85 + metres * 8.993203637245379e-6, .longitude = 2.35, .precision = precision};
}

// Three rules meet here. A much coarser report is refused up to 2 min after a precise one: 150 m
// after 30 m fails at 120 000 ms and passes 1 ms later. A jump that is too fast is refused: 1 km
// in 5 s is 200 m/s, while 1 km in 10 s passes. The speed rule yields when the stored precision is
// coarser than 40 m and the new one is under half of it: 100 to 45 passes, 100 to 50 does not.
TEST(PositionAppareil, PlausibilityAgainstThePreviousDeviceFix) {
    const std::optional<double> sans;
    const struct {
        const char* nom;
        std::optional<double> precision_avant;
        std::int64_t age_ms;  // of the stored fix
        double distance_m;
        std::optional<double> precision;
        bool accepte;
    } cas[] = {
        {"150 m after 30 m within 2 min", 30, 60 * seconde, 0, 150, false},
        {"150 m after 30 m, 2 min exactly", 30, 120 * seconde, 0, 150, false},
        {"150 m after 30 m more than 2 min ago", 30, 120 * seconde + 1, 0, 150, true},
        {"150 m after 130 m", 130, 60 * seconde, 0, 150, true},
        {"150 m after a fix without precision", sans, 60 * seconde, 0, 150, true},
        {"120 m exactly after 30 m", 30, 60 * seconde, 0, 120, true},
        {"negative precision counts as none", 30, 60 * seconde, 0, -150, true},
        {"1 km in 5 s", 20, 5 * seconde, 1000, 20, false},
        {"1 km in 5 s without precisions", sans, 5 * seconde, 1000, sans, false},
        {"1 km in 10 s is 100 m/s", 20, 10 * seconde, 1000, 20, true},
        {"1 km after 15 s", 20, 15 * seconde, 1000, 20, true},
        {"79 m at once", 20, 0, 79, 20, true},
        {"halved precision corrects a coarse fix", 100, 5 * seconde, 1000, 45, true},
        {"halved precision, stored fix within 40 m", 40, 5 * seconde, 1000, 15, false},
        {"precision not quite halved", 100, 5 * seconde, 1000, 50, false},
    };
    for (const auto& c : cas) {
        // The clock is advanced within a row, so each row needs its own; otherwise ages would add
        // up across the table.
        tarvik::test::HorlogeFixe horloge(maintenant_essai);
        PositionsConnues positions(horloge);
        // With nothing stored there is nothing to compare with, so the first report must go in
        // whatever its precision. Its date is maintenant_essai, and the clock moves only
        // afterwards, which makes age_ms its exact age.
        ASSERT_TRUE(enregistrer_position_appareil(positions, au_nord(0, c.precision_avant))) << c.nom;
        horloge.avancer_ms(c.age_ms);
        EXPECT_EQ(enregistrer_position_appareil(positions, au_nord(c.distance_m, c.precision)), c.accepte) << c.nom;
        // Declared after positions, the guard is destroyed first, so the mutex is released before
        // its owner goes away.
        std::lock_guard v(positions.verrou);
        const std::int64_t le_ms = positions.appareil_point->le_ms;
        // A refused report must leave the earlier fix and its date in place.
        EXPECT_EQ(le_ms, c.accepte ? maintenant_essai + c.age_ms : maintenant_essai) << c.nom;
    }
}

TEST(PositionAppareil, RangesAndCourse) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double latitude, longitude;
        bool accepte;
    } limites[] = {{90, 180, true}, {-90, -180, true}, {90.000001, 0, false}, {0, -180.000001, false},
                   {nan, 0, false}, {0, inf, false}};
    for (const auto& c : limites) {
        PositionsConnues positions;
        EXPECT_EQ(enregistrer_position_appareil(positions, {.latitude = c.latitude, .longitude = c.longitude}),
                  c.accepte)
            << c.latitude << " " << c.longitude;
    }

    const struct {
        double cap;
        // Courses are brought into [0, 360). For -1e-20, adding 360 rounds to exactly 360, which
        // must still come out as 0. A course that is not finite is dropped, but the report is
        // kept.
        std::optional<double> attendu;
    } caps[] = {{370, 10}, {-10, 350}, {720, 0}, {-360, 0}, {-1e-20, 0}, {359.5, 359.5}, {nan, std::nullopt},
                {-inf, std::nullopt}};
    for (const auto& c : caps) {
        PositionsConnues positions;
        // The infinite altitude and the negative speed are bad on purpose: they must be left out
        // without causing the report to be refused.
        ASSERT_TRUE(enregistrer_position_appareil(
            positions, {.latitude = 1, .longitude = 2, .altitude = inf, .vitesse = -1, .cap = c.cap}));
        const auto p = *positions.appareil_point;
        ASSERT_EQ(p.cap.has_value(), c.attendu.has_value()) << c.cap;
        if (c.attendu) {
            EXPECT_EQ(*p.cap, *c.attendu) << c.cap;
            // -0.0 equals 0 for EXPECT_EQ, so only the sign bit reveals it; fmod(-360, 360), for
            // instance, gives -0.0.
            EXPECT_FALSE(std::signbit(*p.cap)) << c.cap;
        }
        EXPECT_FALSE(p.altitude || p.vitesse);
        EXPECT_EQ(p.source, SourcePosition::appareil);
    }
}

TEST(PositionAppareil, TheReportsEdgeCasesOnAnInjectedClock) {
    const std::optional<double> sans;
    const struct {
        const char* nom;
        bool precedent;
        std::optional<double> precision_avant;
        // Negative values move the clock back, so the new report is dated before the stored fix.
        std::int64_t apres_ms;
        double distance_m;
        std::optional<double> precision;
        // The speed rule does not last: 100 km after 2 min + 1 ms is over 800 m/s and is still
        // kept, whereas the same jump after 14.999 s is refused. At age 0, dividing by 50 ms
        // avoids a division by zero: 500 m then counts as 10 000 m/s.
        bool garde;
    } cas[] = {
        {"no device fix yet: stored whatever its precision", false, sans, 0, 0, 5'000, true},
        {"2 min + 1 ms later, 100 km away", true, 10, 2 * minute + 1, 100'000, 10, true},
        {"100 km 14.999 s later", true, 10, 14'999, 100'000, 10, false},
        {"150 m 30 s after 20 m", true, 20, 30 * seconde, 0, 150, false},
        {"150 m 30 s after a fix without precision", true, sans, 30 * seconde, 0, 150, true},
        {"2 km in 10 s", true, sans, 10 * seconde, 2'000, sans, false},
        {"2 km in 16 s", true, sans, 16 * seconde, 2'000, sans, true},
        {"500 m 1 s after 60 m, precision 25", true, 60, seconde, 500, 25, true},
        {"500 m 1 s after 30 m, precision 10", true, 30, seconde, 500, 10, false},
        {"500 m at the same instant: the age counts as 50 ms", true, sans, 0, 500, sans, false},
        {"a report dated before the fix counts as age 0", true, sans, -5 * seconde, 81, sans, false},
    };
    for (const auto& c : cas) {
        tarvik::test::HorlogeFixe horloge(maintenant_essai);
        PositionsConnues positions(horloge);
        // Without an earlier fix, the report below is the first one and only the range checks
        // could refuse it.
        if (c.precedent) {
            ASSERT_TRUE(enregistrer_position_appareil(positions, au_nord(0, c.precision_avant))) << c.nom;
        }
        horloge.avancer_ms(c.apres_ms);
        EXPECT_EQ(enregistrer_position_appareil(positions, au_nord(c.distance_m, c.precision)), c.garde) << c.nom;
        std::lock_guard v(positions.verrou);
        ASSERT_TRUE(positions.appareil_point) << c.nom;
        // When the report is refused, the date stays that of the first fix, even if the clock went
        // back.
        EXPECT_EQ(positions.appareil_point->le_ms, c.garde ? maintenant_essai + c.apres_ms : maintenant_essai) << c.nom;
    }

    // Fields kept or dropped one by one; a stored report replaces the whole fix.
    tarvik::test::HorlogeFixe horloge(maintenant_essai);
    PositionsConnues positions(horloge);
    // The coordinates sit on their bounds, and a precision of 0 is kept while a negative speed is
    // dropped. The course -90 becomes 270.
    ASSERT_TRUE(enregistrer_position_appareil(positions, {.latitude = 90,
                                                          .longitude = -180,
                                                          .altitude = 35.5,
                                                          .precision = 0,
                                                          .vitesse = -2,
                                                          .cap = -90,
                                                          .satellites = 9}));
    EXPECT_EQ(position_json(positions.appareil_point).dump(),
              R"({"latitude":90.0,"longitude":-180.0,"altitude_m":35.5,"le_ms":1700000000000,"source":"appareil",)"
              R"("satellites":9,"precision_m":0.0,"vitesse_ms":null,"cap_deg":270.0})");
    horloge.avancer_ms(3 * minute);
    // Nothing is merged from the previous fix: altitude, satellites and precision, absent from
    // this report, turn to null instead of keeping 35.5, 9 and 0. The date is 1 700 000 000 000 +
    // 180 000.
    ASSERT_TRUE(enregistrer_position_appareil(positions, {.latitude = 90, .longitude = -180, .cap = 720}));
    EXPECT_EQ(position_json(positions.appareil_point).dump(),
              R"({"latitude":90.0,"longitude":-180.0,"altitude_m":null,"le_ms":1700000180000,"source":"appareil",)"
              R"("satellites":null,"precision_m":null,"vitesse_ms":null,"cap_deg":0.0})");
    EXPECT_FALSE(enregistrer_position_appareil(positions, {.latitude = 90.000001, .longitude = 0}));
    EXPECT_EQ(positions.appareil_point->latitude, 90) << "a dropped report leaves the fix";

    // A clock before 1970 dates the fix 0.
    tarvik::test::HorlogeFixe avant_1970(-5'000);
    PositionsConnues anciennes(avant_1970);
    ASSERT_TRUE(enregistrer_position_appareil(anciennes, {.latitude = 1, .longitude = 2}));
    // The date is floored at 0, so le_ms never goes negative here.
    EXPECT_EQ(anciennes.appareil_point->le_ms, 0);
}

TEST(PositionAppareil, DistancesAsGeodGivesThemOnTheSameSphere) {
    // A missing geod fails the test rather than skipping it, so the comparison cannot silently
    // disappear.
    ASSERT_EQ(tarvik::test::lancer("command -v geod >/dev/null").code, 0) << "geod missing (proj-bin): run scripts/installer";
    const struct {
        double lat1, lon1, lat2, lon2;
    } paires[] = {{48.85, 2.35, 48.8518, 2.35}, {48.85, 2.35, 45.76, 4.84}, {0, 0, 0, 179.5}, {-33.9, 18.4, 51.5, -0.12}};
    for (const auto& p : paires) {
        char ligne[160];
        std::snprintf(ligne, sizeof ligne, "echo '%.6f %.6f %.6f %.6f'", p.lat1, p.lon1, p.lat2, p.lon2);
        // geod solves the inverse problem on a sphere, both axes being given the same radius, and
        // prints two azimuths followed by the distance in metres.
        const auto sortie = tarvik::test::lancer(std::string(ligne) +
                                                 " | geod +a=6371008.8 +b=6371008.8 -I -f '%.9f' -F '%.6f'");
        ASSERT_EQ(sortie.code, 0);
        // The distance is the last field, hence the cut after the final space or tab; stod stops
        // at the newline.
        const double attendu = std::stod(sortie.texte.substr(sortie.texte.find_last_of(" \t") + 1));
        // 1 mm plus one part in 10^9: about 21 mm for the longest pair, of nearly 19 960 km.
        EXPECT_NEAR(distance_grand_cercle_m(p.lat1, p.lon1, p.lat2, p.lon2), attendu, 1e-3 + attendu * 1e-9)
            << sortie.texte;
    }
}

TEST(PositionModule, TimeFromTheModuleUnlessAheadAndNeverBackwards) {
    tarvik::test::HorlogeFixe horloge(maintenant_essai);
    PositionsConnues positions(horloge);
    // The module counts in whole seconds, so the milliseconds are divided by 1000: 1 699 999 940,
    // which fits in 32 bits.
    const std::uint32_t il_y_a_une_minute = (maintenant_essai - minute) / 1000;
    const struct {
        const char* nom;
        std::uint32_t temps_s;
        double latitude;
        std::int64_t le_ms_attendu;
        double latitude_attendue;
    } etapes[] = {
        {"module time a minute ago", il_y_a_une_minute, 1, maintenant_essai - minute, 1},
        {"an older fix is dropped", il_y_a_une_minute - 10, 2, maintenant_essai - minute, 1},
        {"no module time: the clock", 0, 3, maintenant_essai, 3},
        {"a time ahead of the clock: the clock", il_y_a_une_minute + 3600, 4, maintenant_essai, 4},
        {"the same instant again replaces it", 0, 6, maintenant_essai, 6},
    };
    // The steps share one store and one motionless clock, so their order matters: each is judged
    // against the fix left by the one before. The fourth time is 59 min ahead and falls back to
    // the clock, giving the same date as the third; an equal date replaces the fix, only an older
    // one is dropped.
    for (const auto& e : etapes) {
        noter_position_module(positions, e.temps_s, e.latitude, 5, 120);
        const auto p = *positions.module_point;
        EXPECT_EQ(p.le_ms, e.le_ms_attendu) << e.nom;
        // The latitude differs at each step and so identifies the report that was kept, which the
        // date alone cannot do once several share the same instant.
        EXPECT_EQ(p.latitude, e.latitude_attendue) << e.nom;
        EXPECT_EQ(p.source, SourcePosition::module);
        EXPECT_EQ(p.altitude, 120);
    }
}

}  // namespace
}  // namespace tarvik::app
