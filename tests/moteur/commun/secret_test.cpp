#include "moteur/commun/secret.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

TEST(Secret, KeysCompareByContentAndGrowingKeepsTheBytes) {
    std::vector<std::uint8_t> brut(32, 7);
    Cle32 a{std::span<const std::uint8_t, 32>(brut.data(), 32)};
    Cle32 b = a;
    EXPECT_TRUE(a == b);
    b.data()[31] ^= 1;
    EXPECT_FALSE(a == b);

    EXPECT_FALSE(egal_temps_constant(std::vector<std::uint8_t>{1, 2}, std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(egal_temps_constant({}, {}));

    OctetsSecrets phrase;
    std::vector<std::uint8_t> morceau{'m', 'o', 't'};
    for (int i = 0; i < 100; ++i) phrase.ajouter(morceau);
    ASSERT_EQ(phrase.size(), 300u);
    EXPECT_EQ(phrase.data()[297], 'm');
    OctetsSecrets deplace = std::move(phrase);
    EXPECT_EQ(deplace.size(), 300u);
    deplace.effacer();
    EXPECT_TRUE(deplace.empty());
}

}  // namespace
}  // namespace tarvik
