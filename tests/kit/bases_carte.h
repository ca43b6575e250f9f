// The small address and place packs of the map tests, made by their script
// under tests/donnees/carte, and the sqlite3 shell as the reference reader
// of their full-text queries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::test {

inline constexpr const char* shell_sqlite3 = "/usr/bin/sqlite3";

// Writes the pack `sorte` (see the script) at `chemin`, folders made.
inline std::filesystem::path creer_base_carte(const std::string& sorte, const std::filesystem::path& chemin) {
    std::filesystem::create_directories(chemin.parent_path());
    const auto s = lancer(programme_python() + " " +
                          guillemets(donnees_test() + "/carte/creer_bases_carte.py") + " " + guillemets(sorte) + " " +
                          guillemets(chemin.string()) + " 2>&1");
    EXPECT_EQ(s.code, 0) << sorte << ": " << s.texte;
    return chemin;
}

// One integer a line from the sqlite3 shell running `sql` on `base`, where
// ?1 stands for `parametre`, written as an SQL string literal.
inline std::vector<std::int64_t> entiers_sqlite3(const std::filesystem::path& base, const std::string& sql,
                                                 const std::string& parametre) {
    std::string litteral = "'";
    for (char c : parametre) litteral += c == '\'' ? std::string("''") : std::string(1, c);
    litteral += "'";
    std::string texte = sql;
    texte.replace(texte.find("?1"), 2, litteral);
    const auto script = base.parent_path() / "requete-shell.sql";
    std::ofstream(script) << texte << ";\n";
    const auto s = lancer(std::string(shell_sqlite3) + " -batch -bail " + guillemets(base.string()) + " < " +
                          guillemets(script.string()) + " 2>&1");
    EXPECT_EQ(s.code, 0) << texte << ": " << s.texte;
    std::vector<std::int64_t> valeurs;
    std::size_t debut = 0;
    while (debut < s.texte.size()) {
        const auto fin = s.texte.find('\n', debut);
        const auto ligne = s.texte.substr(debut, fin - debut);
        if (!ligne.empty()) valeurs.push_back(std::stoll(ligne));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return valeurs;
}

}  // namespace tarvik::test
