// Runs the tools that check our encryption from outside: Debian's python3
// (the one the build found) with its cryptography module, and the sqlcipher
// shell. Both come with the setup script; a missing one fails the test
// instead of skipping it.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit/chemins.h"

namespace tarvik::test {

inline constexpr const char* shell_sqlcipher = "/usr/bin/sqlcipher";

struct Sortie {
    int code = -1;
    std::string texte;  // standard output
};

// Runs a shell command line; the standard error goes to the test's log.
inline Sortie lancer(const std::string& commande) {
    Sortie sortie;
    FILE* flux = ::popen(commande.c_str(), "r");
    if (!flux) return sortie;
    std::array<char, 4096> bloc{};
    std::size_t n = 0;
    while ((n = std::fread(bloc.data(), 1, bloc.size(), flux)) > 0) sortie.texte.append(bloc.data(), n);
    const int statut = ::pclose(flux);
    sortie.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return sortie;
}

// A path or value between single quotes for /bin/sh.
inline std::string guillemets(const std::string& texte) {
    std::string s = "'";
    for (char c : texte) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

// Runs the current test case again in a process of its own, its command
// line behind `devant` (a prefix such as "unshare -rn" or "setpriv …"),
// and checks that it passed there.
inline void relancer_ce_cas(const std::string& devant) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string nom = std::string(info->test_suite_name()) + "." + info->name();
    const std::string soi = std::filesystem::read_symlink("/proc/self/exe");
    const auto sortie = lancer(devant + " " + guillemets(soi) + " --gtest_filter=" + nom + " 2>&1");
    EXPECT_EQ(sortie.code, 0) << sortie.texte;
    EXPECT_NE(sortie.texte.find("[  PASSED  ] 1 test"), std::string::npos) << sortie.texte;
}

inline void exiger_python_cryptography() {
    ASSERT_TRUE(std::filesystem::exists(programme_python())) << "python3 missing: run scripts/installer";
    ASSERT_EQ(lancer(programme_python() + " -c 'import cryptography' 2>&1").code, 0)
        << "python3-cryptography missing: run scripts/installer";
}

// Runs a test script written against python3-libzim with `dossier` as its
// operand; answers the JSON lines it prints (libzim prints lines of its
// own). A missing python3-libzim or a failed script fails the test.
inline std::vector<std::string> lignes_libzim(const std::filesystem::path& script, const std::filesystem::path& dossier) {
    std::vector<std::string> lignes;
    if (lancer(programme_python() + " -c 'import libzim' 2>&1").code != 0) {
        ADD_FAILURE() << "python3-libzim missing: run scripts/installer";
        return lignes;
    }
    const auto s = lancer(programme_python() + " " + guillemets(script.string()) + " " +
                          guillemets(dossier.string()) + " 2>/dev/null");
    if (s.code != 0) ADD_FAILURE() << script << ": " << s.texte;
    for (std::size_t debut = 0; debut < s.texte.size();) {
        const std::size_t fin = std::min(s.texte.find('\n', debut), s.texte.size());
        if (s.texte[debut] == '{') lignes.push_back(s.texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return lignes;
}

inline void exiger_sqlcipher() {
    ASSERT_TRUE(std::filesystem::exists(shell_sqlcipher)) << "sqlcipher shell missing: run scripts/installer";
}

}  // namespace tarvik::test
