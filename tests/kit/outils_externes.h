// Runs the tools that check our encryption from outside: Debian's python3
// with its cryptography module, and the sqlcipher shell. Both come with the
// setup script; a missing one fails the test instead of skipping it.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tarvik::test {

inline constexpr const char* python_systeme = "/usr/bin/python3";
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

inline void exiger_python_cryptography() {
    ASSERT_TRUE(std::filesystem::exists(python_systeme)) << "python3 missing: run scripts/installer";
    ASSERT_EQ(lancer(std::string(python_systeme) + " -c 'import cryptography' 2>&1").code, 0)
        << "python3-cryptography missing: run scripts/installer";
}

inline void exiger_sqlcipher() {
    ASSERT_TRUE(std::filesystem::exists(shell_sqlcipher)) << "sqlcipher shell missing: run scripts/installer";
}

}  // namespace tarvik::test
