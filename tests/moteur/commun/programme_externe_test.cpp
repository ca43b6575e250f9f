#include "moteur/commun/programme_externe.h"

#include <gtest/gtest.h>

#include "tests/kit/chemins.h"

namespace tarvik {
namespace {

// The limits are the child's own: the same allocation passes without them.
TEST(ExecuterProgramme, TheAddressSpaceLimitHoldsInTheChild) {
    const std::vector<std::string> allouer = {"-c", "bytearray(768 << 20)"};
    LimitesProgramme sans;
    sans.delai = std::chrono::seconds(20);
    EXPECT_EQ(executer_programme(test::programme_python(), allouer, {}, sans).statut, 0);
    LimitesProgramme avec = sans;
    avec.memoire_octets = std::uint64_t{256} << 20;
    EXPECT_NE(executer_programme(test::programme_python(), allouer, {}, avec).statut, 0);
}

TEST(ExecuterProgramme, TheOutputCapKillsTheWriterAndKeepsWhatWasAllowed) {
    LimitesProgramme l;
    l.delai = std::chrono::seconds(20);
    l.sortie_max = 100'000;
    const auto r = executer_programme("yes", {}, {}, l);
    EXPECT_TRUE(r.trop_long);
    EXPECT_FALSE(r.expire);
    EXPECT_EQ(r.sortie.size(), 100'000u);
    EXPECT_EQ(r.sortie.substr(0, 4), "y\ny\n");
}

// Standard error goes nowhere unless kept; kept, only its end stays.
TEST(ExecuterProgramme, StandardErrorKeptToItsLastBytes) {
    const std::vector<std::string> ecrire = {"-c", "import sys; sys.stderr.write('a' * 70000 + 'fin'); print('sortie')"};
    LimitesProgramme l;
    l.delai = std::chrono::seconds(20);
    auto r = executer_programme(test::programme_python(), ecrire, {}, l);
    EXPECT_EQ(r.sortie, "sortie\n");
    EXPECT_TRUE(r.erreurs.empty());
    l.erreurs_max = 10;
    r = executer_programme(test::programme_python(), ecrire, {}, l);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "sortie\n");
    EXPECT_EQ(r.erreurs, "aaaaaaafin");
}

}  // namespace
}  // namespace tarvik
