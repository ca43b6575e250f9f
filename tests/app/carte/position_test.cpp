#include "app/carte/position.h"

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

TEST(PositionDuPoste, FreshestSourceByItsOwnLimit) {
    constexpr std::int64_t maintenant = 1'700'000'000'000, seconde = 1000, minute = 60 * seconde;
    auto fix = [](std::optional<std::int64_t> age, SourcePosition source) -> std::optional<PositionRelevee> {
        if (!age) return std::nullopt;
        return PositionRelevee{.latitude = 1, .longitude = 2, .le_ms = maintenant - *age, .source = source};
    };
    using S = SourcePosition;
    const std::optional<std::int64_t> rien;
    const PositionFixe fixe{45.0, 5.0}, sans_longitude{45.0, std::nullopt};
    const struct {
        const char* nom;
        std::optional<std::int64_t> gps, appareil, module;
        PositionFixe fixe;
        std::optional<S> attendu;
    } cas[] = {
        {"gps 29 s beats device 5 s", 29 * seconde, 5 * seconde, rien, fixe, S::gps},
        {"gps 31 s: device", 31 * seconde, 5 * seconde, rien, fixe, S::appareil},
        {"device 3 min, module 20 min: module", rien, 3 * minute, 20 * minute, fixe, S::module},
        {"module 31 min: device under 15 min", rien, 3 * minute, 31 * minute, fixe, S::appareil},
        {"device 16 min too: fixed", rien, 16 * minute, 31 * minute, fixe, S::manuelle},
        {"nothing, no fixed position", rien, 16 * minute, 31 * minute, PositionFixe{}, std::nullopt},
        {"latitude without longitude", rien, rien, rien, sans_longitude, std::nullopt},
        {"future gps fix counts as fresh", -10 * minute, rien, rien, fixe, S::gps},
        {"device 2 min exactly", rien, 2 * minute, 20 * minute, fixe, S::appareil},
    };
    const tarvik::test::HorlogeFixe horloge(maintenant);
    for (const auto& c : cas) {
        Localisation etat;
        etat.gps = fix(c.gps, S::gps);
        etat.appareil = fix(c.appareil, S::appareil);
        etat.module = fix(c.module, S::module);
        const auto p = position_du_poste(etat, c.fixe, horloge);
        ASSERT_EQ(p.has_value(), c.attendu.has_value()) << c.nom;
        if (!p) continue;
        EXPECT_EQ(p->source, *c.attendu) << c.nom;
        if (*c.attendu == S::manuelle) {
            EXPECT_EQ(p->le_ms, 0) << c.nom;
            EXPECT_EQ(p->latitude, 45.0);
            EXPECT_FALSE(p->altitude || p->satellites || p->precision || p->vitesse || p->cap);
        } else {
            EXPECT_EQ(p->le_ms, maintenant - *(*c.attendu == S::gps ? c.gps : *c.attendu == S::module ? c.module
                                                                                                     : c.appareil));
        }
    }
}

}  // namespace
}  // namespace tarvik::app
