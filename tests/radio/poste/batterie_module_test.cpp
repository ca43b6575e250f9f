// The module's battery history and the time left it gives, over tables of
// readings; one uneven discharge checked against numpy's own line fit.
#include "radio/poste/batterie_module.h"

#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvik::radio::poste {
namespace {

// Readings are placed at whole milliseconds after this instant, which lets the first test compare
// a stored le_ms with an exact value.
constexpr std::uint64_t debut_ms = 1'700'000'000'000, minute_ms = 60'000;
constexpr std::uint32_t noeud = 0x1A2B3C4D;

// minute is fractional because droite spreads its points evenly. An empty niveau is a report
// without a level. The defaults let a row name only what sets it apart.
struct Releve {
    double minute;
    std::optional<std::uint8_t> niveau;
    bool secteur = false;
    std::uint32_t de = noeud;
};

// Feeds the readings in the order given, unsorted, so a table can make the clock go back. Minutes
// are rounded to milliseconds: 1.45 becomes 87 000.
HistoriqueBatterie historique_de(const std::vector<Releve>& releves) {
    HistoriqueBatterie h;
    for (const Releve& r : releves)
        noter_batterie_module(h, r.de, {r.niveau, r.secteur},
                              debut_ms + static_cast<std::uint64_t>(std::llround(r.minute * minute_ms)));
    return h;
}

std::vector<unsigned> niveaux(const HistoriqueBatterie& h) {
    std::vector<unsigned> n;
    for (const auto& r : h.releves) n.push_back(r.niveau);
    return n;
}

// One reading for each point lost, both ends included: 100 to 90 over 60 minutes gives 11
// readings, 6 minutes apart. de_niveau must be above a_niveau; equal levels would divide by zero.
std::vector<Releve> droite(double de_minute, double a_minute, int de_niveau, int a_niveau) {
    std::vector<Releve> r;
    const int pas = de_niveau - a_niveau;
    for (int i = 0; i <= pas; ++i)
        r.push_back({de_minute + (a_minute - de_minute) * i / pas, static_cast<std::uint8_t>(de_niveau - i)});
    return r;
}

// Each row gives the levels left after its last reading and the node the history then belongs to,
// which stays set even when no level is kept. From 253 a rise of 2 restarts, while from 252 it is
// kept. In the last row the newest reading is at minute 240, so the one at 60 stays and the one at
// 30 goes.
TEST(BatterieModule, WhatTheHistoryKeeps) {
    const struct {
        const char* nom;
        std::vector<Releve> releves;
        std::vector<unsigned> gardes;
        std::optional<std::uint32_t> noeud;
    } cas[] = {
        {"a rise of 3 restarts", {{0, 80}, {10, 83}}, {83}, noeud},
        {"a rise of 2 is kept", {{0, 80}, {10, 82}}, {80, 82}, noeud},
        {"external power restarts and is not kept", {{0, 90}, {10, 89}, {20, 89, true}}, {}, noeud},
        {"after external power the next reading starts anew", {{0, 90}, {10, 89, true}, {20, 85}}, {85}, noeud},
        {"another node restarts", {{0, 90}, {10, 89, false, 7}}, {89}, 7},
        {"a clock gone back restarts", {{10, 90}, {5, 89}}, {89}, noeud},
        {"the same time is not going back", {{10, 90}, {10, 89}}, {90, 89}, noeud},
        {"a report without a level empties it", {{0, 90}, {10, std::nullopt}}, {}, noeud},
        {"a first report without a level keeps the node", {{0, std::nullopt, false, 9}}, {}, 9},
        {"a newest level of 253 bounds the next at 255", {{0, 253}, {10, 255}}, {255}, noeud},
        {"a newest level of 252 lets 254 through", {{0, 252}, {10, 254}}, {252, 254}, noeud},
        {"3 hours before the newest are kept, not more",
         {{0, 100}, {30, 99}, {60, 98}, {90, 97}, {120, 96}, {150, 95}, {180, 94}, {210, 93}, {240, 92}},
         {98, 97, 96, 95, 94, 93, 92},
         noeud},
    };
    for (const auto& c : cas) {
        const HistoriqueBatterie h = historique_de(c.releves);
        EXPECT_EQ(niveaux(h), c.gardes) << c.nom;
        EXPECT_EQ(h.noeud, c.noeud) << c.nom;
    }
    // 3 hours exactly is still kept.
    const HistoriqueBatterie h = historique_de({{0, 100}, {180, 99}});
    EXPECT_EQ(niveaux(h), (std::vector<unsigned>{100, 99}));
    EXPECT_EQ(h.releves.front().le_ms, debut_ms);
}

// The time left is the fitted level at the newest reading divided by the fall per minute. From 90
// to 70 in 30 minutes the slope is -2/3, and 70 / (2/3) = 105. The row past 20 160 minutes does
// fall by 3 points, but its slope of about -0.0029 would give some 33 900 minutes. In the row
// under 0 the line reaches -4 at minute 60, which counts as 0.
TEST(BatterieModule, TimeLeftOnTheLine) {
    const struct {
        const char* nom;
        std::vector<Releve> releves;
        std::optional<std::uint32_t> minutes;
    } cas[] = {
        {"100 % to 90 % in 60 minutes", droite(0, 60, 100, 90), 540},
        {"two readings an hour apart", {{0, 100}, {60, 90}}, 540},
        {"10:00 90 % to 10:29 70 %: under 30 minutes", droite(0, 29, 90, 70), std::nullopt},
        {"10:00 90 % to 10:30 70 %", droite(0, 30, 90, 70), 105},
        {"flat", {{0, 80}, {30, 80}, {60, 80}}, std::nullopt},
        {"rising", {{0, 80}, {30, 81}, {60, 82}}, std::nullopt},
        {"a fall of 2 points over an hour", {{0, 80}, {60, 78}}, std::nullopt},
        {"a fall of 3 points over an hour", {{0, 80}, {60, 77}}, 1540},
        {"reaching 0 after more than 20 160 minutes", {{0, 100}, {1, 97}, {178, 99}, {179, 97}}, std::nullopt},
        {"a line already under 0 at the newest reading", {{0, 30}, {30, 3}, {60, 0}}, 0},
        {"nothing kept", {}, std::nullopt},
        {"one reading", {{0, 50}}, std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(estimer_autonomie_module(historique_de(c.releves)), c.minutes) << c.nom;
}

TEST(BatterieModule, AnUnevenDischargeAsNumpyFitsIt) {
    // The rises of 1 point and the span of 121 minutes stay within what the history keeps, so both
    // sides fit the same ten points.
    const std::vector<Releve> releves = {{0, 97},  {7, 97},  {19, 95},  {26, 96},  {41, 93},
                                         {55, 92}, {63, 92}, {88, 89},  {97, 90},  {121, 86}};
    std::string x = "[", y = "[";
    for (const Releve& r : releves) {
        x += std::to_string(r.minute) + ",";
        y += std::to_string(*r.niveau) + ",";
    }
    x += "]";
    y += "]";
    // The script stands between single quotes and so uses none itself. It takes the fitted level
    // at the last x, no lower than 0, and divides it by the slope, as the module is expected to.
    const auto sortie = test::lancer(test::programme_python() +
                                     " -c 'import numpy as n; x=n.array(" + x + "); y=n.array(" + y +
                                     "); a,b=n.polyfit(x,y,1); print(round(-max(0.0,a*x[-1]+b)/a))'");
    ASSERT_EQ(sortie.code, 0) << "python3-numpy missing: run scripts/installer";
    const auto estimation = estimer_autonomie_module(historique_de(releves));
    ASSERT_TRUE(estimation);
    // print ends its output with a newline, hence the one added here.
    EXPECT_EQ(std::to_string(*estimation) + "\n", sortie.texte);
}

}  // namespace
}  // namespace tarvik::radio::poste
