// The replay program of the test build:
//   rejeu_fuzz <target> <folder or file>...
// feeds the target every file named, or held by a folder named, in name
// order, as libFuzzer would. A crash aborts the program; an empty corpus is a
// failure, since a test that replays nothing proves nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cibles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const CibleFuzz* cible = nullptr;
    for (const CibleFuzz& c : cibles_fuzz())
        if (argc > 1 && c.nom == argv[1]) cible = &c;
    if (!cible) {
        std::fprintf(stderr, "usage : rejeu_fuzz <cible> <dossier ou fichier>...\n");
        return 2;
    }
    std::vector<fs::path> fichiers;
    for (int i = 2; i < argc; ++i) {
        const fs::path p = argv[i];
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) fichiers.push_back(e.path());
        } else if (fs::is_regular_file(p)) {
            fichiers.push_back(p);
        } else {
            std::fprintf(stderr, "rejeu : %s introuvable\n", p.c_str());
            return 2;
        }
    }
    if (fichiers.empty()) {
        std::fprintf(stderr, "rejeu : aucun fichier à rejouer\n");
        return 2;
    }
    std::sort(fichiers.begin(), fichiers.end());
    for (const fs::path& f : fichiers) {
        std::ifstream entree(f, std::ios::binary);
        const std::vector<char> octets((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
        if (!entree.good() && !entree.eof()) {
            std::fprintf(stderr, "rejeu : lecture de %s impossible\n", f.c_str());
            return 2;
        }
        std::fprintf(stderr, "rejeu : %s\n", f.filename().c_str());
        // A copy of exactly its size, so that a read past the end is caught.
        std::vector<std::uint8_t> copie(octets.begin(), octets.end());
        cible->entree(copie.empty() ? nullptr : copie.data(), copie.size());
    }
    std::printf("%zu entrées rejouées\n", fichiers.size());
    return 0;
}
