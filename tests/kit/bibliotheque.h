// Library fixtures made by tools no one here wrote: the sqlite3 shell builds
// the library index and the sqlcipher shell the encrypted personal base,
// both from the SQL files of tests/donnees/bibliotheque plus a test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::test {

namespace fs = std::filesystem;

inline constexpr const char* shell_sqlite3 = "/usr/bin/sqlite3";

inline std::string sql_fixture(const std::string& nom) {
    const auto octets = lire_fichier(fs::path(tarvik::test::donnees_test()) / "bibliotheque" / nom);
    return std::string(octets.begin(), octets.end());
}

// Runs `sql` with a shell on `base`; the test fails with the shell's output
// when it does.
inline void shell_sql(const std::string& shell, const fs::path& base, const std::string& sql) {
    ASSERT_TRUE(fs::exists(shell)) << shell << " missing: run scripts/installer";
    fs::create_directories(base.parent_path());
    const fs::path script = fs::path(base).concat(".script.sql");
    {
        std::FILE* f = std::fopen(script.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(sql.data(), 1, sql.size(), f);
        std::fclose(f);
    }
    const auto sortie = lancer(shell + " -batch -bail " + guillemets(base.string()) + " < " +
                               guillemets(script.string()) + " 2>&1");
    fs::remove(script);
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
}

// The standard output of a query run by a shell ("" key: plain sqlite3).
inline std::string requete_shell(const fs::path& base, const std::string& sql, const std::string& cle_hex = "") {
    const std::string shell = cle_hex.empty() ? shell_sqlite3 : shell_sqlcipher;
    const std::string entree = cle_hex.empty() ? sql : "PRAGMA key = \"" + cle_hex + "\";\n" + sql;
    const fs::path script = fs::path(base).concat(".requete.sql");
    std::FILE* f = std::fopen(script.c_str(), "wb");
    std::fwrite(entree.data(), 1, entree.size(), f);
    std::fclose(f);
    auto sortie = lancer(shell + " -batch " + guillemets(base.string()) + " < " + guillemets(script.string()));
    fs::remove(script);
    // sqlcipher echoes "ok" for the key pragma.
    if (!cle_hex.empty() && sortie.texte.starts_with("ok\n")) sortie.texte.erase(0, 3);
    return sortie.texte;
}

// index/pelmun.sqlite under `donnees`: the schema, then `sql`.
inline void creer_index_bibliotheque(const fs::path& donnees, const std::string& sql) {
    shell_sql(shell_sqlite3, donnees / "index/pelmun.sqlite", sql_fixture("schema.sql") + sql);
}

// import-personnel/index.sqlite under `donnees`, encrypted under the key of
// the personal base derived from `cle`: its schema, then `sql`.
inline void creer_base_personnelle(const fs::path& donnees, const Cle32& cle, const std::string& sql) {
    shell_sql(shell_sqlcipher, donnees / "import-personnel/index.sqlite",
              "PRAGMA key = \"" + chiffrement::cle_sqlcipher_hex(cle) + "\";\n" + sql_fixture("schema_personnel.sql") +
                  sql);
}

}  // namespace tarvik::test
