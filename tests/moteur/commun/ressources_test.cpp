#include "moteur/commun/ressources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::ressources {
std::span<const Ressource> ressources_test();
}

namespace tarvik {
namespace {

TEST(Ressources, EmbeddedFilesAreByteExactSortedAndZeroTerminated) {
    const auto ensemble = ressources::ressources_test();
    ASSERT_EQ(ensemble.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ensemble.begin(), ensemble.end(),
                               [](const Ressource& a, const Ressource& b) { return a.nom < b.nom; }));
    const std::filesystem::path base = std::filesystem::path(tarvik::test::donnees_test()) / "embarques";
    for (const char* nom : {"accents.txt", "sous/binaire.bin"}) {
        const Ressource* r = trouver_ressource(ensemble, nom);
        ASSERT_NE(r, nullptr) << nom;
        EXPECT_EQ(r->texte(), test::lire_texte(base / nom)) << nom;
        EXPECT_EQ(static_cast<char>(r->octets.data()[r->octets.size()]), '\0');
    }
    EXPECT_EQ(trouver_ressource(ensemble, "absent.txt"), nullptr);
    EXPECT_EQ(trouver_ressource(ensemble, "sous"), nullptr);
}

}  // namespace
}  // namespace tarvik
