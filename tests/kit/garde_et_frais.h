// Runs a computation on what the connection kept between requests, then
// afresh with nothing kept, and checks the two answers are the same whole:
// a kept fact never shows what the household no longer holds.
#pragma once

#include <gtest/gtest.h>

#include "moteur/base/sqlite.h"

namespace tarvik::test {

template <class Calcul, class EnJson>
auto garde_puis_frais(base::Connexion& connexion, Calcul&& calcul, EnJson&& en_json) {
    auto garde = calcul();
    connexion.oublier_memoires();
    const auto frais = calcul();
    EXPECT_EQ(en_json(garde).dump(), en_json(frais).dump());
    return garde;
}

}  // namespace tarvik::test
