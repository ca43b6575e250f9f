// The small UK postcode pack of the tests, made by its script under
// tests/donnees/juridiction from copied ONS rows and made-up outlines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/kit/chemins.h"

namespace tarvik::test {

// Writes <donnees>/carte/codes-postaux-uk.sqlite and returns its path.
inline std::filesystem::path creer_pack_codes_postaux_uk(const std::filesystem::path& donnees) {
    const auto chemin = donnees / "carte" / "codes-postaux-uk.sqlite";
    std::filesystem::create_directories(chemin.parent_path());
    const std::string commande = tarvik::test::programme_python() + " '" + tarvik::test::donnees_test() + "/juridiction/creer_pack_uk.py' '" + chemin.string() + "'";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return chemin;
}

}  // namespace tarvik::test
