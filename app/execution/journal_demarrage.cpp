#include "app/execution/journal_demarrage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvik::app {

bool journal_demarrage_actif() {
    static const bool actif = [] {
        const char* valeur = std::getenv("TARVIK_JOURNAL_DEMARRAGE");
        return valeur && *valeur;
    }();
    return actif;
}

void noter_demarrage(std::string_view quoi) {
    if (!journal_demarrage_actif()) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // One write per line, so that lines of several threads do not mix.
    const std::string ligne = "tarvik-demarrage " + std::to_string(ms) + " " + std::string(quoi) + "\n";
    std::fwrite(ligne.data(), 1, ligne.size(), stderr);
}

}  // namespace tarvik::app
