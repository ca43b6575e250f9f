// Replays a pattern with pcre2test, which nobody here wrote, so that a test
// can check our wrapper finds the same matches in the same texts.
#pragma once

#include <unistd.h>
#include <unicode/utf8.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/motifs.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::test {

// A match as pcre2test prints it: characters past ASCII as \x{hex}.
inline std::string comme_pcre2test(std::string_view texte) {
    std::string sortie;
    const auto* o = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto n = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c = 0;
        const auto avant = i;
        U8_NEXT(o, i, n, c);
        if (c < 0x80) {
            sortie.append(texte.substr(avant, i - avant));
        } else {
            std::ostringstream hex;
            hex << "\\x{" << std::hex << c << "}";
            sortie += hex.str();
        }
    }
    return sortie;
}

// Every whole match of `source` in each text (one per line, no line feed
// inside), from pcre2test with UTF and Unicode properties, then from our
// Motif: the two lists must be equal and not empty.
inline void comparer_avec_pcre2test(const std::string& source, const std::vector<std::string>& textes) {
    ASSERT_EQ(source.find('%'), std::string::npos);
    const auto dossier = std::filesystem::temp_directory_path() /
                         ("tarvik_pcre2test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    const auto fichier = dossier / "entree.txt";
    {
        std::ofstream f(fichier);
        f << "%" << source << "%g,utf,ucp\n";
        for (const auto& t : textes) f << t << "\n";
        f << "\n";
    }
    const auto s = lancer("pcre2test '" + fichier.string() + "' 2>&1");
    std::filesystem::remove_all(dossier);
    ASSERT_EQ(s.code, 0) << "pcre2-utils is needed (scripts/installer): " << s.texte;
    std::vector<std::string> attendu;
    std::istringstream lignes(s.texte);
    for (std::string l; std::getline(lignes, l);)
        if (l.starts_with(" 0: ")) attendu.push_back(l.substr(4));
    const Motif motif(source);
    std::vector<std::string> obtenu;
    for (const auto& t : textes)
        for (const auto& c : motif.toutes(t)) obtenu.push_back(comme_pcre2test(t.substr(c.debut, c.fin - c.debut)));
    EXPECT_FALSE(obtenu.empty());
    EXPECT_EQ(obtenu, attendu) << source;
}

}  // namespace tarvik::test
